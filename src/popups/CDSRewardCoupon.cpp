#include "popups/CDSRewardCoupon.h"

#include "util/hostModule.h"

#include "host/modules/CDSHandler.h"
#include "host/modules/Events.h"
#include "host/modules/GrantCollector.h"
#include "host/modules/ServerTimeManager.h"
#include "popups/popupFields.h"
#include "runtime/NumberText.h"

namespace orvo::popups {

using runtime::Table;

TableRef CDSRewardCoupon::couponParams(const TableRef& init) {
    auto sources = popupUtils::CdsBiSources::fromInit(init);
    sources.ruleId = {};
    auto params = popupUtils::cdsBiParams(sources);
    params->set("fallBack", runtime::toText(init->get("fallBack")));  // "nil" when absent, as the reports had it
    params->set("couponId", init->get("couponId"));
    params->set("couponType", init->get("couponType"));
    if (Value amount = init->get("amount"); !amount.isNil()) params->set("couponParams", runtime::toText(amount));
    return params;
}

void CDSRewardCoupon::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    // The content's id, else the empty text, followed by the server time.
    Value id = initParamsTable_->get("id");
    listenerId_ = id.isNil() ? std::string() : runtime::toText(id);
    if (auto clock = orvo::hostModule<host::ServerTimeManager>("CDSRewardCoupon"))
        listenerId_ += runtime::numberText(clock->getServerTime());

    wire("collectBtn",
         runtime::Function::method<&CDSRewardCoupon::onCollect, CDSRewardCoupon>("CDSRewardCoupon.onCollect"));
    wire("okBtn", runtime::Function::method<&CDSRewardCoupon::onClose, CDSRewardCoupon>("CDSRewardCoupon.onClose"));
    if (auto amount = scene_ ? scene_->get("itemAmount") : nullptr)
        amount->setNumberWithParams(initParamsTable_->get("amount"), true);
    if (auto events = orvo::hostModule<host::Events>("CDSRewardCoupon")) {
        events->listenTo("POPUP_LOADED", Value(shared_from_this()),
                         runtime::Function::method<&CDSRewardCoupon::onPopupLoaded, CDSRewardCoupon>(
                             "CDSRewardCoupon.onPopupLoaded"),
                         Value(listenerId_));
        listening_ = true;
    }
}

Value CDSRewardCoupon::onPopupLoaded(runtime::Args args) {
    // Only this popup's own arrival; ids compare by kind too.
    Value popupId = runtime::field(runtime::argAt(args, 0), "popupId");
    if (closed() || popupId.isNil() || popupId != initParamsTable_->get("uId")) return {};
    report("coupon", "login", "viewCoupon", couponParams(initParamsTable_));
    return {};
}

Value CDSRewardCoupon::onCollect(runtime::Args) {
    // The token goes to the host only; it is never logged.
    Value token = initParamsTable_->get("token");
    if (!token.truthy()) {
        logNothingToCollect("CDSRewardCoupon", "token");
    } else if (auto grants = orvo::hostModule<host::GrantCollector>("CDSRewardCoupon")) {
        grants->acceptCoupon(token, Value(flyOut()));
    }
    // Optional: without the sales facility the coupon still collects and closes.
    if (auto cds = orvo::hostModule<host::CDSHandler>())
        cds->callCDSUpdate(Value(Table::record({{"couponUsed", initParamsTable_->get("couponId")}})));
    close();
    return {};
}

Value CDSRewardCoupon::onClose(runtime::Args) {
    close();
    return {};
}

void CDSRewardCoupon::close() {
    unwireAll();
    if (listening_) {
        listening_ = false;
        if (auto events = orvo::hostModule<host::Events>()) events->removeEventListener("POPUP_LOADED", listenerId_);
    }
    // Sent on both buttons: a coupon closed with "okBtn" reports a click without a collect.
    report("coupon", "login", "clickCoupon", couponParams(initParamsTable_));
    closePath();
}

}  // namespace orvo::popups
