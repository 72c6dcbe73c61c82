/*
 * Runs a venue's games menu from the request to open it until its scene is released. loadScene
 * starts an asynchronous load, onSceneLoaded puts the scene up, and the end of the enter animation
 * makes the buttons live through initMenu. Closing or picking a machine plays the close animation,
 * and afterAllClosed then releases the scene and announces the end. phase_ decides which requests
 * still count, while two sets of event listeners are swapped between the closed and the opened
 * menu. games_ is filled once in init and read at every opening.
 */
#include "features/GamesMenu/GamesMenuCode.h"

#include <cmath>

#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/BackStateHandler.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/modules/GamesMenu.h"
#include "host/modules/InputHandler.h"
#include "host/modules/ServerTimeManager.h"
#include "host/modules/UserActivityLogger.h"
#include "runtime/Class.h"
#include "runtime/Function.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Args;
using runtime::Function;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

using runtime::field;

namespace {

constexpr const char* kBackState = "GAMES_MENU";
constexpr const char* kBackOwner = "lobby";
constexpr const char* kCloseEvent = "CLOSE_GAMES_MENU_EVENT";
constexpr const char* kCueXButton = "CUE_GAMES_MENU_SHOW_XBUTTON";
constexpr const char* kCueGamesButton = "CUE_GAMES_MENU_SHOW_GAMESBUTTON";
// The first event asks for the menu and goes to onGameMenuShow; those after it go to onBackToEnv.
// setOnClosedListeners relies on this order.
constexpr const char* kClosedEvents[] = {"gameMenuShowEvent", "EVENT_GAME_CLOSED", "pickASeatCancelledEvent",
                                         "pickASeatFailedEvent", "ON_VENUE_READY_TO_BE_SHOWN"};
// Indexed by the number given to updateMenuState: 1 enters, 2 idles, 3 closes.
constexpr const char* kMenuStates[] = {"", "enterState", "animateIdleState", "closeState"};

// The default data: which button states take clicks, and which show the opening level.
bool isEnabled(const std::string& state) { return state == "availableState" || state == "newState"; }
bool showsLevel(const std::string& state) { return state == "lockState"; }

std::string textOf(const Value& v) { return v.isNil() ? std::string() : runtime::toText(v); }

// Gives an empty table when the event carries none, so callers can read and set keys without a
// test of their own.
TableRef recordOf(Args args) {
    const Value& record = runtime::argAt(args, 0);
    return record.isTable() ? record.asTable() : Table::make();
}

}  // namespace

// The casino names must be read before parseCasinoData, which runs last and asks the host for the
// machines of currentCasino_. Without the GamesMenu module it gets null and games_ stays as it
// was.
void GamesMenuCode::init(const TableRef& initParams) {
    runtime::Object::init(initParams);
    assetUrl_ = textOf(field(initParams, "assetUrl"));
    assetVer_ = field(initParams, "assetVer");
    Value params = field(initParams, "params");
    currentCasino_ = textOf(field(params, "currentCasino"));
    casinoDisplayName_ = textOf(field(params, "casinoDisplayName"));
    currentMachine_ = textOf(field(params, "currentMachine"));
    if (auto backStates = hostModule<host::BackStateHandler>("GamesMenuCode.init"))
        backEvent_ = backStates->getEventNameForState(kBackState);

    listen("ENTERING_CASINO_EXP_ENDED",
           Function::method<&GamesMenuCode::onEnteringCasinoExpEnded>("onEnteringCasinoExpEnded"));
    listen("USER_ENTERED_CASINO_WITHOUT_EXP",
           Function::method<&GamesMenuCode::onUserEnteredCasino>("onUserEnteredCasino"));
    setOnClosedListeners();
    auto menu = hostModule<host::GamesMenu>("GamesMenuCode.init");
    parseCasinoData(menu ? menu->getDataForCasinoName(currentCasino_) : nullptr);
}

// ---- registrations

void GamesMenuCode::listen(const std::string& eventId, const runtime::FunctionRef& callback) {
    if (auto events = hostModule<host::Events>("GamesMenuCode.listen", eventId))
        events->listenTo(eventId, Value(self<GamesMenuCode>()), callback, Value(kListenerId));
}

// Every registration of this class is made under kListenerId, so an event id is enough to find the
// one to remove.
void GamesMenuCode::unlisten(const std::string& eventId) {
    if (eventId.empty()) return;
    if (auto events = hostModule<host::Events>()) events->removeEventListener(eventId, Value(kListenerId));
}

void GamesMenuCode::dispatch(const std::string& eventId, const Value& payload) {
    if (auto events = hostModule<host::Events>("GamesMenuCode.dispatch", eventId)) events->dispatch(eventId, payload);
}

// Entered at init and at the end of each closing: the close request is dropped and the requests
// that can open the menu are heard again.
void GamesMenuCode::setOnClosedListeners() {
    unlisten(kCloseEvent);
    listen(kClosedEvents[0], Function::method<&GamesMenuCode::onGameMenuShow>("onGameMenuShow"));
    for (size_t i = 1; i < std::size(kClosedEvents); ++i)
        listen(kClosedEvents[i], Function::method<&GamesMenuCode::onBackToEnv>("onBackToEnv"));
}

// The counterpart of setOnClosedListeners. While the menu is up the opening events are not heard,
// only the close request.
void GamesMenuCode::setOnOpenedListeners() {
    for (const char* eventId : kClosedEvents) unlisten(eventId);
    listen(kCloseEvent, Function::method<&GamesMenuCode::onCloseEvent>("onCloseEvent"));
}

// ---- game entries

void GamesMenuCode::parseCasinoData(const TableRef& records) {
    if (!records) return;
    for (size_t i = 1; i <= records->length(); ++i) {
        Value record = records->get(i);
        Value sceneName = field(record, "sceneName");
        if (!sceneName.isString() && !sceneName.isNumber()) {
            logError("GamesMenuCode - a machine of " + currentCasino_ + " has no sceneName; it is left out");
            continue;
        }
        auto entry = Table::make();
        entry->set("gameId", sceneName);
        Value brand = field(record, "brandName");
        entry->set("gameBrand", brand.isNil() ? field(record, "uiname") : brand);
        // A machine that is not enabled gets no openAtLvl, and stateByLevel turns that missing
        // level into comingSoonState. Its "new" mark is left out too, or initMenu would make the
        // button clickable.
        if (field(record, "enabled").truthy()) {
            if (field(record, "new").truthy()) entry->set("new", 1);
            Value minLevel = field(record, "minLevel");
            auto level = runtime::toNumber(minLevel);
            // A missing minLevel means level 1 without a warning; only a value that is present but
            // no number is logged before it also becomes 1.
            if (!minLevel.isNil() && !level)
                logWarn("GamesMenuCode - machine " + textOf(sceneName) + " opens at no level; it opens at 1", minLevel);
            entry->set("openAtLvl", level.value_or(1));
        }
        games_["btn_" + textOf(sceneName)] = entry;
    }
}

std::string GamesMenuCode::stateByLevel(const Value& level) const {
    if (!level.isNumber()) return "comingSoonState";
    double l = level.asNumber();
    // Either level is enough: a machine opening at 10 is available to a player at 7 with a friend
    // at 12, and locked when the friend is at 9. Reaching the level exactly counts.
    if (playerLevel_ < l && friendLevel_ < l) return "lockState";
    return "availableState";
}

std::shared_ptr<host::Entity> GamesMenuCode::closeButton() const {
    return template_ ? template_->get(Value("xBtn")) : nullptr;
}

// ---- opening

void GamesMenuCode::loadScene(const TableRef& record) {
    // Touches are blocked before the load starts and come back in afterAllClosed, so each way an
    // opening can fail has to end there.
    if (auto input = hostModule<host::InputHandler>("GamesMenuCode.loadScene")) input->disableSceneInput();
    auto config = hostModule<host::AppConfig>("GamesMenuCode.loadScene");
    // Read once per opening and kept in a field, since initMenu, the pick and the reports all
    // depend on it later.
    isGuideMode_ = config && config->getBoolean("isGuideActive");
    isAutoOpen_ = field(record, "isAutoOpen").truthy();
    auto clock = hostModule<host::ServerTimeManager>("GamesMenuCode.loadScene");
    // Identifies this opening in its reports: the server time divided by 1000 and rounded down, so
    // 12345678 gives 12345. Without the clock it is 0.
    flowId_ = clock ? std::floor(clock->getServerTime() / 1000) : 0;
    isGameSelected_ = false;
    scene_ = nullptr;
    phase_ = Phase::Loading;
    // Lets afterAllClosed run once more for this opening.
    closedAnnounced_ = false;
    setOnOpenedListeners();
    if (auto backStates = hostModule<host::BackStateHandler>("GamesMenuCode.loadScene"))
        backStates->insertBackState(kBackState, kBackOwner);
    auto scenes = hostModule<host::GameScene>("GamesMenuCode.loadScene");
    std::string file = casinoDisplayName_ + "GamesMenu.scene";
    // The unfinished scene is held in loadingScene_ and moves to scene_ only after a successful
    // load, so a set scene_ means that loading is over. A display name "Rio" asks for
    // "RioGamesMenu.scene".
    loadingScene_ = scenes
                        ? scenes->createFromFileAsync(Value(file), Value(assetUrl_), Value(self<GamesMenuCode>()),
                                                      Function::method<&GamesMenuCode::onSceneLoaded>("onSceneLoaded"),
                                                      Value("GamesMenuCodeSceneLoader"), Value(false), Value(false),
                                                      Value(kListenerId), Value("0_0"))
                        : nullptr;
    // No load under way means no callback: the opening fails now rather than keep the touches blocked.
    if (!loadingScene_) onSceneLoadFailed(nullptr);
}

Value GamesMenuCode::onSceneLoaded(Args args) {
    // The callback takes the scene from the field, not from its arguments. The field is emptied at
    // once, so a repeated callback finds no scene and returns.
    auto scene = std::move(loadingScene_);
    loadingScene_ = nullptr;
    if (destroyed_) {
        // The menu is gone: the scene it asked for is nobody's.
        if (scene) scene->release();
        return {};
    }
    if (!scene || phase_ != Phase::Loading) {
        if (scene) scene->release();
        return {};
    }
    // Only the boolean true counts as success; a missing key or any other value takes the failure
    // path.
    if (field(recordOf(args), "success") != Value(true)) {
        onSceneLoadFailed(scene);
        return {};
    }
    listen(backEvent_, Function::method<&GamesMenuCode::onBackClicked>("onBackClicked"));
    scene_ = scene;
    auto config = hostModule<host::AppConfig>("GamesMenuCode.onSceneLoaded");
    if (config) config->setProperty("gamesMenuShown", true);
    dispatch("hideGamesButton");
    dispatch("casinoPortalDisplayedMessage", Value(Table::record({{"asMilestoneBar", true}})));
    if (auto scenes = hostModule<host::GameScene>("GamesMenuCode.onSceneLoaded"))
        scenes->addToManager(scene_, Value("kScenePopupLayer"));
    // Stays set while the menu is up and after a pick, and closeGamesMenu clears it. backToEnv
    // reads it to decide whether the menu opens by itself.
    if (auto menu = hostModule<host::GamesMenu>("GamesMenuCode.onSceneLoaded")) menu->setAutoShowMilestone(true);

    template_ = scene_->createEntity(Value(std::string(kListenerId) + "Template"));
    if (template_) {
        template_->anchorTemplateChildren();
        // Hidden until the scene's cue arrives in onCueShowXButton.
        if (auto x = closeButton()) x->visible(Value(false));
        menuEntity_ = template_->get(Value("gamesMenu"));
    }
    if (!template_ || !menuEntity_) {
        logError("GamesMenuCode - the scene " + casinoDisplayName_ + "GamesMenu.scene has no " +
                 std::string(kListenerId) + "Template with a gamesMenu entity");
        // Passes null because scene_ already holds the scene and afterAllClosed releases it;
        // passing it here as well would release it twice.
        onSceneLoadFailed(nullptr);
        return {};
    }
    // Must be set before the report, which sends it as onTrigger.
    trigger_ = isAutoOpen_ ? "auto" : "manual";
    report("showGamesMenu");
    phase_ = Phase::Open;
    // reset goes first because it reads the player's and the friend's level, from which
    // initAllButtons works out each machine's state.
    reset();
    initAllButtons();
    return {};
}

// Takes a scene only when it has not become scene_ yet. In both cases the milestone flag and the
// back state are cleared first, and afterAllClosed then restores the listeners and the touches.
void GamesMenuCode::onSceneLoadFailed(const std::shared_ptr<host::Scene>& scene) {
    if (scene) scene->release();
    if (auto analytics = hostModule<host::Analytics>("GamesMenuCode.onSceneLoadFailed")) {
        auto params = playerParams();
        params->set("assetVer", assetVer_);
        analytics->reportAnalytics("error", "error", "gamesMenuLoadFailed", params);
    }
    if (scene_) {
        // Up, but unusable: nothing plays, so the closing is the forced one without its animation.
        if (auto menu = hostModule<host::GamesMenu>()) menu->setAutoShowMilestone(false);
        dropBackState();
    } else {
        // With no scene_ the forced close clears the flag and the back state, then returns before
        // any animation.
        closeGamesMenu(true);
    }
    afterAllClosed();
}

void GamesMenuCode::reset() {
    showGamesButtonOnExit_ = false;
    auto analytics = hostModule<host::Analytics>();
    playerLevel_ = analytics ? analytics->getCasinoLevel() : 0;
    // No joined friend is level 0: nothing opens on a friend's level then.
    auto config = hostModule<host::AppConfig>();
    friendLevel_ = config ? config->getNumber("joinFriendLevel").value_or(0) : 0;
    scene_->playSound(Value("gamecards_appear"));
    listen(kCueXButton, Function::method<&GamesMenuCode::onCueShowXButton>("onCueShowXButton"));
    updateMenuState(1);
}

// Prepares the buttons for the enter animation: the level state goes on the indicator inside each
// button, while the button itself plays animationButtonState. No click listener is added until
// initMenu.
void GamesMenuCode::initAllButtons() {
    for (const auto& [id, entry] : games_) {
        auto button = scene_->get(Value(id));
        if (!button) {
            log("GamesMenuCode - no button " + id + " in the scene; the machine is left out");
            continue;
        }
        button->setState(Value("animationButtonState"));
        auto indicator = button->get(Value("indicatorEntity"));
        if (!indicator) continue;
        Value level = entry->get("openAtLvl");
        std::string state = stateByLevel(level);
        indicator->setState(Value(state));
        if (!showsLevel(state)) continue;
        if (auto text = indicator->get(Value("text"))) text->setNumberWithParams(level, Value(true));
    }
}

// Needs menuEntity_ and an n of 1, 2 or 3. menuState_ remembers which animation is playing, so the
// shared end handler can tell them apart.
void GamesMenuCode::updateMenuState(int n) {
    menuEntity_->setState(Value(kMenuStates[n]));
    menuState_ = n;
    menuEntity_->addStateEndEventListener(Value(self<GamesMenuCode>()),
                                          Function::method<&GamesMenuCode::onMenuAnimEnded>("onMenuAnimEnded"));
}

// The end listener serves one animation only; updateMenuState adds a new one for each state. The
// entity is found by the dispatcherId in the event's record.
void GamesMenuCode::removeStateEndListener(const Value& record) {
    if (!scene_) return;
    if (auto entity = scene_->get(field(record, "dispatcherId"))) entity->removeStateEndEventListener();
}

Value GamesMenuCode::onMenuAnimEnded(Args args) {
    if (!scene_) return {};
    removeStateEndListener(runtime::argAt(args, 0));
    // The end of the enter animation makes the menu live and the end of the close animation
    // finishes it. The end of the idle state, 2, needs no action.
    if (menuState_ == 1) {
        initMenu();
    } else if (menuState_ == 3) {
        afterAllClosed();
    }
    return {};
}

void GamesMenuCode::initMenu() {
    updateMenuState(2);
    Value owner(self<GamesMenuCode>());
    auto onGame = Function::method<&GamesMenuCode::onGameButton>("onGameButton");
    for (const auto& [id, entry] : games_) {
        auto button = scene_->get(Value(id));
        if (!button) continue;
        Value level = entry->get("openAtLvl");
        // The new mark goes before the level: a new machine opening at 50 shows newState and takes
        // clicks from a player at level 3.
        std::string state = entry->get("new").truthy() ? "newState" : stateByLevel(level);
        button->setState(Value(state));
        // In guide mode only the current machine's button reacts, and the X button gets no
        // listener either, which leads the player to that one machine.
        if (isEnabled(state) && (!isGuideMode_ || id == "btn_" + currentMachine_))
            button->addEventListener(Value("gameButton"), owner, onGame);
        if (!showsLevel(state)) continue;
        if (auto text = button->get(Value("text"))) text->setNumberWithParams(level, Value(true));
    }
    if (!isGuideMode_)
        template_->addEventListener(Value("xBtn"), owner,
                                    Function::method<&GamesMenuCode::onCloseBtnClick>("onCloseBtnClick"));
    sendGamePosition();
    logActivity("GAMES_MENU_DISPLAYED");
}

void GamesMenuCode::sendGamePosition() {
    auto button = scene_->get(Value("btn_" + currentMachine_));
    if (!button) {
        isGuideMode_ = false;
        return;
    }
    // Tells listeners where the current machine's button stands, with the scene and entity ids to
    // find it by.
    dispatch("gamesMenuDataEvent", Value(Table::record({{"position", Value(button->getAbsolutePosition())},
                                                        {"sceneId", scene_->id()},
                                                        {"entityId", button->id()}})));
}

Value GamesMenuCode::onCueShowXButton(Args) {
    unlisten(kCueXButton);
    if (auto x = closeButton()) x->visible(Value(true));
    return {};
}

// ---- picking a machine

Value GamesMenuCode::onGameButton(Args args) {
    if (phase_ != Phase::Open || !scene_) return {};
    // From here on a close request or a second pick has nothing left to do.
    phase_ = Phase::Leaving;
    // The click comes from a part inside the machine's button, so the parent's id is the one to
    // compare with the keys of games_.
    Value clicked = field(recordOf(args), "parentId");
    for (const auto& [id, entry] : games_) {
        // Tested on each pass: if a handler of pickASeatEvent destroys the menu during the
        // dispatch, scene_ is null and the remaining buttons are skipped.
        auto button = scene_ ? scene_->get(Value(id)) : nullptr;
        if (!button) continue;
        bool isClicked = Value(id) == clicked;
        // Only a button with an upEntity can be picked; the others just change state.
        if (button->get(Value("upEntity"))) {
            button->removeButtonClickEventListener(Value("gameButton"));
            if (isClicked) {
                isGameSelected_ = true;
                scene_->playSound(Value("game_select"));
                entry->set("clickFrom", "games");
                entry->set("enableSelectionOnly", isGuideMode_);
                // Sends a copy, so keys that a receiver sets on it do not end up in games_, which
                // serves later openings too.
                dispatch("pickASeatEvent", Value(entry->copy()));
                report("chooseSlot", entry->get("gameBrand"));
            }
        }
        button->setState(Value(isClicked ? "entranceState" : "exitState"));
    }
    if (!scene_ || !menuEntity_) return {};
    menuEntity_->setState(Value(kMenuStates[3]));
    // Uses its own end handler because menuState_ is still 2 here, a state for which
    // onMenuAnimEnded does nothing.
    menuEntity_->addStateEndEventListener(
        Value(self<GamesMenuCode>()),
        Function::method<&GamesMenuCode::onUpEntAnimEndedForEnter>("onUpEntAnimEndedForEnter"));
    prepareToClose();
    // The back key would start a closing under the leaving animation; the back state stays inserted.
    unlisten(backEvent_);
    return {};
}

Value GamesMenuCode::onUpEntAnimEndedForEnter(Args args) {
    removeStateEndListener(runtime::argAt(args, 0));
    afterAllClosed();
    return {};
}

void GamesMenuCode::prepareToClose() {
    if (auto x = closeButton()) x->visible(Value(false));
    if (template_) template_->removeButtonClickEventListener(Value("xBtn"));
}

// ---- closing

void GamesMenuCode::removeButtonListeners() {
    for (const auto& [id, entry] : games_)
        if (auto button = scene_->get(Value(id))) button->removeButtonClickEventListener(Value("gameButton"));
}

void GamesMenuCode::dropBackState() {
    unlisten(backEvent_);
    if (auto backStates = hostModule<host::BackStateHandler>()) backStates->removeBackState(kBackState);
}

void GamesMenuCode::closeGamesMenu(bool force) {
    // force matters only without a scene: it lets a failed load clear the milestone flag and the
    // back state. With a scene up, both kinds of closing play the animation.
    if (!scene_ && !force) return;
    // A closing under way, or the leaving for a machine, already ends in the end of closing.
    if (phase_ == Phase::Closed || phase_ == Phase::Closing || phase_ == Phase::Leaving) return;
    if (auto menu = hostModule<host::GamesMenu>("GamesMenuCode.closeGamesMenu")) menu->setAutoShowMilestone(false);
    dropBackState();
    showGamesButtonOnExit_ = true;
    if (!scene_) return;
    phase_ = Phase::Closing;
    // Sent before trigger_ is cleared, so the closing report still carries how the menu was
    // opened.
    report("closeGamesMenu");
    trigger_ = Value();
    removeButtonListeners();
    scene_->playSound(Value("back_button"));
    // Registered before the close animation starts, as the cue is expected while it plays.
    listen(kCueGamesButton, Function::method<&GamesMenuCode::onCueShowGamesButton>("onCueShowGamesButton"));
    updateMenuState(3);
    prepareToClose();
}

Value GamesMenuCode::onCloseBtnClick(Args) {
    closeGamesMenu(false);
    return {};
}

Value GamesMenuCode::onBackClicked(Args) {
    closeGamesMenu(false);
    return {};
}

Value GamesMenuCode::onCloseEvent(Args) {
    closeGamesMenu(true);
    return {};
}

Value GamesMenuCode::onCueShowGamesButton(Args) {
    unlisten(kCueGamesButton);
    // Set by closeGamesMenu and cleared by reset and destroy, so the games button returns after a
    // closing but not when the menu is destroyed.
    if (showGamesButtonOnExit_) dispatch("showGamesButton");
    return {};
}

void GamesMenuCode::afterAllClosed(bool always) {
    // Each opening announces its end once; destruction announces it whatever the state.
    if (closedAnnounced_ && !always) return;
    // Set before the dispatches below, so a nested call made by one of their handlers returns at
    // the top.
    closedAnnounced_ = true;
    phase_ = Phase::Closed;
    unlisten(backEvent_);
    if (scene_) {
        if (auto scenes = hostModule<host::GameScene>("GamesMenuCode.afterAllClosed"))
            scenes->removeFromManager(scene_);
        // The menu made the scene: its reference goes with the closing, or every opening would leave one.
        scene_->release();
        scene_ = nullptr;
        // Both entities belong to the released scene, and closeButton and prepareToClose test
        // template_ before use.
        template_ = nullptr;
        menuEntity_ = nullptr;
    }
    if (auto config = hostModule<host::AppConfig>("GamesMenuCode.afterAllClosed"))
        config->setProperty("gamesMenuShown", false);
    setOnClosedListeners();
    dispatch("gamesMenuClosedEvent", Value(Table::record({{"isGameSelected", isGameSelected_}})));
    dispatch("casinoPortalClosedEvent", Value(Table::record({{"asMilestoneBar", true}})));
    // After a pick the touches stay blocked for the machine that opens.
    if (!isGameSelected_)
        if (auto input = hostModule<host::InputHandler>("GamesMenuCode.afterAllClosed")) input->enableSceneInput();
    logActivity("GAMES_MENU_HIDDEN");
}

// ---- the venue floor

void GamesMenuCode::backToEnv(const TableRef& record) {
    // Events about the venue floor are ignored until one of the two entry events has set this
    // flag.
    if (!enterCasinoEnded_) return;
    // A record that names a game, or one that left a game to switch to another, is no return to
    // the floor.
    if (record->get("gameId").truthy()) return;
    if (record->get("leftGameToSwitchGame") == Value(true)) return;
    auto config = hostModule<host::AppConfig>("GamesMenuCode.onBackToEnv");
    if (!config || config->getBoolean("isGuideActive")) return;
    auto menu = hostModule<host::GamesMenu>("GamesMenuCode.onBackToEnv");
    // Still true after a pick, so coming back from a machine opens the menu again; after an
    // ordinary closing it is false and only the games button appears.
    if (menu && menu->getAutoShowMilestone()) {
        // loadScene reads this key from the same record, and onSceneLoaded then reports the
        // trigger as "auto".
        record->set("isAutoOpen", true);
        // An opening under way (its scene still loading) is not started twice.
        if (!scene_ && phase_ == Phase::Closed) loadScene(record);
        return;
    }
    if (auto input = hostModule<host::InputHandler>("GamesMenuCode.onBackToEnv")) input->enableSceneInput();
    dispatch("showGamesButton");
}

Value GamesMenuCode::onBackToEnv(Args args) {
    backToEnv(recordOf(args));
    return {};
}

Value GamesMenuCode::onGameMenuShow(Args args) {
    // Any other phase means an opening or closing is under way, and the request is dropped.
    if (phase_ == Phase::Closed) loadScene(recordOf(args));
    return {};
}

Value GamesMenuCode::onEnteringCasinoExpEnded(Args args) {
    unlisten("USER_ENTERED_CASINO_WITHOUT_EXP");
    enterCasinoEnded_ = true;
    // The end of the entrance counts as a return to the floor, so the menu may open at once;
    // onUserEnteredCasino only sets the flag.
    backToEnv(recordOf(args));
    return {};
}

Value GamesMenuCode::onUserEnteredCasino(Args) {
    unlisten("USER_ENTERED_CASINO_WITHOUT_EXP");
    enterCasinoEnded_ = true;
    return {};
}

// ---- destruction

void GamesMenuCode::destroy() {
    if (destroyed_) return;
    showGamesButtonOnExit_ = false;
    // Runs while destroyed_ is still false and registers the closed listeners again, so the
    // removal of all listeners has to come after it. A scene still loading is released later by
    // onSceneLoaded, which sees destroyed_.
    afterAllClosed(true);
    destroyed_ = true;
    if (auto events = hostModule<host::Events>()) events->removeAllEventListeners(Value(kListenerId));
}

// ---- reports

TableRef GamesMenuCode::playerParams() const {
    // Without Analytics the numbers are sent as 0, so the record always has the same keys.
    auto analytics = hostModule<host::Analytics>();
    return Table::record({{"xp", analytics ? analytics->getXP() : 0},
                          {"balance", analytics ? analytics->getBalance() : 0},
                          {"casinoLevel", analytics ? analytics->getCasinoLevel() : 0},
                          {"vName", currentCasino_}});
}

void GamesMenuCode::report(const std::string& action, const Value& gameBrand) {
    auto analytics = hostModule<host::Analytics>("GamesMenuCode.report", action);
    if (!analytics) return;
    auto params = playerParams();
    params->set("clickFrom", "games");
    params->set("onTrigger", trigger_);
    params->set("flowId", flowId_);
    params->set("assetVer", assetVer_);
    if (!gameBrand.isNil()) params->set("gameBrand", gameBrand);
    // A closing is reported as "exist" even in guide mode; every other action is "guide" while the
    // mode is on.
    std::string context = action != "closeGamesMenu" && isGuideMode_ ? "guide" : "exist";
    analytics->reportAnalytics("navigate", context, action, params);
}

void GamesMenuCode::logActivity(const std::string& name) {
    // An optional module: a host without it gets no activities.
    if (auto logger = hostModule<host::UserActivityLogger>()) logger->logUserActivity(name);
}

// Binds the host modules the class uses and returns the class without defining a global.
Value loadGamesMenuCode(runtime::ScriptState& state, const std::string&) {
    state.bind<host::GamesMenu>();
    state.bind<host::Events>();
    state.bind<host::AppConfig>();
    state.bind<host::InputHandler>();
    state.bind<host::Analytics>();
    state.bind<host::ServerTimeManager>();
    state.bind<host::UserActivityLogger>();
    state.bind<host::BackStateHandler>();
    state.bind<host::GameScene>();
    return Value(runtime::Class::of<GamesMenuCode>("GamesMenuCode"));
}

}  // namespace orvo
