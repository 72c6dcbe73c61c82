/*
 * Dresses the greeting from the init params, then wires both buttons to the same closing handler
 * and reports the view with the current balance. Only the look depends on the scene: the report
 * goes out without one too.
 */
#include "popups/LPEntrancePopup.h"

#include "util/hostModule.h"

#include "host/modules/Analytics.h"
#include "runtime/Text.h"

namespace orvo::popups {

using runtime::Table;

void LPEntrancePopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    if (scene_) {
        // Any other value, nil included, leaves "bg" in the state the scene gave it.
        if (initParamsTable_->get("LPEntranceState") == Value("welcomeBackState"))
            if (auto bg = scene_->get("bg")) bg->setState("welcomeBackState");
        // A given name, even the empty one, is shown as given (upper case, ASCII letters only).
        Value first = initParamsTable_->get("firstName");
        // "Zoe" is shown as "ZOE", while a nil name or a boolean becomes "ANON".
        std::string name = first.isString() || first.isNumber() ? runtime::toUpper(runtime::toText(first)) : "ANON";
        if (auto area = scene_->get("nameArea")) area->setStringWithParams(name, true, -7);
    }
    auto close = runtime::Function::method<&LPEntrancePopup::onClose, LPEntrancePopup>("LPEntrancePopup.onClose");
    wire("ok", close);
    wire("xBtn", close);
    if (auto analytics = orvo::hostModule<host::Analytics>("LPEntrancePopup"))
        analytics->reportAnalytics("LP", "lpBalanceSynced", "viewPopup",
                                   Table::record({{"lpBalance", analytics->getLPBalance()}}));
}

Value LPEntrancePopup::onClose(runtime::Args) {
    closePath();
    return {};
}

}  // namespace orvo::popups
