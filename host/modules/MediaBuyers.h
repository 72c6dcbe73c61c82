#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Marketing events for the app's media buyers (attribution).
class MediaBuyers : public HostModule {
public:
    static constexpr std::string_view kName = "MediaBuyers";
    explicit MediaBuyers(Journal& journal) : HostModule(kName, journal) {}
    // The player's first spin of a machine.
    void sendMediaFirstSpin() { journalled("sendMediaFirstSpin", &MediaBuyers::doSendMediaFirstSpin); }
    // A named marketing event ("finishGuide").
    void sendTrackEvent(const std::string& name) { journalled("sendTrackEvent", &MediaBuyers::doSendTrackEvent, name); }

protected:
    virtual void doSendMediaFirstSpin() = 0;
    virtual void doSendTrackEvent(const std::string& name) = 0;
};

}  // namespace host
