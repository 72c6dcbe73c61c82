#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// Floating callouts over the players' avatars in the venue; the host draws and animates them.
class Floaters : public HostModule {
public:
    static constexpr std::string_view kName = "Floaters";
    explicit Floaters(Journal& journal) : HostModule(kName, journal) {}
    // The floater `state` over the avatar of `userId`; `addParams` (`winAmount`, `shortNumber`, ...) is optional.
    void showFloater(const std::string& userId, const std::string& state, const runtime::Value& addParams = {}) {
        journalledPresent("showFloater", &Floaters::doShowFloater, userId, state, addParams);
    }

protected:
    virtual void doShowFloater(const std::string& userId, const std::string& state,
                               const runtime::Value& addParams) = 0;
};

}  // namespace host
