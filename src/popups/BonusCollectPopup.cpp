/*
 * Fills a cheque popup's scene from its init record, reports the view, and collects the cheque on
 * a button press. init reads the cheque's id and type and decides whether coins fly, which collect
 * later uses. The fields shown by fillFields are added to the same table that init then reports,
 * so filling has to come before the report. The collect buttons and the link buttons end in the
 * one collect method, which closes the popup.
 */
#include "popups/BonusCollectPopup.h"

#include "util/hostModule.h"

#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "popups/popupFields.h"

namespace orvo::popups {

using runtime::Table;

namespace {

// A value that does not convert to a number counts as not above 0.
bool above0(const Value& value) {
    auto n = runtime::toNumber(value);
    return n && *n > 0;
}

}  // namespace

// An amount of 0 with the type "compensation" and a compensation amount of 50 gives true; the same
// 50 with another type gives false.
bool BonusCollectPopup::showsDobbers(const Value& amount, const Value& chequeType, const Value& compensationAmount) {
    return above0(amount) || (chequeType == Value("compensation") && above0(compensationAmount));
}

void BonusCollectPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Toggle);
    Value amount = initParamsTable_->get("amount");
    Value compensation = numberOf(initParamsTable_->get("compensationAmount"));
    chequeId_ = chequeIdText(initParamsTable_->get("chequeId"));
    chequeType_ = initParamsTable_->get("chequeType");

    Value brand = initParamsTable_->get("gameBrand");
    auto analytics = orvo::hostModule<host::Analytics>();
    // The brand in the init record wins; the analytics one fills in only when the record has none.
    if (brand.isNil() && analytics) brand = analytics->getGameBrand();
    auto viewParams = Table::record({{"amount", amount},
                                     {"compensationAmount", compensation},
                                     {"chequeType", chequeType_},
                                     {"chequeId", chequeId_},
                                     {"credits", initParamsTable_->get("credits")},
                                     {"gameBrand", brand}});

    // The state is changed only when the holder has one named after the cheque's type, so an
    // unknown type keeps the scene's own look.
    if (auto holder = scene_ && !chequeType_.isNil() ? scene_->get("centerAllStates") : nullptr;
        holder && holder->hasState(chequeType_))
        holder->setState(chequeType_);
    shouldShowDobbers_ = showsDobbers(amount, chequeType_, compensation);

    auto collect =
        runtime::Function::method<&BonusCollectPopup::onCollect, BonusCollectPopup>("BonusCollectPopup.onCollect");
    wire("collectBtn", collect);
    wire("okBtn", collect);
    showAmount();
    readAssetData();
    fillFields(viewParams);
    report("cheque_collection", "view", "view_collect_popup", viewParams);
    showPicture();
}

void BonusCollectPopup::showAmount() {
    auto chips = scene_ ? scene_->get("chipsText") : nullptr;
    if (!chips) return;
    double spacing = scene_->getCharSpacingByEntity("chipsText");
    // A spacing of 0 is taken as none set for "chipsText", and that of "amountTxt" is used
    // instead.
    if (spacing == 0) spacing = scene_->getCharSpacingByEntity("amountTxt");
    chips->setNumberWithParams(initParamsTable_->get("amount"), true, spacing);
    // Centring measures the text, so it has to follow the setting of the number.
    popupUtils::centerTextOnPopUp(scene_, "chipsText");
}

// Looks for the _num entity first and for the _str one only without it: a field credits of 500
// goes into "credits_num" if the scene has that, else as text into "credits_str". A field with
// neither is left out of the report.
void BonusCollectPopup::fillFields(const TableRef& viewParams) {
    if (!scene_) return;
    initParamsTable_->forEach([&](const Value& key, const Value& value) {
        if (!value.truthy() || !(key.isString() || key.isNumber())) return;
        std::string name = runtime::toText(key);
        std::string shown;
        if (auto number = scene_->get(name + "_num")) {
            shown = name + "_num";
            if (Value n = numberOf(value); n.isNumber()) {
                number->setNumberWithParams(n, true, 0);
            } else {
                // The entity keeps what it showed, but the field still goes into the report.
                logError("BonusCollectPopup - " + name + " is not a number: " + runtime::toText(value));
            }
        } else if (auto text = scene_->get(name + "_str")) {
            shown = name + "_str";
            text->setStringWithParams(runtime::toText(value), true, 0);
        } else {
            return;
        }
        viewParams->set(key, value);
        popupUtils::centerTextOnPopUp(scene_, shown);
    });
}

void BonusCollectPopup::showPicture() {
    auto holder = scene_ ? scene_->get("picHolder") : nullptr;
    auto config = holder ? orvo::hostModule<host::AppConfig>() : nullptr;
    auto url = config ? config->getString("userBigImageUrl") : std::nullopt;
    if (!url) return;
    // The cached image is tried first; the address is handed to the scene only when that attempt
    // answers false.
    if (!holder->attachUserImageFromCacheByUrl(*url)) scene_->setImageUrl("picHolder", *url);
}

void BonusCollectPopup::onLinkClicked(const Value& buttonId) {
    // The base handles the click only when the asset data's links hold a string under this
    // button's id; otherwise a log line is all that happens before collecting.
    if (!runtime::field(assetData_ ? assetData_->get("links") : Value(), buttonId).isString()) {
        log("incorrect link configured for " + runtime::toText(buttonId));
    } else {
        PopupBase::onLinkClicked(buttonId);
    }
    // A link button collects and closes too.
    collect();
}

Value BonusCollectPopup::onCollect(runtime::Args) {
    collect();
    return {};
}

// Passes a null fly-out when init decided that no coins fly; the cheque is collected either way.
void BonusCollectPopup::collect() {
    collectCheque("BonusCollectPopup", chequeId_, shouldShowDobbers_ ? flyOut() : nullptr,
                  Value(Table::record({{"chequeId", chequeId_}, {"chequeType", chequeType_}})));
    playCollect();
    closePath();
}

}  // namespace orvo::popups
