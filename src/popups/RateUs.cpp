/*
 * Takes a star rating, reports it and chooses what follows from two bounds. `onStar` stores the
 * pick and enables the rate button; `onRate` sends the rating, then opens the store or review
 * prompt, shows the survey or closes. The survey's buttons are wired only when `showSurvey` runs,
 * and `onSubmit` reads the ticks back from the scene, not from a member. Star and choice buttons
 * sit inside holder entities, outside `wired_`, so this class has its own `unwire`.
 */
#include "popups/RateUs.h"

#include "host/modules/CDSHandler.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/ScriptUtils.h"
#include "runtime/NumberText.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Function;
using runtime::Table;

namespace {

constexpr int kStars = 5;
constexpr int kChoices = 5;

std::string numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

// "SURVEYMAX,STOREMIN"; false when the text does not hold two numbers.
bool parseRange(const Value& range, double& surveyMax, double& storeMin) {
    if (!range.isString()) return false;
    std::string_view text = range.asString();
    // Splits at the first comma: "2,4" gives a `surveyMax` of 2 and a `storeMin` of 4. Both
    // outputs are written only after both halves parse.
    auto comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    auto low = runtime::parseNumber(text.substr(0, comma));
    auto high = runtime::parseNumber(text.substr(comma + 1));
    if (!low || !high) return false;
    surveyMax = *low;
    storeMin = *high;
    return true;
}

// The number after the holder's prefix ("star4" gives 4), when it is one of 1..count.
std::optional<int> holderNumber(const Value& parentId, size_t prefixLength, int count) {
    // An id no longer than the prefix, such as a bare "star", has no number to read.
    if (!parentId.isString() || parentId.asString().size() <= prefixLength) return std::nullopt;
    auto n = runtime::parseNumber(std::string_view(parentId.asString()).substr(prefixLength));
    // The bounds are tested before the cast, so a huge number never reaches it. With a count of 5,
    // "star6" fails the bounds and "star2.5" fails the whole-number test.
    if (!n || *n < 1 || *n > count || *n != static_cast<int>(*n)) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace

void RateUs::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    Value range = initParamsTable_->get("rateUsRange");
    // An absent range keeps the member defaults without a warning; only a malformed one is logged.
    if (!range.isNil() && !parseRange(range, surveyMax_, storeMin_)) {
        logWarn("RateUs - rateUsRange " + runtime::toText(range) + " does not hold two numbers; 2,4 is used");
        surveyMax_ = 2;
        storeMin_ = 4;
    }
    if (!scene_) return;
    scene_->setChildVisible("thankYouPopup", false);
    auto closeHandler = Function::method<&RateUs::onClose, RateUs>("RateUs.onClose");
    wire("rateCloseBtn", closeHandler);
    wire("thanksCloseBtn", closeHandler);
    wire("rateBtn", Function::method<&RateUs::onRate, RateUs>("RateUs.onRate"));
    // Stays disabled until the first pick in `onStar`, so that a rating is not sent without a
    // star.
    if (auto rate = scene_->get("rateBtn")) rate->setButtonState("disabled");
    auto starHandler = Function::method<&RateUs::onStar, RateUs>("RateUs.onStar");
    // These listeners go on each star's entity, not through `wire`, so `unwireAll` would miss
    // them.
    for (int i = 1; i <= kStars; ++i)
        if (auto star = scene_->get(numbered("star", i)); star && star->get("starBtn"))
            star->addEventListener("starBtn", Value(shared_from_this()), starHandler);
    report("rating", "impression", "viewPopup", biParams());
}

TableRef RateUs::biParams() const {
    return popupUtils::cdsBiParams(popupUtils::CdsBiSources::fromInit(initParamsTable_));
}

TableRef RateUs::biParamsWithStars() const {
    auto params = biParams();
    params->set("stars", rateText_);
    return params;
}

Value RateUs::onStar(runtime::Args args) {
    Value holder = runtime::field(runtime::argAt(args, 0), "parentId");
    auto n = holderNumber(holder, 4, kStars);
    if (!n || !scene_) {
        logError("RateUs - a star pick from " + runtime::toText(holder) + ", which is no star");
        return {};
    }
    rate_ = *n;
    // "star4" leaves the text "4" for the reports, while `rate_` holds 4 for the comparisons.
    // `holderNumber` has already made sure that the holder is a string longer than four
    // characters.
    rateText_ = holder.asString().substr(4);
    // The row fills up to the pick: a rate of 3 turns stars 1 to 3 on and 4 and 5 off, also when
    // the player lowers an earlier pick.
    for (int i = 1; i <= kStars; ++i)
        if (auto star = scene_->get(numbered("star", i)))
            star->setChildState("star", i <= rate_ ? "starOn" : "starOff");
    // A later pick changes the stored rate and the row, but the button, the hint animation and the
    // "pickStar" report belong to the first one.
    if (picked_) return {};
    picked_ = true;
    if (auto rate = scene_->get("rateBtn")) rate->setButtonState("normal");
    scene_->setChildVisible("starsAnim", false);
    report("rating", "pickStar", "pickStar", biParamsWithStars());
    return {};
}

Value RateUs::onRate(runtime::Args) {
    // The rate button takes clicks only after a pick; one that gets through anyway would rate 0.
    if (closed_) return {};
    if (!picked_) {
        logWarn("RateUs - the rate button was pressed before a star was picked; ignored");
        return {};
    }
    report("rating", "submitRate", "submitRate", biParamsWithStars());
    auto update = Table::record({{"rateStars", rateText_}});
    if (auto platform = orvo::hostModule<host::PlatformAppData>("RateUs"))
        update->set("rateAppVersion", platform->getAppVersion());
    if (auto cds = orvo::hostModule<host::CDSHandler>()) cds->callCDSUpdate(Value(update));
    // With the bounds 2 and 4, a rate of 4 or 5 goes to the store or review prompt, 1 or 2 to the
    // survey, and 3 just closes. The store bound is tested first, so it wins if a configured range
    // overlaps.
    if (rate_ >= storeMin_) {
        if (auto utils = orvo::hostModule<host::ScriptUtils>("RateUs")) {
            if (initParamsTable_->get("enableInAppReview").truthy()) {
                utils->requestInAppReview();
            } else {
                utils->sendUserToStore();
            }
        }
        close();
    } else if (rate_ <= surveyMax_) {
        // The one branch that keeps the popup open; it ends later through `onSubmit` or a close
        // button.
        showSurvey();
    } else {
        close();
    }
    return {};
}

void RateUs::showSurvey() {
    scene_->setChildVisible("thankYouPopup", true);
    scene_->setChildVisible("rateUsPopup", false);
    wire("submitBtn", Function::method<&RateUs::onSubmit, RateUs>("RateUs.onSubmit"));
    auto choiceHandler = Function::method<&RateUs::onChoice, RateUs>("RateUs.onChoice");
    for (int i = 1; i <= kChoices; ++i) {
        auto choice = scene_->get(numbered("radio", i));
        if (!choice) continue;
        // Gives each choice a known start, since `onChoice` and `answer` both compare against
        // "unchecked".
        choice->setChildState("radio", "unchecked");
        if (choice->get("radioBtn")) choice->addEventListener("radioBtn", Value(shared_from_this()), choiceHandler);
    }
    report("rating", "thanks", "viewPopup", biParams());
}

Value RateUs::onChoice(runtime::Args args) {
    Value holder = runtime::field(runtime::argAt(args, 0), "parentId");
    // The prefix here is "radio", five characters, where the stars use four.
    auto n = holderNumber(holder, 5, kChoices);
    auto choice = n && scene_ ? scene_->get(numbered("radio", *n)) : nullptr;
    if (!choice) {
        logError("RateUs - a choice from " + runtime::toText(holder) + ", which is no choice");
        return {};
    }
    // Each click flips the choice on its own, so several can be ticked at once.
    choice->setChildState("radio", choice->getChildState("radio") == Value("unchecked") ? "checked" : "unchecked");
    return {};
}

std::string RateUs::answer() const {
    std::string out;
    for (int i = 1; i <= kChoices; ++i) {
        auto choice = scene_ ? scene_->get(numbered("radio", i)) : nullptr;
        // A choice that is not on screen was not ticked.
        bool ticked = choice && choice->get("radio") && choice->getChildState("radio") != Value("unchecked");
        // Every choice keeps its place, even when its entity is missing: with 1 and 3 ticked the
        // text is "1_0_1_0_0".
        if (i > 1) out += '_';
        out += ticked ? '1' : '0';
    }
    return out;
}

Value RateUs::onSubmit(runtime::Args) {
    auto params = biParams();
    // The ticks must be read before `close`, after which the host may take the scene away.
    params->set("answer", answer());
    report("rating", "servey", "submitAnswer", params);
    close();
    return {};
}

Value RateUs::onClose(runtime::Args) {
    close();
    return {};
}

void RateUs::close() {
    // `closePopup` sets `closed_`, so a second call neither unwires nor tells the host again.
    if (closed_) return;
    if (scene_) unwire();
    closePopup();
}

void RateUs::unwire() {
    // Goes by fixed names, whether or not the survey was shown; a button the scene lacks is
    // skipped.
    for (const char* id : {"submitBtn", "rateCloseBtn", "thanksCloseBtn", "rateBtn"})
        if (auto button = scene_->get(id)) button->removeButtonClickEventListener();
    auto unwireChildren = [&](const char* holder, const char* button, int count) {
        for (int i = 1; i <= count; ++i)
            if (auto entity = scene_->get(numbered(holder, i)))
                if (auto child = entity->get(button)) child->removeButtonClickEventListener();
    };
    unwireChildren("star", "starBtn", kStars);
    unwireChildren("radio", "radioBtn", kChoices);
    // The wired buttons were handled above by name, so their ids are dropped here. A button newly
    // wired in this class must be added to that list.
    wired_.clear();
}

}  // namespace orvo::popups
