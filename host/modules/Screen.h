#pragma once

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// The device screen.
class Screen : public HostModule {
public:
    static constexpr std::string_view kName = "Screen";
    explicit Screen(Journal& journal) : HostModule(kName, journal) {}
    // Record `w`, `h`: the screen in pixels.
    runtime::TableRef size() { return journalled("size", &Screen::doSize); }
    // Record `w`, `h`: the screen in scene points (pixels divided by the display scale).
    runtime::TableRef getScaledScreenSize() {
        return journalled("getScaledScreenSize", &Screen::doGetScaledScreenSize);
    }

protected:
    virtual runtime::TableRef doSize() = 0;
    virtual runtime::TableRef doGetScaledScreenSize() = 0;
};

}  // namespace host
