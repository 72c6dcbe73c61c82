/*
 * Reports the view on init and then waits for the button, which tells the host's script utilities
 * first and closes the path after that, even when that module is missing.
 */
#include "popups/InternalAttPopup.h"

#include "host/modules/ScriptUtils.h"
#include "util/hostModule.h"

namespace orvo::popups {

void InternalAttPopup::init(const TableRef& params) {
    PopupBase::init(params);
    wire("ok", runtime::Function::method<&InternalAttPopup::onOk, InternalAttPopup>("InternalAttPopup.onOk"));
    report("att", "login", "view_internal_att");
}

Value InternalAttPopup::onOk(runtime::Args) {
    if (auto utils = orvo::hostModule<host::ScriptUtils>("InternalAttPopup")) utils->updateOnInternalAttPopupClosed();
    closePath(Unwire::Entity);
    return {};
}

}  // namespace orvo::popups
