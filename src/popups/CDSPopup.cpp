/*
 * Runs a sales-content popup: texts, buttons, an optional sale countdown, loyalty widgets and a
 * growing jackpot counter. init reads the content's fields, and then, given a scene, fills it and
 * wires what it finds there. Buttons and timer events come back through handlers that do nothing
 * once the popup is closed, and otherwise act and end in close, apart from the tick and the cue
 * point. Loyalty widgets live in a second scene, held until release.
 */
#include "popups/CDSPopup.h"

#include <algorithm>
#include <cmath>

#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/AppProperties.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/Events.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/ServerTimeManager.h"
#include "host/modules/Velmar.h"
#include "host/modules/WebUtils.h"
#include "popupUtils.h"
#include "popups/VelmarWidgets.h"
#include "runtime/NumberText.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Function;
using runtime::Table;
using velmarWidgets::EntityRef;

namespace {

// The three event ids are used both for listening and in close, which removes them; an id added
// for listening has to be added to the list there too.
constexpr const char* kCuePoint = "closeBtnCuePoint";
constexpr const char* kTick = "MSG_SPECIAL_DEAL_TIMER_TICK";
constexpr const char* kTimesUp = "MSG_SPECIAL_DEAL_TIMER_TIMES_UP";
constexpr const char* kJackpotTitle = "CDSPopup - Progressive Jackpot Configuration";

// Gives "buyBtn1" for 1. onBuy reads the number back from behind the six letters of "buyBtn", so
// the two must change together.
std::string buyButton(size_t n) { return "buyBtn" + runtime::numberText(static_cast<double>(n)); }

// 7 gives "07"; numbers of three digits or more stay whole, so long countdowns keep their hours.
std::string twoDigits(long long n) { return (n < 10 ? "0" : "") + std::to_string(n); }

void jackpotAlert(const std::string& text) {
    if (auto alerts = orvo::hostModule<host::Alerts>()) alerts->showSimpleAlert(kJackpotTitle, text, "OK", true);
}

// True when at least one record grants more than 0 points. The callback answers false once one is
// found, as later records cannot change the result. Anything but a table gives false.
bool anyPoints(const Value& velmar) {
    bool found = false;
    if (velmar.isTable())
        velmar.asTable()->forEach([&](const Value&, const Value& record) {
            if (runtime::toNumber(runtime::field(record, "velmarPointsToGet")).value_or(0) > 0) found = true;
            return !found;
        });
    return found;
}

// The placeholder number N of an id "template_phN", 0 when the second part is no "ph" and a whole number from 1.
size_t placeholderNumber(const TableRef& parts) {
    // "VelmarGrantPointsTmp_ph2" has "ph2" as its second part and gives 2; "ph0" and "ph1.5" give
    // 0. The upper bound keeps the cast to size_t within range.
    Value second = parts->get(2);
    if (!second.isString() || second.asString().rfind("ph", 0) != 0) return 0;
    auto n = runtime::parseNumber(second.asString().substr(2));
    return n && *n >= 1 && *n == std::floor(*n) && *n < 1e9 ? static_cast<size_t>(*n) : 0;
}

}  // namespace

// 3725 seconds give "01:02:05", or "02:05" with minutesOnly, which drops the hours instead of
// adding them to the minutes. Missing, negative and non-finite values count as 0, and the cap
// keeps the cast to long long in range.
std::string CDSPopup::countdownText(const Value& secondsLeft, bool minutesOnly) {
    double s = secondsLeft.isNumber() ? secondsLeft.asNumber() : 0;
    if (!std::isfinite(s) || s < 0) s = 0;
    auto total = static_cast<long long>(std::min(std::floor(s), 9.0e15));
    std::string ms = twoDigits(total / 60 % 60) + ":" + twoDigits(total % 60);
    return minutesOnly ? ms : twoDigits(total / 3600) + ":" + ms;
}

// A straight line between the two sums, rounded up: from 100 at time 1000 to 200 at time 2000,
// time 1500 gives 150. Times before the start extend the line downwards, so 500 gives 50, and 0 is
// the floor. endTime must differ from startTime; startJackpot checks that before calling.
double CDSPopup::jackpotValue(double startTime, double endTime, double startSum, double endSum, double now) {
    double progress = (now - startTime) / (endTime - startTime);
    return std::max(0.0, std::ceil(startSum + progress * (endSum - startSum)));
}

void CDSPopup::init(const TableRef& params) {
    PopupBase::init(params);
    flowId_ = initParamsTable_->get("flowId");
    sourceName_ = initParamsTable_->get("sourceName");
    contentType_ = initParamsTable_->get("contentType");
    vipLevel_ = initParamsTable_->get("vipLevel");
    if (vipLevel_.isNil()) vipLevel_ = "nonMember";
    velmar_ = initParamsTable_->get("velmar");
    // The fields above are read even without a scene; everything below needs one, and the helpers
    // called from here use scene_ unchecked.
    if (!scene_) return;

    startSound(Sound::Toggle);
    if (Value texts = initParamsTable_->get("customProperties"); texts.isTable())
        texts.asTable()->forEach([&](const Value& key, const Value& value) {
            // The keys of customProperties are entity ids in the scene; those it lacks are
            // skipped. Centring follows the text, as it depends on the new width.
            auto entity = scene_->get(key);
            if (!entity) return;
            entity->setStringWithParams(value, true, scene_->getCharSpacingByEntity(key));
            popupUtils::centerTextOnPopUp(scene_, key);
        });
    wireButtons();
    if (contentType_ == Value("ltSale")) {
        listen(kTick, Function::method<&CDSPopup::onTick, CDSPopup>("CDSPopup.onTick"));
        listen(kTimesUp, Function::method<&CDSPopup::onTimesUp, CDSPopup>("CDSPopup.onTimesUp"));
        // Shows the starting time at once, so the text does not wait for the first tick.
        showCountdown(initParamsTable_->get("secondsLeft"));
    }
    showVip();
    showLoyaltyWidgets();
    if (auto name = scene_->get("first_name")) {
        auto config = orvo::hostModule<host::AppConfig>();
        auto stored = config ? config->getString("userFirstName") : std::nullopt;
        name->setStringWithParams(stored ? *stored : std::string("you"), true);
    }
    if (auto level = scene_->get("storeLevelTxt"))
        if (auto analytics = orvo::hostModule<host::Analytics>())
            level->setNumberWithParams(analytics->getStoreLevel(), true);
    startJackpot();
}

// The widget scene is let go before the base releases the popup's own scene, whose placeholders
// the widgets were made for.
void CDSPopup::release() {
    velmarWidgets::releaseScene(widgetScene_);
    PopupBase::release();
}

void CDSPopup::wireButtons() {
    auto closeHandler = Function::method<&CDSPopup::onClose, CDSPopup>("CDSPopup.onClose");
    // A scene with this entity holds back its close button: no handler is wired until the cue
    // point event arrives.
    if (scene_->get("waitForCuePoint")) {
        listen(kCuePoint, Function::method<&CDSPopup::onCuePoint, CDSPopup>("CDSPopup.onCuePoint"));
    } else {
        wire("closeBtn", closeHandler);
    }
    wire("tosBtn", Function::method<&CDSPopup::onTerms, CDSPopup>("CDSPopup.onTerms"));
    wire("showBtn", Function::method<&CDSPopup::onSale, CDSPopup>("CDSPopup.onSale"));
    wire("showStoreBtn", Function::method<&CDSPopup::onStore, CDSPopup>("CDSPopup.onStore"));
    auto buy = Function::method<&CDSPopup::onBuy, CDSPopup>("CDSPopup.onBuy");
    // Counts up from 1 and stops at the first missing button, so the numbering must have no gap:
    // with buyBtn1, buyBtn2 and buyBtn4 the last one stays unwired.
    for (size_t n = 1; scene_->get(buyButton(n)); ++n) wire(buyButton(n), buy);
}

void CDSPopup::listen(const char* eventId, const runtime::FunctionRef& handler) {
    // shared_from_this needs the popup to be owned by a shared_ptr already, so listening belongs
    // in init and not in a constructor.
    if (auto events = orvo::hostModule<host::Events>()) events->listenTo(eventId, Value(shared_from_this()), handler);
}

void CDSPopup::showVip() {
    // A level the layer has no state for is shown as "nonMember". The background layer goes by the
    // level itself, so it is visible for such a level too.
    if (auto layer = scene_->get("vipTopLayer")) layer->setState(layer->hasState(vipLevel_) ? vipLevel_ : "nonMember");
    scene_->setChildVisible("vipBGLayer", vipLevel_ != Value("nonMember"));
}

// Adds a points widget to the placeholders that have a matching offer record, and a chip bonus
// widget where the player's tier has one. Each step that finds its data missing prints a debug
// line and stops or skips, leaving the rest of the popup as it is.
void CDSPopup::showLoyaltyWidgets() {
    namespace widgets = velmarWidgets;
    // An offer whose records grant no points has nothing to show and nothing to say.
    if (velmar_.isTable() && !anyPoints(velmar_)) return;
    auto config = orvo::hostModule<host::AppConfig>();
    auto velmar = orvo::hostModule<host::Velmar>();
    TableRef status = velmar && config && config->getBoolean("velmarEnabled") ? velmar->getVelmarStatus() : nullptr;
    // An offer that is no table ends here, because anyPoints gives false for it. Past this check
    // velmar_ is a table, which the asTable call further down relies on.
    if (!status || !status->get("success").truthy() || !anyPoints(velmar_)) {
        popupUtils::plainPrint(
            "CDSPopup: Velmar is off, missing or its status failed, or the offer grants no "
            "points; no loyalty widgets");
        return;
    }
    widgetScene_ = widgets::loadScene(*velmar, "velmarWidgets");
    if (!widgetScene_) return;

    // Walks the entities found under the prefix and hands on those whose id has at least two parts
    // around "_". A body can therefore count on an underscore in the id.
    auto each = [&](const char* prefix, const std::function<void(const EntityRef&, const std::string&)>& body) {
        auto found = scene_->getAll(prefix);
        if (!found) return;
        found->forEach([&](const Value&, const Value& entity) {
            auto placeholder = entity.as<host::Entity>();
            if (!placeholder) return;
            std::string id = runtime::toText(placeholder->id());
            auto parts = popupUtils::splitString(id, "_");
            if (parts->length() < 2) {
                popupUtils::plainPrint("CDSPopup: the placeholder " + id + " names no template; skipped");
                return;
            }
            body(placeholder, id);
        });
    };
    auto badge = [&](const EntityRef& widget) { widgets::fillBadge(widget, velmar->getBadgeResourcePath(false)); };

    each("VelmarGrantPointsTmp", [&](const EntityRef& placeholder, const std::string& id) {
        auto parts = popupUtils::splitString(id, "_");
        std::string name = runtime::toText(parts->get(1));
        size_t n = placeholderNumber(parts);
        // The placeholder's number picks the record: "ph2" takes the offer's record 2. Number 0
        // stands for an unreadable id and skips the lookup.
        Value points = n ? runtime::field(velmar_.asTable()->get(n), "velmarPointsToGet") : Value();
        if (!points.isNumber()) {
            popupUtils::plainPrint("CDSPopup: the placeholder " + id + " has no velmar record with points; skipped");
            return;
        }
        auto made = widgets::addWidget(widgetScene_, placeholder, name, [&](const EntityRef& widget) {
            widgets::showPoints(widget, points);
            badge(widget);
        });
        if (!made) popupUtils::plainPrint("No template with the name " + name);
    });

    TableRef data = velmar->getVelmarData();
    Value tier = runtime::field(runtime::field(data, "status"), "tier");
    auto bonus = widgets::chipBonus(data, tier);
    if (!bonus) {
        popupUtils::plainPrint("CDSPopup: Velmar has no tier " + runtime::toText(tier) + "; no chip bonus");
        return;
    }
    // A tier without a bonus is a normal case, so unlike the missing tier above it ends without a
    // debug line.
    if (*bonus == "0%") return;
    each("VelmarChipsIncreasementTmp", [&](const EntityRef& placeholder, const std::string& id) {
        // The template's name is the id up to its first underscore.
        std::string name = id.substr(0, id.find('_'));
        auto made = widgets::addWidget(widgetScene_, placeholder, name, [&](const EntityRef& widget) {
            widgets::showChipBonus(widget, *bonus);
            badge(widget);
        });
        if (!made) popupUtils::plainPrint("CDSPopup: No template with the name " + name);
    });
}

// Reads the jackpot's times and sums from the content's asset data, sets the counter to the value
// for the present moment and lets it run on to the end sum. Without the counter entity, the
// ScriptUtils module, a folder or any of the four numbers it does nothing.
void CDSPopup::startJackpot() {
    auto counter = scene_->get("progressive_jackpot_num");
    auto utils = orvo::hostModule<host::ScriptUtils>();
    Value folder = initParamsTable_->get("assetsPath");
    if (!counter || !utils || !folder.isString()) return;
    // The folder is joined to the file name as it stands, so assetsPath has to end with its
    // separator.
    TableRef data = utils->jsonFileToScriptTable(folder.asString() + "assetData.json");
    Value jackpot = runtime::field(data, "progressiveJackpot");
    auto number = [&](const char* key) { return runtime::toNumber(runtime::field(jackpot, key)); };
    auto startTime = number("startTime"), endTime = number("endTime");
    auto startSum = number("startSum"), endSum = number("endSum");
    if (!startTime || !endTime || !startSum || !endSum) return;
    auto clock = orvo::hostModule<host::ServerTimeManager>();
    double now = clock ? clock->getServerTime() : 0;

    bool valid = true;
    // Records a failure without leaving, so that several faults in one configuration each get
    // their alert; the counter is left alone once any was found.
    auto check = [&](bool bad, const char* text) {
        if (!bad) return;
        jackpotAlert(text);
        valid = false;
    };
    check(*endTime <= *startTime, "endTime <= startTime in the sent arguments.");
    check(now >= *endTime, "endTime < NOW.");
    check(*endSum < *startSum, "endSum < startSum.");
    if (!valid) return;
    // A start still ahead brings a notice but does not stop the counter, which begins below the
    // start sum.
    if (*startTime > now)
        jackpotAlert("Don't worry that the value is small. it will reach (" + runtime::numberText(*startSum) +
                     ") on epoch time: " + runtime::numberText(*startTime) + ".");
    counter->setNumberWithParams(jackpotValue(*startTime, *endTime, *startSum, *endSum, now));
    // The time left is divided by 1000: 60000 gives a tween of 60. The checks above make it
    // positive, and "easeNone" keeps the even pace that jackpotValue assumes.
    counter->setNumberWithTween(*endSum, (*endTime - now) / 1000, Value(Table::record({{"easeFunc", "easeNone"}})));
}

void CDSPopup::showCountdown(const Value& secondsLeft) {
    // The mere presence of a "shortTimer" entity selects the form without hours.
    if (auto text = scene_ ? scene_->get("expirationTime") : nullptr)
        text->setStringWithParams(countdownText(secondsLeft, scene_->get("shortTimer") != nullptr));
}

Value CDSPopup::onClose(runtime::Args) {
    if (closed_) return {};
    auto sales = orvo::hostModule<host::CDSHandler>();
    // The content type is looked at first, so store content opened from "lowBalance" triggers
    // "closedStore" and not both.
    if (sales && contentType_ == Value("store")) {
        sales->internalTrigger("closedStore", {});
    } else if (sales && sourceName_ == Value("lowBalance")) {
        sales->internalTrigger("closedLowBalance", {});
    }
    close();
    return {};
}

Value CDSPopup::onCuePoint(runtime::Args) {
    if (closed_) return {};
    // Stops listening before wiring, so a repeated cue point does not wire the button again.
    if (auto events = orvo::hostModule<host::Events>()) events->removeEventListener(kCuePoint);
    wire("closeBtn", Function::method<&CDSPopup::onClose, CDSPopup>("CDSPopup.onClose"));
    return {};
}

Value CDSPopup::onBuy(runtime::Args args) {
    if (closed_) return {};
    std::string id = runtime::toText(runtime::field(runtime::argAt(args, 0), "dispatcherId"));
    // "buyBtn3" leaves "3" behind its six letters, and doBuy gets 2, as its index counts from 0.
    // Without a readable number the popup closes and doBuy is not called.
    auto n = id.size() > 6 ? runtime::parseNumber(id.substr(6)) : std::nullopt;
    if (n) callHostGlobal("doBuy", {this_, *n - 1});
    close();
    return {};
}

Value CDSPopup::onSale(runtime::Args) {
    if (closed_) return {};
    // Passes the popup alone, where onStore adds the flow id as a second argument to the same
    // global.
    callHostGlobal("showSale", {this_});
    close();
    return {};
}

Value CDSPopup::onStore(runtime::Args) {
    if (closed_) return {};
    callHostGlobal("showSale", {this_, flowId_});
    close();
    return {};
}

Value CDSPopup::onTerms(runtime::Args) {
    if (closed_) return {};
    auto url = popupUtils::legalUrl("termsOfServiceUrl", &host::AppProperties::getTOSLink, "CDSPopup");
    auto web = orvo::hostModule<host::WebUtils>();
    // Without an address or the WebUtils module nothing opens, yet the popup still closes.
    if (url && web) web->launchUrl(*url);
    close();
    return {};
}

Value CDSPopup::onTick(runtime::Args args) {
    // A tick that arrives after closing leaves the text alone.
    if (!closed_) showCountdown(runtime::field(runtime::argAt(args, 0), "secondsLeft"));
    return {};
}

Value CDSPopup::onTimesUp(runtime::Args) {
    if (!closed_) close();
    return {};
}

// The common end of the closing handlers: buttons and event listeners are detached before
// closePath, so neither calls back into a popup on its way out. The ids are removed whether or not
// this content listened to them.
void CDSPopup::close() {
    unwireAll();
    if (auto events = orvo::hostModule<host::Events>())
        for (const char* id : {kTick, kTimesUp, kCuePoint}) events->removeEventListener(id);
    closePath();
}

}  // namespace orvo::popups
