/*
 * Reports the view, then one of two answers, and closes either way. The two handlers differ only
 * in the action they report, and each reports before `closePath`.
 */
#include "popups/SlotComingSoonPopup.h"

namespace orvo::popups {

using runtime::Function;
using runtime::Table;

void SlotComingSoonPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    // Sent even when no scene was found, as only sound and wiring depend on it.
    report("comingSoonSlot", "iso", "viewDialog", brand());
    auto dismiss =
        Function::method<&SlotComingSoonPopup::onDismiss, SlotComingSoonPopup>("SlotComingSoonPopup.onDismiss");
    wire("closeBtn", dismiss);
    wire("xBtn", dismiss);
    wire("ok", Function::method<&SlotComingSoonPopup::onShowMe, SlotComingSoonPopup>("SlotComingSoonPopup.onShowMe"));
}

TableRef SlotComingSoonPopup::brand() const {
    // Built anew for each report, so no two share a table.
    return Table::record({{"gameBrand", initParamsTable_->get("gameBrand")}});
}

Value SlotComingSoonPopup::onDismiss(runtime::Args) {
    report("comingSoonSlot", "dialog", "closeDialog", brand());
    closePath();
    return {};
}

Value SlotComingSoonPopup::onShowMe(runtime::Args) {
    report("comingSoonSlot", "dialog", "showMe", brand());
    closePath();
    return {};
}

}  // namespace orvo::popups
