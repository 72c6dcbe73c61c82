/*
 * Leads the player through avatar setup: a greeting, the gender and race steps, a dressing
 * animation and a play button, after which the choice is sent to the server and the guide ends. A
 * first login waits for host events before it loads the scene; an edit of an existing user loads
 * it at once and skips the greeting. Steps come in show and hide pairs, mostly joined by a fade
 * that runs the hide and then the show at its cue point. The launch parameters decide which steps
 * are left out, and back navigation has to skip the same ones. endGuide is the common way out, and
 * isDestroyed stops answers that arrive late.
 */
#include "features/Guide/GuideCode.h"

#include <random>
#include <utility>

#include "clientUtils/UxUtils.h"
#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/BackStateHandler.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/modules/Http.h"
#include "host/modules/InputHandler.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/Screen.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/SmartAsset.h"
#include "host/modules/Timer.h"
#include "host/modules/UserActivityLogger.h"
#include "runtime/NumberText.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Args;
using runtime::Function;
using runtime::Table;

using runtime::field;

namespace {

constexpr const char* kSceneFile = "Guide.scene";
// Target of ENABLE_FULLSCREEN_TOUCH in both onSceneLoaded and endGuide; the two must name the same
// listener, or the second event would not reach the one that got the first.
constexpr const char* kFullscreenListener = "smart_lobby_fullscreen_enable_listener";
constexpr const char* kRelaunchText = "Your changes will require to relaunch the app";

// Compares with the boolean itself, not with truthiness. A nil flag is neither true nor false, so
// isFalse is not the negation of isTrue.
bool isTrue(const Value& v) { return v == Value(true); }
bool isFalse(const Value& v) { return v == Value(false); }

std::string textOf(const Value& v) { return v.isNil() ? std::string() : runtime::toText(v); }

// Read from the script globals at each call; with no current script state the answer is false.
bool runningInWexo() {
    auto* state = runtime::ScriptState::current();
    return state && state->global("RUNNING_IN_WEXO").truthy();
}

void dispatchOn(const std::string& eventId, const Value& payload = {}, const Value& target = {}) {
    if (auto events = hostModule<host::Events>("GuideCode.dispatch", eventId))
        events->dispatch(eventId, payload, target);
}

// A listener of no owner that only answers with another event: it outlives the view, as the host keeps it.
runtime::FunctionRef answerWith(std::string eventId, std::string name) {
    // The event id is moved into the closure, so the listener needs neither the caller's string
    // nor a live view when it fires.
    return Function::closure(
        [eventId = std::move(eventId)](Args) -> Value {
            dispatchOn(eventId);
            return {};
        },
        std::move(name));
}

}  // namespace

// ---- construction

void GuideCode::init(const TableRef& params) {
    log("GuideCode:init");
    View::init(params);
    if (auto platform = hostModule<host::PlatformAppData>("GuideCode:init"))
        formFactor_ = platform->getGraphicFormFactor(Value(false));

    launch_ = GuideLaunchParams::from(getModel());
    Value gender = launch_.gender;
    if (!gender.isNil() && !defaultData_.skinTonesNum.count(textOf(gender))) {
        // No skin-tone count exists for it: the player picks the gender as if none had come.
        logWarn("GuideCode:init - unknown gender " + runtime::toText(gender) + "; the gender step is shown");
        gender = Value();
    }
    // Fixed here, after an unknown gender has been dropped. Unlike loginData_.gender, which a
    // later pick overwrites, it keeps telling whether the gender step was skipped; back navigation
    // and the update request both depend on that.
    hasGenderOnInit_ = !gender.isNil();
    loginData_.gender = gender;
    log("GuideCode:init isRaceAvailable=" + textOf(launch_.isRaceAvailable) +
        " loginType=" + textOf(launch_.loginType) + " gender=" + textOf(gender));
    // The key is known to exist, since an unknown gender was cleared above; operator[] would
    // otherwise add an entry with a count of 0. Without a launch gender the count is set in
    // genderSelected.
    if (hasGenderOnInit_) maxItem_ = defaultData_.skinTonesNum[gender.asString()];

    auto config = hostModule<host::AppConfig>("GuideCode:init");
    if (launch_.updateUser) {
        if (config) config->setProperty("isGuideActive", true);
        // Empty arguments leave portalLoadingFailed_ nil, so an edit does not take the
        // failed-portal exit in loadScene.
        loadScene({});
        return;
    }
    if (config) config->setValue("isGuideActive", true);
    // These two events may come in either order. A portal that shows before the scene is loaded is
    // remembered by showLobby and made good in onSceneLoaded.
    listen("showLoginEvent", Function::method<&GuideCode::loadScene>("loadScene"));
    listen("SMART_LOBBY_PORTAL_SHOWN_EVENT", Function::method<&GuideCode::onPortalShown>("showLobby"));
}

// Scene templates exist per form factor: if formFactor_ were "wide", "LadyTemplate" would become
// "LadyTemplate_wide". formFactor_ must therefore be set before the scene loads.
std::string GuideCode::tpl(const std::string& name) const { return name + "_" + formFactor_; }

GuideCode::TargetResolution GuideCode::getFixedTargetResolutionHorizontal() const {
    auto screen = hostModule<host::Screen>("GuideCode:getFixedTargetResolutionHorizontal");
    auto size = screen ? screen->size() : nullptr;
    // A missing screen module, or a size without numbers, is computed as 0 by 0 instead of
    // stopping the load.
    auto w = runtime::toNumber(field(size, "w"));
    auto h = runtime::toNumber(field(size, "h"));
    auto r = UxUtils::fixedTargetResolutionHorizontal(formFactor_, w.value_or(0), h.value_or(0));
    return {r.resolution, r.width, r.height, r.widthDifference, r.scale};
}

// ---- host helpers

void GuideCode::listen(const std::string& eventId, const runtime::FunctionRef& handler, const std::string& listenerId) {
    // The view is the owner, while the listener id tells registrations on one event apart.
    // unlisten needs the same event and id pair, which is how "transitionCuePoint" can carry two
    // handlers.
    if (auto events = hostModule<host::Events>("GuideCode.listen", eventId))
        events->listenTo(eventId, Value(self<GuideCode>()), handler, Value(listenerId));
}

void GuideCode::unlisten(const std::string& eventId, const std::string& listenerId) {
    if (auto events = hostModule<host::Events>()) events->removeEventListener(eventId, Value(listenerId));
}

void GuideCode::dispatch(const std::string& eventId, const Value& payload, const Value& target) {
    dispatchOn(eventId, payload, target);
}

void GuideCode::playSound(const std::string& id, bool looped) {
    if (scene_) scene_->playSound(Value(id), looped ? Value(true) : Value());
}

void GuideCode::stopSound(const std::string& id) {
    if (scene_) scene_->stopSound(Value(id));
}

// Takes the number of times the step was done before. Callers that count pass the value before the
// increment: the first gender pick passes 0 and reports "Select", and after it the counter is 1,
// so showing the step again reports "Back".
std::string GuideCode::clickInd(int counter) const { return counter == 0 ? "Select" : "Back"; }

void GuideCode::reportBi(const std::string& action, const TableRef& params, bool withLoginType) {
    auto analytics = hostModule<host::Analytics>("GuideCode:reportBi", action);
    if (!analytics) return;
    // The common fields are written into the caller's own table, so pass one made for this report;
    // a null table is replaced by a new one.
    TableRef p = params ? params : Table::make();
    if (withLoginType) p->set("loginType", launch_.loginTypeBI);
    p->set("dt", analytics->getDeviceType());
    p->set("net", analytics->getNetworkType());
    // The same action name is filed under a different category for an edit than for a first login.
    if (launch_.updateUser) {
        analytics->reportAnalytics("avatars", "edit", action, p);
    } else {
        analytics->reportAnalytics("login", "guide", action, p);
    }
}

void GuideCode::logActivity(const std::string& name) {
    if (auto logger = hostModule<host::UserActivityLogger>()) logger->logUserActivity(name);
}

// ---- scene

Value GuideCode::loadScene(Args args) {
    log("GuideCode:loadScene");
    // Dropped first, so that a repeated "showLoginEvent" cannot start a second load over the
    // first.
    unlisten("showLoginEvent");
    portalLoadingFailed_ = field(runtime::argAt(args, 0), "portalLoadingFailed");
    // With avatar creation skipped and the portal failed there is neither a greeting nor a step to
    // show, so the guide ends before a scene is made.
    if (isTrue(launch_.isSkipAvatarCreation) && isTrue(portalLoadingFailed_)) {
        onPortalFailed();
        return {};
    }
    // Must be known before the load starts: the scene is created for this resolution, and
    // centerAsset uses the width difference as soon as entities appear.
    target_ = getFixedTargetResolutionHorizontal();
    auto context = std::dynamic_pointer_cast<GuideContext>(this->context());
    auto scenes = hostModule<host::GameScene>("GuideCode:loadScene");
    if (!scenes) return {};
    // scene_ is set while the file is still loading, so a non-null scene_ does not mean its
    // templates can be used; isSceneLoaded_ tells that.
    scene_ = scenes->createFromFileAsync(
        Value(kSceneFile), context ? context->assetsPath : Value(), Value(self<GuideCode>()),
        Function::method<&GuideCode::onSceneLoaded>("onSceneLoaded"), Value(std::string(kName) + "scene"), Value(false),
        Value(false), Value(kName), Value(target_.resolution));
    return {};
}

Value GuideCode::onSceneLoaded(Args args) {
    // The load can finish after destroy, which has by then cleared scene_.
    if (isDestroyed || !scene_) return {};
    if (!isTrue(field(runtime::argAt(args, 0), "success"))) {
        log("GuideCode scene loading failed!!");
        return {};
    }
    log("GuideCode:onSceneLoaded");
    isSceneLoaded_ = true;
    bgEnt_ = scene_->createEntity(Value(tpl("BackgroundTemplate")), Value(0));
    centerAsset(bgEnt_);
    // Parent of the entities showEntity makes, so it has to exist before the first step is shown.
    placeHolder_ = scene_->createEntity(Value("PlaceHolder"), Value(1));
    if (auto scenes = hostModule<host::GameScene>("GuideCode:onSceneLoaded"))
        scenes->addToManager(scene_, Value("kGuideLayer"));
    backBtnTemplate_ = scene_->createEntity(Value("BackBtnTemplate"), Value(2));
    if (backBtnTemplate_) backBtnTemplate_->visible(Value(false));
    setBgVisibility(Value("animateIdleState"));
    if (auto input = hostModule<host::InputHandler>("GuideCode:onSceneLoaded")) input->disableSceneInput();
    blocker_ = scene_->createEntity(Value(tpl("BlockerTemplate")), Value(5));
    if (blocker_) blocker_->visible(Value(false));

    // No lobby click will start the avatar steps here, so the first of them is run directly at the
    // end of this branch, without a fade.
    if (isTrue(portalLoadingFailed_) || launch_.updateUser) {
        dispatch("ENABLE_FULLSCREEN_TOUCH", Value(Table::record({{"enabled", false}})), Value(kFullscreenListener));
        // Closing a popup over the avatar screen must not let the host's autospin and portal scrolling resume.
        if (auto events = hostModule<host::Events>("GuideCode:onSceneLoaded"))
            events->listenTo("LAST_POPUP_CLOSED", Value(),
                             Function::closure(
                                 [](Args) -> Value {
                                     if (auto timer = hostModule<host::Timer>("GuideCode:onLastPopupClosed"))
                                         timer->createTimer(0.5, 1, Value(),
                                                            answerWith("POPUP_LOADED", "GuideCode:popupLoaded"));
                                     return {};
                                 },
                                 "GuideCode:onLastPopupClosed"));
        lobbyShown_ = true;  // no greeting on this road
        (this->*getFirstStateFunc())();
        return {};
    }
    dispatch("HIDE_GAME_FRAME");
    if (auto events = hostModule<host::Events>("GuideCode:onSceneLoaded")) {
        events->listenTo("casinoPortalRemovedEvent", Value(),
                         answerWith("hideGamesButton", "GuideCode:onPortalRemovedHideGamesBtn"), Value(kName));
        // The overlay clears "isGuideActive" before it shows the frame at the tour's end: that one stays shown.
        events->listenTo("SHOW_GAME_FRAME", Value(),
                         Function::closure(
                             [](Args) -> Value {
                                 auto config = hostModule<host::AppConfig>();
                                 // Uses the free function because this closure holds no pointer to
                                 // the view and so cannot be left with a dead one.
                                 if (config && config->getBoolean("isGuideActive")) dispatchOn("HIDE_GAME_FRAME");
                                 return {};
                             },
                             "GuideCode:hideGameFrame"),
                         Value(kName));
    }
    dispatch("SMART_LOBBY_SHOW_PORTAL_EVENT");
    // The portal may have been shown while the scene was loading; showLobby then only left this
    // note. If the portal event comes again, lobbyShown_ stops a second greeting.
    if (showLobbyAfterSceneLoaded_) showLobby();
    return {};
}

// ---- entities

std::shared_ptr<host::Entity> GuideCode::showEntity(const std::string& templateName, const Value& state) {
    if (!scene_) return nullptr;
    auto entity = scene_->createEntity(Value(templateName), Value(1), Value(templateName), Value(false));
    if (!entity) {
        logError("GuideCode:showEntity - the scene has no template " + templateName);
        return nullptr;
    }
    if (placeHolder_) placeHolder_->addChild(entity);
    // Gives up the reference that came with the creation, so the placeholder's hold is what keeps
    // the entity in the scene. The order matters: released before addChild, the entity could be
    // gone before it has a parent.
    entity->release();
    if (!state.isNil()) entity->setState(state);
    centerAsset(entity);
    return entity;
}

// Takes the member by reference and clears it, which is what the null checks elsewhere rely on; a
// copy would leave the member pointing at a removed entity. A null entity is only logged, as when
// a hide step follows showTransition, which has already taken the lady away.
void GuideCode::hideEntity(std::shared_ptr<host::Entity>& entity) {
    if (!entity) {
        log("tried to hide a nil entity");
        return;
    }
    if (placeHolder_) placeHolder_->removeChild(entity);
    entity = nullptr;
}

// Replaces any lady still shown, so there is one at a time and ladyTemplate_ points at it.
void GuideCode::showLady(const Value& state) {
    if (ladyTemplate_) hideEntity(ladyTemplate_);
    ladyTemplate_ = showEntity(tpl("LadyTemplate"), state);
}

void GuideCode::centerAsset(const std::shared_ptr<host::Entity>& entity) {
    // The shift is added to the current position, so call it once per entity. With a width
    // difference of 100 the entity moves by 50, and a second call would move it by 50 more.
    if (entity) entity->x(Value(entity->x() + target_.wDiff / 2));
}

void GuideCode::setBgVisibility(const Value& state) {
    if (!bgEnt_) {
        log("[ERROR] got to setBgVisibility but bgEnt is nil!");
        return;
    }
    // A nil or false state falls back to the idle animation.
    bgEnt_->setState(state.truthy() ? state : Value("animateIdleState"));
}

// A step back can come from the button's own click or from the host event "backBtn". Both lead to
// handleBackClick and are armed and disarmed together here, so a hidden button also stops the
// event from leading back.
void GuideCode::setBackBtnVisibility(bool visible) {
    if (!backBtnTemplate_) return;
    backBtnTemplate_->visible(Value(visible));
    if (visible) {
        backBtnTemplate_->addEventListener(Value("backBtn"), Value(self<GuideCode>()),
                                           Function::method<&GuideCode::handleBackClick>("handleBackClick"),
                                           Value(std::string(kName) + "backBtn"));
        listen("backBtn", Function::method<&GuideCode::handleBackClick>("handleBackClick"));
    } else {
        if (auto button = backBtnTemplate_->get(Value("backBtn"))) button->removeButtonClickEventListener();
        unlisten("backBtn");
    }
}

// ---- transitions

void GuideCode::showTransition(StepFn show, StepFn hide) {
    // The lady goes at once, before the fade reaches its cue point; a show step that wants one has
    // to create it. The hide and show steps wait in members until the cue.
    if (ladyTemplate_) hideEntity(ladyTemplate_);
    transitionHide_ = hide;
    transitionShow_ = show;
    // The hide function must run first at the cue point: the host calls listeners in registration order.
    listen("transitionCuePoint", Function::method<&GuideCode::onTransitionHide>("onTransitionHide"));
    listen("transitionCuePoint", Function::method<&GuideCode::onTransitionShow>("onTransitionShow"),
           std::string(kName) + "2");
    // A fade left from an earlier transition is removed first, so that one fade at a time drives
    // the cue point and the end event.
    if (fadeToBlack_ && scene_) scene_->removeEntity(Value(fadeToBlack_));
    fadeToBlack_ = scene_ ? scene_->createEntity(Value("FadeToBlackTemplate")) : nullptr;
    if (fadeToBlack_)
        fadeToBlack_->addStateEndEventListener(Value(self<GuideCode>()),
                                               Function::method<&GuideCode::afterTransition>("afterTransition"));
}

Value GuideCode::onTransitionHide(Args) {
    // The slot is emptied before the step runs: a repeated cue finds nothing to do, and a step
    // that starts another transition can fill the slot without having it wiped afterwards.
    if (auto hide = std::exchange(transitionHide_, nullptr)) (this->*hide)();
    return {};
}

Value GuideCode::onTransitionShow(Args) {
    if (auto show = std::exchange(transitionShow_, nullptr)) (this->*show)();
    return {};
}

// Ends the fade. The cue handlers were registered under two listener ids, so each has to be
// removed by its own; after that the fade entity goes, and fadeToBlack_ is free for the next
// transition.
Value GuideCode::afterTransition(Args) {
    unlisten("transitionCuePoint");
    unlisten("transitionCuePoint", std::string(kName) + "2");
    if (fadeToBlack_) {
        fadeToBlack_->removeStateEndEventListener();
        if (scene_) scene_->removeEntity(Value(fadeToBlack_));
        fadeToBlack_ = nullptr;
    }
    return {};
}

// ---- back navigation

void GuideCode::prepareState(const std::string& stateName) {
    // Cleared first, so a state with nothing before it does not inherit the back step of the state
    // shown earlier.
    backTarget_ = nullptr;
    undo_ = nullptr;
    size_t k = 0;
    // k is the position counted from 1. It stays 0 for an unknown name and is 1 for the first
    // state; neither has anything to go back to.
    for (size_t i = 0; i < kStatesNames.size(); ++i)
        if (stateName == kStatesNames[i]) k = i + 1;
    if (k <= 1) return;
    backTarget_ = getPreviousStatesFunctionRecursive(k);
    // The undo is the hide step of the state being entered, and the back target is the show step
    // of the one before it. handleBackClick passes both to showTransition. at() throws on a name
    // outside the table, so a new state needs an entry here.
    static const std::map<std::string, StepFn> hides{
        {"Gender", &GuideCode::hideGender}, {"Race", &GuideCode::hideRace}, {"Chosen", &GuideCode::hideChosen}};
    undo_ = hides.at(stateName);
}

// Finds the show step of the nearest earlier state that was not skipped. Positions count from 1,
// so the previous name sits at index position - 2. Take the order Lobby, Gender, Race, Chosen:
// from Chosen, position 4, index 2 is Race; if race is unavailable, position 3 gives Gender; if
// the gender came with the launch, position 2 gives Lobby, and showLobby is returned.
GuideCode::StepFn GuideCode::getPreviousStatesFunctionRecursive(size_t position) const {
    if (position <= 1) return nullptr;
    std::string previous = kStatesNames[position - 2];
    if (previous == "Gender" && hasGenderOnInit_) return getPreviousStatesFunctionRecursive(position - 1);
    if (previous == "Race" && isFalse(launch_.isRaceAvailable)) return getPreviousStatesFunctionRecursive(position - 1);
    static const std::map<std::string, StepFn> shows{
        {"Lobby", &GuideCode::showLobby}, {"Gender", &GuideCode::showGender}, {"Race", &GuideCode::showRace}};
    return shows.at(previous);
}

// Disarms the current step before leaving it, so that a pick made during the fade cannot lead
// forward while the guide goes back.
Value GuideCode::handleBackClick(Args) {
    playSound("outerGuideUIClick");
    if (backBtnTemplate_)
        if (auto button = backBtnTemplate_->get(Value("backBtn"))) button->removeButtonClickEventListener();
    for (auto& [i, item] : items_)
        if (item) item->removeButtonClickEventListener(Value("itemBtn"));
    items_.clear();
    // Otherwise the end of the entry animation could still report the race step as displayed after
    // the player has left it.
    if (raceTemplate_) raceTemplate_->removeStateEndEventListener();
    stopSound("sparkleLoop");
    if (backTarget_ && undo_) {
        // Both members are emptied as they are handed over, so a second back event during the fade
        // finds no pair and cannot start the same transition again.
        showTransition(std::exchange(backTarget_, nullptr), std::exchange(undo_, nullptr));
    } else if (launch_.updateUser) {
        // In an edit, a step with no back target is the first one, and going back from it leaves
        // the guide.
        endGuide();
    } else {
        log("no state to go back to");
    }
    return {};
}

// ---- the greeting

Value GuideCode::onPortalShown(Args) {
    showLobby();
    return {};
}

void GuideCode::showLobby() {
    if (!isSceneLoaded_) {
        // Called again from onSceneLoaded once the templates are there.
        showLobbyAfterSceneLoaded_ = true;
        return;
    }
    // The greeting comes once: a later portal event must not put a second lady over the avatar steps.
    if (lobbyShown_) return;
    lobbyShown_ = true;
    prepareState("Lobby");
    setBgVisibility(Value("animateIdleState"));
    setBackBtnVisibility(false);
    showLady(Value("lobby"));
    listen("lobbyEnterCasinoClicked", Function::method<&GuideCode::handleLobbyClick>("handleLobbyClick"));
    playSound("sparkleLoop", true);
}

// Hide step of the greeting. On the way through showTransition the lady is already gone, so
// hideEntity only logs.
void GuideCode::hideLobby() {
    hideEntity(ladyTemplate_);
    unlisten("lobbyEnterCasinoClicked");
}

Value GuideCode::handleLobbyClick(Args) {
    // One click leads on: a second one during the fade would start the avatar steps twice.
    unlisten("lobbyEnterCasinoClicked");
    if (ladyTemplate_) ladyTemplate_->setState(Value("exitLobby"));
    stopSound("sparkleLoop");
    // Without avatar steps the guide ends after the lady's exit animation. The end is put off to
    // the next update, so endGuide, which releases the scene, does not run inside the lady's own
    // callback.
    if (isTrue(launch_.isSkipAvatarCreation)) {
        log("adding end guide event listener to set state");
        // The listener below has no owner, so it holds the view weakly and checks on firing that
        // the view still exists and is not destroyed.
        std::weak_ptr<GuideCode> weak = self<GuideCode>();
        // With no lady no animation end would arrive, so the update is asked for directly.
        if (!ladyTemplate_) {
            skipPending_ = true;
            if (auto context = this->context()) context->addUpdateable(self<GuideCode>());
            return {};
        }
        ladyTemplate_->addStateEndEventListener(Value(), Function::closure(
                                                             [weak](Args) -> Value {
                                                                 auto me = weak.lock();
                                                                 if (!me || me->isDestroyed) return {};
                                                                 if (me->ladyTemplate_)
                                                                     me->ladyTemplate_->removeStateEndEventListener();
                                                                 me->skipPending_ = true;
                                                                 if (auto context = me->context())
                                                                     context->addUpdateable(me);
                                                                 return {};
                                                             },
                                                             "GuideCode:onLadyExited"));
        return {};
    }
    if (scene_) scene_->playBGMusic(Value("outerGuideBgMusic"));
    showTransition(getFirstStateFunc(), &GuideCode::hideLobby);
    auto config = hostModule<host::AppConfig>("GuideCode:handleLobbyClick");
    Value requestId;
    // Without a config module or a stored number the id stays nil and the report goes out all the
    // same.
    if (auto id = config ? config->getNumber("envRequestId") : std::nullopt) requestId = *id;
    reportBi("chooseCasino", Table::record({{"clickFrom", "guide"}, {"request_id", requestId}}), false);
    dispatch("guideStartedEvent");
    return {};
}

// A one-shot: the view takes itself off the update list on the first call. skipPending_ marks the
// call that is meant to end the guide.
void GuideCode::update(double, std::optional<double>, std::optional<double>) {
    auto context = this->context();
    if (context) context->removeUpdateable(self<GuideCode>());
    if (!skipPending_) return;
    skipPending_ = false;
    endGuide();
}

// ---- the avatar steps

GuideCode::StepFn GuideCode::getFirstStateFunc() {
    // Picks the first question the launch parameters leave open: the gender if none came, then the
    // race if it is available, else straight to the finished avatar.
    if (loginData_.gender.isNil()) return &GuideCode::showGender;
    if (isTrue(launch_.isRaceAvailable)) return &GuideCode::showRace;
    // With no race step the first look stands in for a pick; later it selects the state "item_1"
    // and is sent as skinTone "1".
    loginData_.race = 1;
    return &GuideCode::showChosen;
}

void GuideCode::showGender() {
    playSound("sparkleLoop", true);
    // An edit has no greeting before this step. Nothing is prepared, so the back button shown on
    // the next line ends the guide through handleBackClick. On a first login the button stays
    // hidden here.
    if (!launch_.updateUser) prepareState("Gender");
    setBackBtnVisibility(launch_.updateUser);
    setBgVisibility(Value("standart"));
    genderTemplate_ = showEntity(tpl("GenderSelectorTemplate"));
    female_ = genderTemplate_ ? genderTemplate_->get(Value("female")) : nullptr;
    male_ = genderTemplate_ ? genderTemplate_->get(Value("male")) : nullptr;
    showLady(Value("genderSelection"));
    if (female_)
        female_->addEventListener(Value("femaleBtn"), Value(self<GuideCode>()),
                                  Function::method<&GuideCode::femaleSelected>("femaleSelected"),
                                  Value(std::string(kName) + "femaleBtn"));
    if (male_)
        male_->addEventListener(Value("maleBtn"), Value(self<GuideCode>()),
                                Function::method<&GuideCode::maleSelected>("maleSelected"),
                                Value(std::string(kName) + "maleBtn"));
    reportBi("showGender", Table::record({{"clickInd", clickInd(defaultData_.numOfPicks[0])}}));
    logActivity("GENDER_DISPLAYED");
}

void GuideCode::hideGender() {
    setBackBtnVisibility(false);
    hideEntity(ladyTemplate_);
    hideEntity(genderTemplate_);
    // Both were looked up inside the gender template, so they are dropped together with it.
    female_ = nullptr;
    male_ = nullptr;
}

Value GuideCode::femaleSelected(Args) {
    genderSelected("female");
    return {};
}

Value GuideCode::maleSelected(Args) {
    genderSelected("male");
    return {};
}

void GuideCode::genderSelected(const std::string& gender) {
    // Both buttons are disarmed before anything else, so one pick counts even if the other button
    // is pressed during the fade.
    if (female_) female_->removeButtonClickEventListener(Value("femaleBtn"));
    if (male_) male_->removeButtonClickEventListener(Value("maleBtn"));
    playSound("outerGuideUIClick");
    stopSound("sparkleLoop");
    std::string ind = clickInd(defaultData_.numOfPicks[0]++);
    loginData_.gender = gender;
    auto& picked = gender == "female" ? female_ : male_;
    auto& other = gender == "female" ? male_ : female_;
    if (picked) picked->setState(Value("selected"));
    if (other) other->setState(Value("notSelected"));
    // Decides how many looks showRace offers. It is set again at each pick, since the player may
    // come back and choose the other gender.
    maxItem_ = defaultData_.skinTonesNum[gender];
    reportBi("selectGender", Table::record({{"gender", gender}, {"clickInd", ind}}));
    if (isTrue(launch_.isRaceAvailable)) {
        showTransition(&GuideCode::showRace, &GuideCode::hideGender);
    } else {
        loginData_.race = 1;
        showTransition(&GuideCode::showChosen, &GuideCode::hideGender);
    }
}

void GuideCode::showRace() {
    playSound("sparkleLoop", true);
    prepareState("Race");
    // Going back makes sense only if the gender step was shown; with a launch gender the race step
    // is the first one.
    setBackBtnVisibility(!hasGenderOnInit_);
    setBgVisibility(Value("standart"));
    raceTemplate_ = showEntity(tpl("AvatarSelectorTemplate"), loginData_.gender);
    showLady(Value("raceSelection"));
    // Up while the entry animation runs; onRaceAvatarsDisplayed takes it down.
    if (blocker_) blocker_->visible(Value(true));
    items_.clear();
    // Items are numbered from 1: a count of 3 looks up item_1 to item_3. One missing from the
    // scene is skipped, so items_ may have gaps, and its keys, not the order, give the race
    // number.
    for (int i = 1; i <= maxItem_; ++i) {
        auto item = scene_ ? scene_->get(Value("item_" + std::to_string(i))) : nullptr;
        if (!item) continue;
        items_[i] = item;
        item->addEventListener(Value("itemBtn"), Value(self<GuideCode>()),
                               Function::method<&GuideCode::raceSelected>("raceSelected"),
                               Value(std::string(kName) + "itemBtn" + std::to_string(i)));
    }
    if (raceTemplate_)
        raceTemplate_->addStateEndEventListener(
            Value(self<GuideCode>()), Function::method<&GuideCode::onRaceAvatarsDisplayed>("onRaceAvatarsDisplayed"));
}

Value GuideCode::onRaceAvatarsDisplayed(Args) {
    if (blocker_) blocker_->visible(Value(false));
    if (raceTemplate_) raceTemplate_->removeStateEndEventListener();
    reportBi("showCharacter", Table::record({{"clickInd", clickInd(defaultData_.numOfPicks[1])}}));
    logActivity("RACE_DISPLAYED");
    return {};
}

// Handles a click on any look. One pass over the items disarms each of them, marks the clicked one
// selected and the others not; the step goes on when the selected one's animation ends.
Value GuideCode::raceSelected(Args args) {
    playSound("outerGuideUIClick");
    setBackBtnVisibility(false);
    Value parentId = field(runtime::argAt(args, 0), "parentId");
    for (auto& [i, item] : items_) {
        if (!item) continue;
        item->removeButtonClickEventListener(Value("itemBtn"));
        // The button's parent names the look: a parentId of "item_2" matches key 2, so race
        // becomes 2. The same number later rebuilds the entity name and is sent to the server.
        if (parentId == Value("item_" + std::to_string(i))) {
            std::string ind = clickInd(defaultData_.numOfPicks[1]++);
            loginData_.race = i;
            setBgVisibility(Value("final"));
            if (ladyTemplate_) ladyTemplate_->setState(Value("exit"));
            item->setState(Value("selected"));
            item->addStateEndEventListener(
                Value(self<GuideCode>()),
                Function::method<&GuideCode::onSelectedAnimationEnded>("onSelectedAnimationEnded"));
            reportBi("selectCharacter", Table::record({{"avatar_skintone", std::to_string(i)}, {"clickInd", ind}}));
        } else {
            item->setState(Value("notSelected"));
        }
    }
    return {};
}

Value GuideCode::onSelectedAnimationEnded(Args args) {
    stopSound("sparkleLoop");
    if (!scene_) return {};
    // The event names the entity whose animation ended; its listener goes first, and the picked
    // item's is removed below as well, so the step cannot advance twice.
    Value notifier = field(runtime::argAt(args, 0), "dispatcherId");
    if (auto entity = notifier.isNil() ? nullptr : scene_->get(notifier)) entity->removeStateEndEventListener();
    auto picked = scene_->get(Value("item_" + std::to_string(loginData_.race)));
    if (!picked) return {};
    picked->removeStateEndEventListener();
    // No fade here: the race step is taken down and the chosen avatar shown in the same call, with
    // the lady still in her exit state.
    hideRace();
    showChosen();
    return {};
}

// Serves both the direct way on after a pick and, through prepareState, the way back. On the way
// back handleBackClick has already emptied items_, so the loop has nothing to do.
void GuideCode::hideRace() {
    stopSound("sparkleLoop");
    for (auto& [i, item] : items_)
        if (item) item->removeButtonClickEventListener(Value("itemBtn"));
    items_.clear();
    setBackBtnVisibility(false);
    // Left while its entry animation ran (the device back key), the blocker would stay over the next step.
    if (blocker_) blocker_->visible(Value(false));
    hideEntity(raceTemplate_);
}

void GuideCode::showChosen() {
    stopSound("sparkleLoop");
    prepareState("Chosen");
    // After a race pick the background is already in "final", and setting it again is avoided;
    // coming through a fade from another step, it still has to be set.
    if (bgEnt_ && bgEnt_->getState() != Value("final")) setBgVisibility(Value("final"));
    chosenTemplate_ = showEntity(tpl("ChosenAvatarTemplate"), loginData_.gender);
    // After a race pick the earlier lady is kept. A fade has removed her, so one is created
    // without a state of her own.
    if (!ladyTemplate_) showLady(Value());
    if (chosenTemplate_) {
        // Shows the picked look by the race number: race 2 gives the state "item_2".
        if (auto chosen = chosenTemplate_->get(Value("chosenAvatar")))
            chosen->setState(Value("item_" + std::to_string(loginData_.race)));
        if (auto avatar = chosenTemplate_->get(Value("avatar"))) avatar->setState(Value("naked"));
    }
    showDressAvatar();
}

void GuideCode::showDressAvatar() {
    hideTemplate_ = showEntity(tpl("HideAvatarAnimationTemplate"));
    if (ladyTemplate_ && placeHolder_) {
        // Above the dressing effect: taken out and put back on top, held meanwhile.
        ladyTemplate_->addRef();
        placeHolder_->removeChild(ladyTemplate_);
        placeHolder_->addChild(ladyTemplate_);
        ladyTemplate_->release();
    }
    listen("showDressed", Function::method<&GuideCode::switchToDressed>("switchToDressed"));
    if (hideTemplate_) {
        hideTemplate_->addStateEndEventListener(Value(self<GuideCode>()),
                                                Function::method<&GuideCode::onDressingDone>("onDressingDone"));
    } else {
        // Without the effect entity no end event would come, so the play button is shown at once.
        showFinalState();
    }
}

// Changes the clothes when the "showDressed" event arrives, which is separate from the end of the
// effect that leads to the play button.
Value GuideCode::switchToDressed(Args) {
    playSound("outerGuideTransformation");
    if (chosenTemplate_)
        if (auto avatar = chosenTemplate_->get(Value("avatar"))) avatar->setState(Value("dressed"));
    return {};
}

Value GuideCode::onDressingDone(Args) {
    // The entity is cleared below, so a repeated end event stops here and does not add a second
    // play button.
    if (!hideTemplate_) return {};
    hideTemplate_->removeStateEndEventListener();
    hideEntity(hideTemplate_);
    showFinalState();
    return {};
}

void GuideCode::showFinalState() {
    stopSound("sparkleLoop");
    // Counts how often the play button was shown, not picks: the first time reports "Select", and
    // a return to this state reports "Back".
    std::string ind = clickInd(defaultData_.numOfPicks[2]++);
    reportBi("showPlayButton", Table::record({{"clickInd", ind}}));
    playSound("outerGuideThoughtBubble");
    playTemplate_ = showEntity(tpl("PlayTemplate"), Value("animateIdleState"));
    onReadyToPlay();
}

void GuideCode::onReadyToPlay() {
    log("GuideCode:onReadyToPlay");
    playSound("sparkleLoop", true);
    // Hidden only when both the gender and the race step were left out, since then no avatar step
    // lies behind this one.
    setBackBtnVisibility(!(hasGenderOnInit_ && isFalse(launch_.isRaceAvailable)));
    if (playTemplate_)
        playTemplate_->addEventListener(Value("playBtn"), Value(self<GuideCode>()),
                                        Function::method<&GuideCode::onPlay>("onPlay"),
                                        Value(std::string(kName) + "playBtn"));
    logActivity("READY_TO_PLAY_DISPLAYED");
}

// Undo step for "Chosen", run at the cue point when the player goes back: the background returns
// from "final" to the state the selection steps use.
void GuideCode::hideChosen() {
    setBgVisibility(Value("standart"));
    hideEntity(playTemplate_);
    hideEntity(chosenTemplate_);
}

// ---- play, the user update and the end

Value GuideCode::onPlay(Args) {
    log("GuideCode:onPlay");
    // The play and back controls are disarmed first, so the update cannot be sent twice or a step
    // back begun while the guide is ending.
    if (playTemplate_) playTemplate_->removeButtonClickEventListener(Value("playBtn"));
    setBackBtnVisibility(false);
    stopSound("sparkleLoop");
    if (playTemplate_) playTemplate_->setState(Value("exit"));
    playSound("outerGuideStartPlayingClick");
    reportBi("clickPlayButton", Table::make());
    // A first login sends its choice at once. An edit must relaunch the app to take effect, so the
    // player is asked first, except where runningInWexo holds; there the guide just ends.
    if (!launch_.updateUser) {
        sendUpdateUser();
        return {};
    }
    if (runningInWexo()) {
        endGuide();
        return {};
    }
    reportBi("relaunch_dialog_view", Table::make());
    auto alerts = hostModule<host::Alerts>("GuideCode:onPlay");
    if (!alerts) {
        // No one could answer: the edit ends as if cancelled, rather than leave every control disarmed.
        endGuide();
        return {};
    }
    // Registered before the alert is shown, so the answer cannot come before there is a listener.
    // The button order, Relaunch then Cancel, gives the indexes 0 and 1 that onAlertDismissed
    // tests.
    listen("SCRIPT_ALERT_DISMISSED", Function::method<&GuideCode::onAlertDismissed>("onAlertDismissed"));
    alerts->showInteractiveAlert("", kRelaunchText, "Relaunch", "Cancel");
    return {};
}

Value GuideCode::onAlertDismissed(Args args) {
    unlisten("SCRIPT_ALERT_DISMISSED");
    Value index = field(runtime::argAt(args, 0), "buttonIndex");
    if (index == Value(0)) {
        reportBi("relaunch_dialog_click", Table::make());
        sendUpdateUser();
        return {};
    }
    // An unknown or missing index is logged and then treated like Cancel, so the guide still ends.
    if (index != Value(1)) logWarn("GuideCode:onAlertDismissed - no such button " + textOf(index) + "; cancelled");
    endGuide();
    return {};
}

void GuideCode::sendUpdateUser() {
    log("GuideCode:sendUpdateUser");
    if (runningInWexo()) {
        // No request is sent on this road. endGuide may already have destroyed the view when the
        // timer is set; the timer's answer needs no owner, so it still works.
        endGuide();
        if (auto timer = hostModule<host::Timer>("GuideCode:sendUpdateUser"))
            timer->createTimer(2, 1, Value(), answerWith("casinoPortalRemovedEvent", "GuideCode:portalRemoved"));
        dispatch("casinoPortalRemovedEvent");
        return;
    }
    auto http = hostModule<host::Http>("GuideCode:sendUpdateUser");
    if (!http) {
        // Empty arguments take the failed-update path of the response handler, so the guide ends
        // even without an HTTP module.
        gotUpdateUserResponse({});
        return;
    }
    std::string url = http->getUrlForSubDomain("login") + (launch_.updateUser ? "v2/user" : "v2/mobile/userupdate");
    auto fields = Table::make();
    if (!launch_.updateUser && launch_.loginType == Value("Anon")) {
        auto* state = runtime::ScriptState::current();
        // Both bounds are included, so the name always has three digits, from "Guest100" to
        // "Guest999"; without a script state it is "Guest100".
        int number = state ? std::uniform_int_distribution<int>(100, 999)(state->random()) : 100;
        std::string name = "Guest" + std::to_string(number);
        log("setting the new user name: " + name);
        if (auto config = hostModule<host::AppConfig>("GuideCode:sendUpdateUser"))
            config->setProperty("userFirstName", name);
        fields->set("name", name);
    }
    // Sent only when the player chose the gender in the guide; one that came with the launch is
    // left out.
    if (!hasGenderOnInit_) {
        fields->set("sex", loginData_.gender);
        fields->set("gender", loginData_.gender);
    }
    // Sent as text: race 2 goes out as "2".
    fields->set("skinTone", std::to_string(loginData_.race));
    http->sendRequestNew(url, Value(self<GuideCode>()),
                         Function::method<&GuideCode::gotUpdateUserResponse>("gotUpdateUserResponse"), Value("POST"),
                         Value(fields));
}

Value GuideCode::gotUpdateUserResponse(Args args) {
    Value success = field(runtime::argAt(args, 0), "success");
    log("got response for user update, success=" + textOf(success));
    // The answer may arrive after the view was destroyed; then nothing is reported and endGuide is
    // not called.
    if (isDestroyed) return {};
    // No answer at all counts as a failed update too.
    if (isFalse(success) || args.empty()) {
        if (auto analytics = hostModule<host::Analytics>("GuideCode:gotUpdateUserResponse"))
            analytics->reportError("DefaultAvatarDueToConnectivity");
    }
    // Follows a failed update as well: failure is reported above, but it neither stops the
    // relaunch of an edit nor keeps the guide open.
    if (launch_.updateUser)
        if (auto utils = hostModule<host::ScriptUtils>("GuideCode:gotUpdateUserResponse")) utils->appResetAndLogin();
    log("[DEBUG] finished");
    endGuide();
    return {};
}

void GuideCode::endGuide() {
    // Several roads lead here, among them the back button, the alert, the server's answer and the
    // skip. The first one wins, and later calls do nothing.
    if (ended_ || isDestroyed) return;
    ended_ = true;
    log("GuideCode:endGuide");
    // Takes back what an edit changed when it started: the active flag, the fullscreen touch and
    // the scene input. A first login only has its music stopped.
    if (launch_.updateUser) {
        if (auto config = hostModule<host::AppConfig>("GuideCode:endGuide"))
            config->setProperty("isGuideActive", false);
        dispatch("ENABLE_FULLSCREEN_TOUCH", Value(Table::record({{"enabled", "true"}})), Value(kFullscreenListener));
        if (auto input = hostModule<host::InputHandler>("GuideCode:endGuide")) input->enableSceneInput();
        // A machine that loaded over the edit left the back-key handling disabled.
        auto slots = hostModule<host::SlotsGame>();
        if (slots && slots->getCurrent())
            if (auto backStates = hostModule<host::BackStateHandler>("GuideCode:endGuide")) backStates->enable();
    } else if (scene_) {
        scene_->stopBGMusic();
    }
    dispatch("startGuideViewEvent");
    if (ladyTemplate_) hideEntity(ladyTemplate_);
    // On a first login the view destroys itself. An edit is ended from outside instead: through an
    // event where runningInWexo holds, otherwise by asking the host to destroy the package.
    if (!launch_.updateUser) {
        destroy();
        return;
    }
    if (runningInWexo()) {
        dispatch("destroyForWexo");
    } else {
        destroyPackage();
    }
}

// Reached from loadScene before a scene exists, so the start event is sent and the package ended
// without any cleanup of steps.
void GuideCode::onPortalFailed() {
    log("onPortalFailed");
    dispatch("startGuideViewEvent");
    destroyPackage();
}

void GuideCode::destroyPackage() {
    // The host finds the package by this key. If it is not a string there is nothing to pass on,
    // and the failure is only logged.
    Value key = Stage::field("assetKey");
    if (!key.isString()) {
        logError("GuideCode - the package has no assetKey; the host cannot end it");
        return;
    }
    if (auto smartAsset = hostModule<host::SmartAsset>("GuideCode:destroyPackage")) smartAsset->destroy(key.asString());
}

void GuideCode::destroy() {
    log("GuideCode:destroy");
    // Set before the cleanup, so a scene load or server answer that comes in later sees it and
    // returns.
    isDestroyed = true;
    for (const char* eventId : {"showLoginEvent", "SMART_LOBBY_PORTAL_SHOWN_EVENT", "lobbyEnterCasinoClicked",
                                "showDressed", "transitionCuePoint", "backBtn"})
        unlisten(eventId);
    // The show handler of a transition has its own listener id, so the loop above does not reach
    // it.
    unlisten("transitionCuePoint", std::string(kName) + "2");
    if (auto context = this->context()) context->removeUpdateable(self<GuideCode>());
    if (scene_) {
        log("GuideCode:destroy - remove from manager!");
        // Taken out of the manager while the view still holds the scene; the reference is given up
        // after that.
        if (auto scenes = hostModule<host::GameScene>("GuideCode:destroy")) scenes->removeFromManager(scene_);
        // The load's own reference: the scene goes with the view, also when it is still loading.
        scene_->release();
        scene_ = nullptr;
    }
}

}  // namespace orvo
