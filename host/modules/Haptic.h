#pragma once

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// The device's vibration.
class Haptic : public HostModule {
public:
    static constexpr std::string_view kName = "Haptic";
    explicit Haptic(Journal& journal) : HostModule(kName, journal) {}

    // Intensity 0 to 100; a duration in milliseconds, or none: until vibrateStop.
    void vibrateStart(double intensity, const runtime::Value& milliseconds = {}) {
        journalledPresent("vibrateStart", &Haptic::doVibrateStart, intensity, milliseconds);
    }
    void vibrateStop() { journalled("vibrateStop", &Haptic::doVibrateStop); }

protected:
    virtual void doVibrateStart(double intensity, const runtime::Value& milliseconds) = 0;
    virtual void doVibrateStop() = 0;
};

}  // namespace host
