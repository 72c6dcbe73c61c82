#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/Host.h"
#include "host/desktop/DesktopSalesSettings.h"
#include "host/modules/Velmar.h"
#include "runtime/Table.h"

namespace host {

// The loyalty programme from the settings (canned by default); the widget scenes lie beside the popup scenes
// unless a setting names their folder.
class DesktopVelmar : public Velmar {
public:
    DesktopVelmar(Host& host, Journal& journal, std::shared_ptr<const DesktopSalesSettings> settings)
        : Velmar(journal), host_(host), settings_(std::move(settings)) {}

protected:
    runtime::TableRef doGetVelmarStatus() override;
    runtime::TableRef doGetPreviousVelmarStatus() override;
    runtime::TableRef doGetVelmarData() override;
    std::string doGetWidgetResourcePath() override;
    std::string doGetBadgeResourcePath(bool flag, const runtime::Value& tier) override;
    void doAddVelmarPoints(const runtime::Value& points) override {
        host_.write("Velmar: addVelmarPoints " + runtime::toText(points));
    }
    void doRefreshVelmarStatus() override { host_.write("Velmar: refreshVelmarStatus"); }

private:
    Host& host_;
    std::shared_ptr<const DesktopSalesSettings> settings_;
};

// The count-down of a limited-time sale on screen, as the device's sales facility runs it: a
// "MSG_SPECIAL_DEAL_TIMER_TICK" {`secondsLeft`} each time a whole second has passed, down to 0, then
// "MSG_SPECIAL_DEAL_TIMER_TIMES_UP" once.
class SpecialDealTimer {
public:
    using Send = std::function<void(const std::string& eventId, const runtime::TableRef& payload)>;
    explicit SpecialDealTimer(Send send) : send_(std::move(send)) {}
    // A count that is no positive finite number ends at once on the next advance.
    void start(double secondsLeft);
    void stop() { running_ = false; }
    bool running() const { return running_; }
    void advance(double dt);

private:
    Send send_;
    bool running_ = false;
    double left_ = 0;
    double lastSent_ = 0;
};

}  // namespace host
