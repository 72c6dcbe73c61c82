#pragma once

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// Developer triggers of the app's notifications.
class Notifications : public HostModule {
public:
    static constexpr std::string_view kName = "Notifications";
    explicit Notifications(Journal& journal) : HostModule(kName, journal) {}

    // A local notification in that many seconds (absent: the host's default).
    void scheduleDebugNotification(const runtime::Value& seconds) {
        journalledPresent("scheduleDebugNotification", &Notifications::doScheduleDebugNotification, seconds);
    }
    void triggerDebugPushNotification() {
        journalled("triggerDebugPushNotification", &Notifications::doTriggerDebugPushNotification);
    }

protected:
    virtual void doScheduleDebugNotification(const runtime::Value& seconds) = 0;
    virtual void doTriggerDebugPushNotification() = 0;
};

}  // namespace host
