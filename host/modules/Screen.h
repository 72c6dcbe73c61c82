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
    virtual runtime::TableRef size() = 0;
    // Record `w`, `h`: the screen in scene points (pixels divided by the display scale).
    virtual runtime::TableRef getScaledScreenSize() = 0;
};

}  // namespace host
