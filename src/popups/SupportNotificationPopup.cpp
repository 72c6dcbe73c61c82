/*
 * Wires both close buttons to the base closer and "ok" to a handler that asks the host for support
 * and then closes.
 */
#include "popups/SupportNotificationPopup.h"

#include "host/modules/ScriptUtils.h"
#include "util/hostModule.h"

namespace orvo::popups {

void SupportNotificationPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    wire("xBtn", closer());
    wire("closeBtn", closer());
    wire("ok", runtime::Function::method<&SupportNotificationPopup::onSupport, SupportNotificationPopup>(
                   "SupportNotificationPopup.onSupport"));
}

Value SupportNotificationPopup::onSupport(runtime::Args) {
    if (auto utils = orvo::hostModule<host::ScriptUtils>("SupportNotificationPopup")) utils->openSupportDialog();
    // Outside the `if`, so the popup closes even when ScriptUtils is missing.
    closePath();
    return {};
}

}  // namespace orvo::popups
