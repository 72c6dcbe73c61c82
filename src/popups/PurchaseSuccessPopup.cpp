/*
 * Shows what a purchase or gift brought and settles the reporting when the popup closes. `init`
 * fills the amount, adds the loyalty widgets and wires both buttons to `onClose`; the back key
 * reaches the same `close`. There the finance report goes out first, then the event with the new
 * balance, then the host's closing call. The loyalty widgets live in a scene of their own, which
 * outlasts `close` and goes in `release`.
 */
#include "popups/PurchaseSuccessPopup.h"

#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/Events.h"
#include "host/modules/Velmar.h"
#include "popups/VelmarWidgets.h"
#include "popups/popupFields.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Function;
using runtime::Table;
using velmarWidgets::EntityRef;

namespace {

constexpr const char* kWidgetScene = "velmarWidgetsSuccessPopup";

// The AppCharge figure when the purchase went through AppCharge and has one, else the store's.
Value appChargeOr(const TableRef& init, const char* appCharge, const char* store) {
    Value own = init->get(appCharge);
    // With `isAppCharge` true, an AppCharge figure of 500 and a store figure of 400, the result is
    // 500. With the flag false or the AppCharge figure absent it is 400.
    return init->get("isAppCharge").truthy() && own.truthy() ? own : init->get(store);
}

}  // namespace

void PurchaseSuccessPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    // Without a scene the opened event below is not sent either, though `close` still reports and
    // sends the closed event.
    if (!scene_) return;
    if (scene_->get("amount")) {
        showNumber(scene_, "amount", appChargeOr(initParamsTable_, "appChargeItemAmount", "itemAmount"), false);
        popupUtils::centerTextOnPopUp(scene_, "amount");
    }
    showLoyaltyWidgets();
    scene_->playRandomSound("bgMusic");
    // One handler serves both buttons. It is not the base's `closer`, because closing here must
    // also send the report and the balance.
    auto closeHandler =
        Function::method<&PurchaseSuccessPopup::onClose, PurchaseSuccessPopup>("PurchaseSuccessPopup.onClose");
    wire("ok", closeHandler);
    wire("xBtn", closeHandler);
    if (auto events = orvo::hostModule<host::Events>()) events->dispatch("PurchaseSuccessPopupOpened");
}

void PurchaseSuccessPopup::release() {
    // `close` does not touch the widget scene; it is let go here, when `moduleRelease` calls
    // `release`.
    velmarWidgets::releaseScene(widgetScene_);
    PopupBase::release();
}

Value PurchaseSuccessPopup::onBackPressed() {
    close();
    return {};
}

Value PurchaseSuccessPopup::onClose(runtime::Args) {
    close();
    return {};
}

// The widgets show the tier before this purchase, so the player sees what the purchase earned on top of it.
void PurchaseSuccessPopup::showLoyaltyWidgets() {
    namespace widgets = velmarWidgets;
    auto config = orvo::hostModule<host::AppConfig>();
    auto velmar = orvo::hostModule<host::Velmar>();
    if (!config || !velmar || !config->getBoolean("velmarEnabled")) return;
    TableRef previous = velmar->getPreviousVelmarStatus();
    // Without a successful earlier status there is no tier to draw, so the popup goes on with no
    // loyalty widgets at all.
    if (!previous || !previous->get("success").truthy()) return;
    Value tier = runtime::field(previous->get("status"), "tier");
    // Kept in the member before the points are checked, so `release` still gets the scene when the
    // next check ends the method early.
    widgetScene_ = widgets::loadScene(*velmar, kWidgetScene);
    if (!widgetScene_) return;
    Value points = initParamsTable_->get("velmarAwardedPoints");
    // Written as "not greater than zero" so that NaN is turned away along with zero and negative
    // points. No points means no bonus widget either.
    if (!points.isNumber() || !(points.asNumber() > 0)) return;

    // Shared by both widgets, so they carry the badge of the same earlier tier.
    auto badge = [&](const EntityRef& widget) {
        widgets::fillBadge(widget, velmar->getBadgeResourcePath(false, tier));
    };
    if (auto placeholder = scene_->get("VelmarGrantPointsTmp_ph"))
        widgets::addWidget(
            widgetScene_, placeholder, "VelmarGrantPointsTmp1",
            [&](const EntityRef& widget) {
                widgets::showPoints(widget, points);
                badge(widget);
            },
            widgets::Fill::BeforeAdding);

    auto bonus = widgets::chipBonus(velmar->getVelmarData(), tier);
    // An empty result means the tier was not found and is logged; "0%" is a known tier without a
    // bonus and ends quietly below. The points widget is already in place in both cases.
    if (!bonus) {
        popupUtils::plainPrint("PurchaseSuccessPopup: Velmar has no tier " + runtime::toText(tier) + "; no chip bonus");
        return;
    }
    if (*bonus == "0%") return;
    if (auto placeholder = scene_->get("VelmarChipsIncreasementTmp_ph"))
        widgets::addWidget(
            widgetScene_, placeholder, "VelmarChipsIncreasementTmp2",
            [&](const EntityRef& widget) {
                widgets::showChipBonus(widget, *bonus);
                badge(widget);
            },
            widgets::Fill::BeforeAdding);
}

TableRef PurchaseSuccessPopup::financeParams() const {
    const auto& init = initParamsTable_;
    Value newBalance = init->get("newBalance");
    auto sources = popupUtils::CdsBiSources::fromInit(init);
    sources.asset = init->get("asset");
    sources.cName = init->get("cName");
    sources.cType = init->get("cType");
    sources.balance = newBalance;
    auto params = popupUtils::cdsBiParams(sources);
    // The new balance or none: never the player's figure of now.
    if (newBalance.isNil()) params->set("balance", Value());
    // Price and coins each go out three times: the figure that applies, then the AppCharge and
    // store figures as they came. When changing the choice, keep the raw pairs, as they show which
    // source the first was taken from.
    params->set("priceInUSD", appChargeOr(init, "appChargePriceInUSD", "priceInUSD"));
    params->set("ac_priceInUSD", init->get("appChargePriceInUSD"));
    params->set("app_priceInUSD", init->get("priceInUSD"));
    params->set("itemId", init->get("itemId"));
    params->set("coinAmount", appChargeOr(init, "appChargeItemAmount", "itemAmount"));
    params->set("ac_coinAmount", init->get("appChargeItemAmount"));
    params->set("app_coinAmount", init->get("itemAmount"));
    // Script text forms: an absent flag or store reads "nil", an absent trigger the empty text.
    params->set("ac_purchase", runtime::toText(init->get("isAppCharge")));
    params->set("ex_config", runtime::toText(init->get("isExConfig")));
    params->set("ex_purchase", runtime::toText(init->get("isExPurchase")));
    params->set("store", runtime::toText(init->get("store")));
    Value trigger = init->get("trigger");
    params->set("trigger", trigger.isNil() ? std::string() : runtime::toText(trigger));
    params->set("aType", init->get("aType"));
    params->set("faucetId", init->get("faucetId"));
    return params;
}

void PurchaseSuccessPopup::close() {
    // `closing_` covers the time before `closePopup` sets `closed_`, so a call that comes back in
    // during the report or the event ends here.
    if (closing_ || closed_) return;
    closing_ = true;
    // Only the handlers need dropping: the standard sound sets no `toggleSound_`, so the rest of
    // `closePath` would have nothing to restore.
    unwireAll(Unwire::Entity);
    // The one flag picks both names: true gives "freebies" with "claimFreebieComplete", false
    // gives "sale" with "buyCoinsComplete".
    bool freebie = initParamsTable_->get("isFreebie").truthy();
    if (auto analytics = orvo::hostModule<host::Analytics>())
        analytics->reportFinanceAnalytics(freebie ? "freebies" : "sale", "complete",
                                          freebie ? "claimFreebieComplete" : "buyCoinsComplete", financeParams());
    dispatch("PurchaseSuccessPopupClosed",
             Table::record({{"newBalance", initParamsTable_->get("newBalance")},
                            {"newBalanceVersion", initParamsTable_->get("newBalanceVersion")}}));
    closePopup();
}

}  // namespace orvo::popups
