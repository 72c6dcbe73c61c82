/*
 * Answers loyalty queries from the settings and runs a sale's count-down. Records go out as deep
 * copies, so a script may change one without altering the settings. The timer has no clock: it
 * moves only when advanced by the frame time.
 */
#include "host/desktop/DesktopSalesModules.h"

#include <cmath>

#include "host/core/DeepCopy.h"
#include "host/desktop/DesktopPopup.h"

namespace host {

using runtime::TableRef;
using runtime::Value;

namespace {

TableRef copyOf(const Value& record) {
    Value copy = deepCopy(record);
    return copy.isTable() ? copy.asTable() : runtime::Table::make();
}

}  // namespace

TableRef DesktopVelmar::doGetVelmarStatus() { return copyOf(settings_->velmarStatus); }

TableRef DesktopVelmar::doGetPreviousVelmarStatus() { return copyOf(settings_->velmarPreviousStatus); }

TableRef DesktopVelmar::doGetVelmarData() { return copyOf(settings_->velmarData); }

std::string DesktopVelmar::doGetWidgetResourcePath() {
    if (!settings_->velmarWidgetPath.empty()) return settings_->velmarWidgetPath;
    auto popups = host_.module<DesktopPopup>();
    return popups ? popups->sceneFolder() : std::string();
}

// One badge picture serves every tier on the desktop.
std::string DesktopVelmar::doGetBadgeResourcePath(bool, const Value&) { return settings_->velmarBadgePath; }

void SpecialDealTimer::start(double secondsLeft) {
    running_ = true;
    left_ = std::isfinite(secondsLeft) && secondsLeft > 0 ? secondsLeft : 0;
    lastSent_ = std::floor(left_);
}

void SpecialDealTimer::advance(double dt) {
    if (!running_) return;
    left_ -= dt;
    // Rounding up means that from 3, 2.2 left still counts as 3 and 1.8 sends 2. A long frame
    // sends one tick: 3 less 2.5 goes straight to 1.
    double whole = left_ > 0 ? std::ceil(left_) : 0;
    if (whole < lastSent_) {
        lastSent_ = whole;
        send_("MSG_SPECIAL_DEAL_TIMER_TICK", runtime::Table::record({{"secondsLeft", whole}}));
    }
    // The tick's receiver may have called `stop`, hence the second look at `running_`. It is
    // cleared before sending so that a `start` made by the receiver holds.
    if (left_ <= 0 && running_) {
        running_ = false;
        send_("MSG_SPECIAL_DEAL_TIMER_TIMES_UP", runtime::Table::make());
    }
}

}  // namespace host
