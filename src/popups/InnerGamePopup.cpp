/*
 * Wires a machine promotion's two buttons and reports both the view and the play press with a
 * record that biParams builds afresh from the init params. A play press is reported first, then
 * the navigation event goes out with the gameId, and closing the popup comes last.
 */
#include "popups/InnerGamePopup.h"

#include "host/modules/Analytics.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Table;

void InnerGamePopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    wire("close", closer());
    wire("ok", runtime::Function::method<&InnerGamePopup::onPlay, InnerGamePopup>("InnerGamePopup.onPlay"));
    report("CDS", "playSlot", "viewPopup", biParams());
}

TableRef InnerGamePopup::biParams() const {
    auto params = popupUtils::cdsBiParams(popupUtils::CdsBiSources::fromInit(initParamsTable_));
    // Without the analytics module the record still goes out, just with no gameBrand.
    if (auto analytics = orvo::hostModule<host::Analytics>())
        params->set("gameBrand", analytics->getGameBrand(initParamsTable_->get("gameId")));
    return params;
}

Value InnerGamePopup::onPlay(runtime::Args) {
    report("CDS", "playSlot", "clickPlay", biParams());
    dispatch("NAVIGATE_TO_MACHINE_EVENT",
             Table::record({{"gameId", initParamsTable_->get("gameId")}, {"clickFrom", "slotPromoOnPortal"}}));
    closePath();
    return {};
}

}  // namespace orvo::popups
