/*
 * Leads the player from the lobby to a first spin, with a lady, a highlight and stars pointing at
 * the control to press. Host events drive it: the one-shot handlers drop their own registration,
 * check step_ and then open the next step, so an event that comes late changes nothing. Welcome
 * needs both a loaded scene and a finished login, in either order. The usual path is Welcome,
 * Ready, GamesMenu, PickMachine, Seated, Spin and Ended, but an opened machine can jump from an
 * earlier step straight to Spin. The end gives the game frame back and has the package destroyed.
 */
#include "features/Guide/GuideView.h"

#include <cmath>

#include "clientUtils/UxUtils.h"
#include "features/Guide/GuideCode.h"
#include "features/orvo/orvo/Stage.h"
#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/Events.h"
#include "host/modules/GameFrame.h"
#include "host/modules/GameScene.h"
#include "host/modules/GamesMenu.h"
#include "host/modules/GrantCollector.h"
#include "host/modules/InputHandler.h"
#include "host/modules/MediaBuyers.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/PortalManager.h"
#include "host/modules/Screen.h"
#include "host/modules/SmartAsset.h"
#include "host/modules/UserActivityLogger.h"
#include "host/modules/VindelEngine.h"
#include "libs/mvc/base/Context.h"
#include "runtime/Class.h"
#include "runtime/Function.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Args;
using runtime::field;
using runtime::Function;
using runtime::Table;

namespace {

constexpr const char* kLayer = "kGuideLayer";
constexpr const char* kStarTemplate = "StarTemplate";
constexpr const char* kSparkle = "sparkleLoop";
constexpr const char* kNextButton = "nextButton";
// The guide scene carries its templates for this form factor; a host without PlatformAppData gets it.
constexpr const char* kDefaultFormFactor = "960_640";

// An event without a table payload gives an empty record, so the handlers can read fields without
// testing the payload first.
Value recordOf(Args args) {
    const Value& record = runtime::argAt(args, 0);
    return record.isTable() ? record : Value(Table::make());
}

// Empty when the field gives no number. Callers test the optional itself, so a coordinate of 0
// still counts as present.
std::optional<double> numberOf(const Value& record, const char* key) {
    return runtime::toNumber(field(record, Value(key)));
}

// Nil becomes an empty string, which lets enterVenue treat a missing machine and an empty name
// alike.
std::string textOf(const Value& v) { return v.isNil() ? std::string() : runtime::toText(v); }

template <auto Method>
runtime::FunctionRef handler(const char* name) {
    return Function::method<Method>(name);
}

}  // namespace

void GuideView::init(const TableRef& params) {
    GuidePackageView::init(params);
    myName = kName;
    listenerId = kName;
    sceneFile = "Guide.scene";
    sceneLoaded = false;
    loginFinished = false;
    auto platform = hostModule<host::PlatformAppData>("GuideView.init");
    // Needed before any scene work: both the target resolution and the lady's template name are
    // built from it.
    formFactor = platform ? platform->getGraphicFormFactor(Value(false)) : kDefaultFormFactor;
    // The host's portal may have set it already.
    if (auto config = hostModule<host::AppConfig>("GuideView.init")) config->setValue("isGuideActive", true);
    // Nothing is loaded until this event arrives; init only arms the listeners.
    listen("startGuideViewEvent", handler<&GuideView::loadScene>("loadScene"));
    listen("casinoPortalRemovedEvent", handler<&GuideView::onPortalRemoved>("onPortalRemoved"));
    // A portal that failed to load takes the same path as one that was removed, so the guide goes
    // on in both cases.
    listen("casinoPortalLoadFailedEvent", handler<&GuideView::onPortalRemoved>("onPortalRemoved"));
}

// ---- host bus

void GuideView::listen(const std::string& eventId, const runtime::FunctionRef& callback) {
    // Every bus registration goes under the one listenerId, which is what lets destroy drop them
    // all in a single call.
    if (auto events = hostModule<host::Events>("GuideView.listen", eventId))
        events->listenTo(eventId, Value(self<GuideView>()), callback, Value(listenerId));
}

void GuideView::unlisten(const std::string& eventId) {
    if (auto events = hostModule<host::Events>()) events->removeEventListener(eventId, Value(listenerId));
}

void GuideView::dispatch(const std::string& eventId, const Value& payload) {
    if (auto events = hostModule<host::Events>("GuideView.dispatch", eventId)) events->dispatch(eventId, payload);
}

// With no current script state the answer is false, and the guide behaves as on a normal host.
bool GuideView::inDesktopRunner() {
    auto* state = runtime::ScriptState::current();
    return state && state->global("RUNNING_IN_WEXO").truthy();
}

// ---- start, scene and login

Value GuideView::loadScene(Args) {
    unlisten("startGuideViewEvent");
    // Only the first start counts: once step_ has left WaitingForStart, a second event cannot load
    // another scene.
    if (isDestroyed || step_ != Step::WaitingForStart) return {};
    step_ = Step::Loading;
    if (!inDesktopRunner()) enterVenue();

    // The asset folder comes from whichever kind of context owns the view: the guide's own, or
    // another one that implements GuideAssetsHolder. With neither, the error is logged and the
    // load is still tried with a nil path.
    Value path;
    auto carrier = context();
    if (auto* guide = dynamic_cast<GuideContext*>(carrier.get()))
        path = guide->assetsPath;
    else if (auto* holder = dynamic_cast<GuideAssetsHolder*>(carrier.get()))
        path = holder->guideAssetsPath();
    else
        logError("GuideView.loadScene - its context names no folder for " + sceneFile);
    auto scenes = hostModule<host::GameScene>("GuideView.loadScene");
    // onSceneLoaded tests the scene member, so the load has to call back after this assignment and
    // not from inside the call.
    if (scenes)
        scene = scenes->createFromFileAsync(
            Value(sceneFile), path, Value(self<GuideView>()), handler<&GuideView::onSceneLoaded>("onSceneLoaded"),
            Value(myName + "scene"), Value(false), Value(false), Value(myName), Value(targetResolution()));
    // No load under way means no callback: say so now.
    if (!scene) log("GuideView scene loading failed!!");
    return {};
}

// Finds the venue that holds the launch machine and asks the portal to enter it. If the machine or
// its venue is unknown, this is logged and loadScene carries on with the scene.
void GuideView::enterVenue() {
    std::string machine = textOf(field(getModel(), Value("currentMachine")));
    if (machine.empty()) {
        logError("GuideView.loadScene - the launch parameters name no currentMachine; the venue is not entered");
        return;
    }
    // Asks for a games menu that offers this one function; without it venue stays nil and the
    // check below ends the method.
    auto menu = hostModuleOffering<host::GamesMenu>(host::GamesMenu::kGetMachineCasinoByMachineUI);
    Value venue = menu ? menu->getMachineCasinoByMachineUI(machine) : Value();
    if (venue.isNil()) {
        logError("GuideView.loadScene - no venue holds the machine " + machine + "; the venue is not entered");
        return;
    }
    if (auto portal = hostModule<host::PortalManager>("GuideView.loadScene"))
        portal->enterVenue(Table::record({{"casinoName", venue}, {"gameName", machine}, {"sendAnalytics", false}}));
}

std::string GuideView::targetResolution() const {
    // The screen's aspect at the form factor's height.
    auto sep = formFactor.find('_');
    // Stays 0 when the form factor has no underscore or no number after it, which sends the method
    // to the fallback below.
    double authoredH = 0;
    if (sep != std::string::npos)
        if (auto parsed = runtime::parseNumber(formFactor.substr(sep + 1))) authoredH = *parsed;
    auto screen = hostModule<host::Screen>("GuideView.loadScene");
    Value size = screen ? Value(screen->size()) : Value();
    auto w = numberOf(size, "w"), h = numberOf(size, "h");
    // Rules out a zero divisor and a meaningless width; the scene is then loaded at the plain form
    // factor.
    if (authoredH <= 0 || !w || !h || *w <= 0 || *h <= 0) {
        logWarn("GuideView.loadScene - no screen size or form factor to fit; the scene loads at " + formFactor);
        return formFactor;
    }
    // With form factor 960_640 on a 1920 by 1080 screen, 1080 / 640 is 1.6875 and 1920 / 1.6875 is
    // 1137.8, so the result is "1137_640". The width is rounded down to a whole number.
    double width = std::floor(*w / (*h / authoredH));
    return runtime::numberText(width) + "_" + runtime::numberText(authoredH);
}

Value GuideView::onSceneLoaded(Args args) {
    // A load that ends after destroy puts nothing on screen.
    if (isDestroyed || !scene || step_ != Step::Loading) return {};
    // Only an exact true counts as success; an absent field or any other value is handled as a
    // failed load, and step_ stays at Loading.
    if (field(recordOf(args), Value("success")) != Value(true)) {
        log("GuideView scene loading failed!!");
        return {};
    }
    auto scenes = hostModule<host::GameScene>("GuideView.onSceneLoaded");
    if (!scenes) return {};
    // The host's highlight call places its entity wrongly on a scene loaded at a corrected resolution: the
    // highlight lives on a plainly stretched scene of its own.
    highlightScene = scenes->createEmptyScene(Value("highlightScene"), Value(formFactor));
    // Without this scene createHighlight does nothing, and the steps run with the lady and stars
    // alone.
    if (highlightScene) scenes->addToManager(highlightScene, Value(kLayer));
    scenes->addToManager(scene, Value(kLayer));
    // Also tells destroy that the scenes were given to the manager and have to be taken out of it.
    sceneLoaded = true;
    step_ = Step::WaitingForLogin;
    // Login may have ended while the scene was loading. If not, onLoginFinished opens Welcome
    // later.
    if (loginFinished) showWelcome();
    return {};
}

Value GuideView::onPortalRemoved(Args) {
    if (isDestroyed) return {};
    // Sent for every portal event, even a second one; only the login part below is limited to one
    // run.
    dispatch("guideStartedEvent");
    onLoginFinished();
    return {};
}

void GuideView::onLoginFinished() {
    // Only the first of the portal's events finishes login.
    if (loginFinished) return;
    // Only what the overlay focuses takes touches from now on.
    if (auto input = hostModule<host::InputHandler>("GuideView.onLoginFinished")) input->disableSceneInput();
    if (auto config = hostModule<host::AppConfig>("GuideView.onLoginFinished")) {
        // The size is read only for an entitled player. A missing, zero or negative size leaves
        // the grant unclaimed.
        auto grantSize = config->getBoolean("isEntitledForGrant") ? config->getNumber("grantSize") : std::nullopt;
        if (grantSize && *grantSize > 0)
            if (auto grants = hostModule<host::GrantCollector>("GuideView.onLoginFinished"))
                grants->acceptGrant(Value("checkin"));
    }
    loginFinished = true;
    // If the scene is still loading, nothing is shown yet and onSceneLoaded picks this up through
    // loginFinished.
    if (sceneLoaded) showWelcome();
}

// Whoever asks for the game frame while the guide runs has it hidden again at once. readyEnd must
// drop this registration before it shows the frame for good.
Value GuideView::onShowGameFrame(Args) {
    dispatch("HIDE_GAME_FRAME");
    return {};
}

// ---- Welcome

void GuideView::showWelcome() {
    // Set before showEntity, which may call readyWelcome at once; that handler returns unless
    // step_ is already Welcome.
    step_ = Step::Welcome;
    listen("SMART_GAME_GUIDE_START", handler<&GuideView::updateSlotsData>("updateSlotsData"));
    dispatch("HIDE_GAME_FRAME", Value(Table::record({{"affectGamesBtn", false}})));
    listen("SHOW_GAME_FRAME", handler<&GuideView::onShowGameFrame>("onShowGameFrame"));
    // The avatar half's answer stands down: one "HIDE_GAME_FRAME" for each "SHOW_GAME_FRAME" from here on.
    if (auto events = hostModule<host::Events>())
        events->removeEventListener("SHOW_GAME_FRAME", Value(GuideCode::kName));
    // Sent again here, since the portal's event may have come long before the scene was ready.
    dispatch("guideStartedEvent");
    dispatch("hideGamesButton");
    showEntity("welcome", handler<&GuideView::readyWelcome>("readyWelcome"));
}

Value GuideView::readyWelcome(Args) {
    if (step_ != Step::Welcome) return {};
    if (ladyTemplate) {
        // The entry animation is over. The listener has done its work, and only now does the next
        // button react.
        ladyTemplate->removeStateEndEventListener();
        ladyTemplate->addEventListener(Value(kNextButton), Value(self<GuideView>()),
                                       handler<&GuideView::hideWelcome>("hideWelcome"), Value(myName + kNextButton));
    }
    logActivity("viewWelcome");
    report("login", "viewWelcome");
    return {};
}

Value GuideView::hideWelcome(Args) {
    if (step_ != Step::Welcome) return {};
    // Taken off while the lady still exists, because hideEntity releases her just below.
    if (ladyTemplate) ladyTemplate->removeButtonClickEventListener(Value(kNextButton));
    if (scene) scene->playSound(Value("innerGuideUIClick"));
    hideEntity();
    report("login", "clickWelcome");
    showReady();
    return {};
}

// ---- Ready

void GuideView::showReady() {
    step_ = Step::Ready;
    // In a 3D venue step_ stays at Ready until the machine is displayed, and showSpin then cleans
    // up through leaveEarlierStep.
    auto venue = hostModule<host::VindelEngine>("GuideView.showReady");
    if (venue && venue->getVenueWorld().truthy()) {
        // A 3D venue has no games menu and no seat picking: the machine comes straight.
        listen("EVENT_GAME_DISPLAYED", handler<&GuideView::onGameDisplayed>("onGameDisplayed"));
        return;
    }
    // The focus waits until the button is in place.
    listen("gamesButtonShown", handler<&GuideView::focusGames>("focusGames"));
    // Requested only after the listener is armed, so a button that appears during this very
    // dispatch is not missed.
    dispatch("showGamesButton");
}

Value GuideView::focusGames(Args) {
    unlisten("gamesButtonShown");
    if (step_ != Step::Ready) return {};
    auto frame = hostModule<host::GameFrame>("GuideView.focusGames");
    // A null entity is allowed: createHighlight then only clears the previous highlight. The stars
    // below depend on the position alone, so either one can appear without the other.
    createHighlight(frame ? frame->getGamesButton() : nullptr);
    Value at = frame ? Value(frame->getGamesPosition()) : Value();
    auto x = numberOf(at, "x"), y = numberOf(at, "y");
    if (x && y) {
        auto scenes = hostModule<host::GameScene>("GuideView.focusGames");
        // The position is in the units of the GameFrame scene and has to be carried over to the
        // guide scene.
        createStarsAnim(toGuideScene(*x, *y, scenes ? scenes->getSceneById(Value("GameFrame")) : nullptr), true,
                        "gamesMenuStars");
    } else {
        logWarn("GuideView.focusGames - the game frame gives no games button position; no stars");
    }
    showEntity("ready", handler<&GuideView::readyReady>("readyReady"));
    return {};
}

Value GuideView::readyReady(Args) {
    if (step_ != Step::Ready) return {};
    if (ladyTemplate) ladyTemplate->removeStateEndEventListener();
    // Armed only once the lady is in place, so Ready cannot be closed by this message while she is
    // still entering.
    listen("casinoPortalDisplayedMessage", handler<&GuideView::hideReady>("hideReady"));
    return {};
}

Value GuideView::hideReady(Args) {
    unlisten("casinoPortalDisplayedMessage");
    if (step_ != Step::Ready) return {};
    // All three pointers go before the menu's data is awaited, since the stars and highlight
    // marked the games button and not the machine.
    removeStarsAnim();
    removeHighlight();
    hideEntity();
    // step_ deliberately stays at Ready: updateGamesMenuData tests for it and itself moves on to
    // GamesMenu.
    listen("gamesMenuDataEvent", handler<&GuideView::updateGamesMenuData>("updateGamesMenuData"));
    return {};
}

// ---- GamesMenu

Value GuideView::updateGamesMenuData(Args args) {
    unlisten("gamesMenuDataEvent");
    if (step_ != Step::Ready) return {};
    Value data = recordOf(args);
    auto scenes = hostModule<host::GameScene>("GuideView.updateGamesMenuData");
    // The event names a scene and an entity in it by id. If either lookup fails, the entity is
    // null and no highlight is made.
    auto menuScene = scenes ? scenes->getSceneById(field(data, Value("sceneId"))) : nullptr;
    createHighlight(menuScene ? menuScene->get(field(data, Value("entityId"))) : nullptr);
    Value position = field(data, Value("position"));
    auto x = numberOf(position, "x"), y = numberOf(position, "y");
    if (x && y)
        createStarsAnim(toGuideScene(*x, *y, menuScene), true);
    else
        logWarn("GuideView.updateGamesMenuData - the games menu gives no position of the machine; no stars");
    showGamesMenu();
    return {};
}

void GuideView::showGamesMenu() {
    step_ = Step::GamesMenu;
    report("login", "openGamesMenu");
    // No callback is passed because nothing in this step waits for her animation; the listener
    // below is armed straight away.
    showEntity("selectMachine");
    listen("pickASeatEvent", handler<&GuideView::hideGamesMenu>("hideGamesMenu"));
}

Value GuideView::hideGamesMenu(Args) {
    unlisten("pickASeatEvent");
    // Leaves when a displayed machine has already moved the guide on to Spin, so the spin pointers
    // are not removed by mistake.
    if (step_ != Step::GamesMenu) return {};
    hideEntity();
    removeStarsAnim();
    removeHighlight();
    showPickMachine();
    return {};
}

// ---- PickMachine

void GuideView::showPickMachine() {
    step_ = Step::PickMachine;
    // At once: the machine can open before the lady's animation ends.
    listen("pickASeatEventEnded", handler<&GuideView::hidePickMachine>("hidePickMachine"));
    showEntity("pickASeat", handler<&GuideView::readyPickMachine>("readyPickMachine"));
}

// Only drops the finished animation's listener. The step itself ends through pickASeatEventEnded,
// which may come before or after this.
Value GuideView::readyPickMachine(Args) {
    if (step_ == Step::PickMachine && ladyTemplate) ladyTemplate->removeStateEndEventListener();
    return {};
}

Value GuideView::hidePickMachine(Args) {
    unlisten("pickASeatEventEnded");
    if (step_ != Step::PickMachine) return {};
    // Her animation may still be running.
    if (ladyTemplate) ladyTemplate->removeStateEndEventListener();
    hideEntity();
    // A pause with no lady on screen. Two hooks are armed, the spin button report and the
    // displayed game, and whichever comes first opens Spin.
    step_ = Step::Seated;
    // Normally still armed from Welcome; arming it again keeps one registration.
    listen("SMART_GAME_GUIDE_START", handler<&GuideView::updateSlotsData>("updateSlotsData"));
    listen("EVENT_GAME_DISPLAYED", handler<&GuideView::onGameDisplayed>("onGameDisplayed"));
    return {};
}

// ---- Spin

Value GuideView::updateSlotsData(Args args) {
    unlisten("SMART_GAME_GUIDE_START");
    // This report can arrive in any step from Welcome on, so only the end and destruction shut it
    // out.
    if (isDestroyed || step_ == Step::Ended) return {};
    Value data = recordOf(args);
    auto scenes = hostModule<host::GameScene>("GuideView.updateSlotsData");
    auto machineScene = scenes ? scenes->getSceneById(field(data, Value("sceneId"))) : nullptr;
    // Replaces whatever an earlier step had highlighted, because createHighlight clears the old
    // one first.
    createHighlight(machineScene ? machineScene->get(field(data, Value("entityId"))) : nullptr);
    auto x = numberOf(data, "x"), y = numberOf(data, "y"), w = numberOf(data, "w"), h = numberOf(data, "h");
    // The stars go to the middle of the rectangle, worked out in the machine scene's units before
    // conversion: x 100 with w 80 gives 140, and y 200 with h 40 gives 220.
    if (x && y && w && h)
        createStarsAnim(toGuideScene(*x + *w / 2, *y + *h / 2, machineScene), false, "spinBtnStars");
    else
        logWarn("GuideView.updateSlotsData - the machine gives no spin button rectangle; no stars");
    // If the displayed game already opened Spin, this call returns at once, and the highlight and
    // stars made above simply join the lady on screen.
    showSpin();
    return {};
}

// Carries no button data, so Spin can begin with the lady alone; updateSlotsData adds the pointers
// if its report comes later.
Value GuideView::onGameDisplayed(Args) {
    showSpin();
    return {};
}

// Clears up after a step that a machine opening out of turn has cut short. It reads step_ to know
// which listeners may still be armed, so showSpin calls it before changing step_. A listener added
// to a step belongs here too, or its handler would stay registered.
void GuideView::leaveEarlierStep() {
    switch (step_) {
        case Step::Welcome:
            if (ladyTemplate) ladyTemplate->removeButtonClickEventListener(Value(kNextButton));
            break;
        case Step::Ready:
            // Ready arms these three one after another, and step_ does not tell how far it got, so
            // all are dropped.
            unlisten("gamesButtonShown");
            unlisten("casinoPortalDisplayedMessage");
            unlisten("gamesMenuDataEvent");
            break;
        case Step::GamesMenu:
            unlisten("pickASeatEvent");
            break;
        case Step::PickMachine:
            unlisten("pickASeatEventEnded");
            break;
        default:
            break;
    }
    // Her entry animation may still be running; its callback must not outlive the entity released
    // on the next line.
    if (ladyTemplate) ladyTemplate->removeStateEndEventListener();
    hideEntity();
}

void GuideView::showSpin() {
    // Entered once, by whichever hook fires first.
    if (spinEntered_ || isDestroyed || step_ == Step::Ended) return;
    // Set before any cleanup, so a second hook arriving meanwhile finds Spin already entered.
    spinEntered_ = true;
    // hidePickMachine has already cleared everything for Seated; any other step still has its lady
    // or listeners.
    if (step_ != Step::Seated) leaveEarlierStep();
    step_ = Step::Spin;
    unlisten("EVENT_GAME_DISPLAYED");
    showEntity("spin");
    listen("SPIN_EVENT", handler<&GuideView::hideSpin>("hideSpin"));
}

Value GuideView::hideSpin(Args) {
    unlisten("SPIN_EVENT");
    if (step_ != Step::Spin) return {};
    removeStarsAnim();
    removeHighlight();
    hideEntity();
    // Reported before readyEnd, whose last act is to have the package destroyed.
    if (auto media = hostModule<host::MediaBuyers>("GuideView.hideSpin")) media->sendMediaFirstSpin();
    readyEnd();
    return {};
}

void GuideView::readyEnd() {
    // From here on the step checks in the handlers turn away anything still on its way.
    step_ = Step::Ended;
    // A spin-button report after the end would put a focus over the machine.
    unlisten("SMART_GAME_GUIDE_START");
    report("navigate", "completeGuide");
    if (auto media = hostModule<host::MediaBuyers>("GuideView.readyEnd")) media->sendTrackEvent("finishGuide");
    logActivity("completeGuide");
    // Undoes the flag that init set to true.
    if (auto config = hostModule<host::AppConfig>("GuideView.readyEnd")) config->setValue("isGuideActive", false);
    // Has to come before the dispatch below, or onShowGameFrame would answer it by hiding the
    // frame again.
    unlisten("SHOW_GAME_FRAME");
    dispatch("SHOW_GAME_FRAME");
    dispatch("GUIDE_FINISHED_LUTAVO");
    // The desktop runner gets an event of its own in place of the SmartAsset call.
    if (inDesktopRunner()) {
        dispatch("destroyForWexo");
        return;
    }
    // The package is destroyed by the key it was given under. Without a non-empty string there is
    // nothing to name it by, so the package stays.
    Value key = Stage::field("assetKey");
    if (!key.isString() || key.asString().empty()) {
        logError("GuideView.readyEnd - the guide package has no asset key; it is not destroyed");
        return;
    }
    // Kept as the very last step: destroying the package can take this view with it, so nothing
    // may follow.
    if (auto assets = hostModule<host::SmartAsset>("GuideView.readyEnd")) assets->destroy(key.asString());
}

// ---- the lady

void GuideView::showEntity(const std::string& state, const runtime::FunctionRef& onEntered) {
    hideEntity();  // one lady at a time
    // One template exists per form factor, for instance LadyTemplate_960_640.
    std::string templateId = "LadyTemplate_" + formFactor;
    ladyTemplate = scene ? scene->createEntity(Value(templateId)) : nullptr;
    if (!ladyTemplate) logError("GuideView.showEntity - the guide scene has no " + templateId);
    // Stays false when the lady or the requested state is missing, as no animation end would then
    // be reported. The callback is in that case run before this method returns, so callers must
    // have set step_ and whatever else the callback reads beforehand.
    bool waits = false;
    if (ladyTemplate && ladyTemplate->hasState(Value(state))) {
        ladyTemplate->setState(Value(state));
        if (onEntered) {
            ladyTemplate->addStateEndEventListener(Value(self<GuideView>()), onEntered);
            waits = true;
        }
    }
    // Placed before the callback can run, since a callback run at once may already move the guide
    // on.
    fixLadyPosition();
    // Nothing to wait for: the step is armed at once rather than never.
    if (onEntered && !waits) (*onEntered)({Value(self<GuideView>())});
}

void GuideView::hideEntity() {
    // The member is emptied before the host is called, so a nested or repeated call finds no lady
    // and returns. The local copy keeps her alive until she is out of the scene and released.
    auto lady = std::move(ladyTemplate);
    ladyTemplate = nullptr;
    if (!lady || !lady->isValid()) return;
    if (scene) scene->removeEntity(Value(lady));
    lady->release();
}

void GuideView::fixLadyPosition() {
    if (!ladyTemplate) return;
    // The two inset functions are checked separately, since a host may offer the horizontal one
    // without the vertical one.
    auto platform = hostModuleOffering<host::PlatformAppData>(host::PlatformAppData::kGetDeviceHorizontalEdgeInsets);
    if (!platform) return;
    auto [right, left] = platform->getDeviceHorizontalEdgeInsets();
    // An inset on either side moves her to a fixed x of 100, whatever its size. With no inset, the
    // template's own position stays.
    if (right > 0 || left > 0) ladyTemplate->x(Value(100));
    if (!platform->offers(host::PlatformAppData::kGetDeviceVerticalEdgeInsets)) return;
    auto [top, bottom] = platform->getDeviceVerticalEdgeInsets();
    if (top > 0 || bottom > 0) ladyTemplate->y(Value(-30));
}

// ---- focus

void GuideView::createHighlight(const std::shared_ptr<host::Entity>& entity) {
    removeHighlight();
    // The old highlight is already gone here, so a missing target leaves none rather than one on
    // the wrong control.
    if (!entity || !entity->isValid() || !highlightScene) return;
    highlightEnt = highlightScene->createHighlightEntityForEntity(entity, Value(0), Value(0), Value(0), Value(128));
    if (!highlightEnt) return;
    highlightScene->addEntity(highlightEnt);
    // Both scenes read positions alike.
    if (auto own = entity->getScene()) highlightScene->setUseNormalizedCoords(Value(own->getUseNormalizedCoords()));
}

void GuideView::removeHighlight() {
    // Same order as in hideEntity: empty the member, take the entity out of its scene, then
    // release it.
    auto highlight = std::move(highlightEnt);
    highlightEnt = nullptr;
    if (!highlight || !highlight->isValid()) return;
    if (highlightScene) highlightScene->removeEntity(Value(highlight));
    highlight->release();
}

GuideView::Placement GuideView::toGuideScene(double x, double y, const std::shared_ptr<host::Scene>& from) {
    auto own = UxUtils::getSceneDisplayScale(from);
    auto guide = UxUtils::getSceneDisplayScale(scene);
    Placement at{x, y};
    // Without both scales, or with a zero divisor, the position is passed through unconverted, so
    // the stars still appear but may sit off target.
    if (!own || !guide || guide->x == 0 || guide->y == 0) {
        logWarn("GuideView - no display scales to carry a position to the guide scene by; it is taken as it is");
        return at;
    }
    // A position times its own scene's scale is a place on the display, and dividing by the
    // guide's scale brings it into guide units. With scales 1.5 and 2 the factor is 0.75, so x 400
    // becomes 300.
    at.scaleX = own->x / guide->x;
    at.scaleY = own->y / guide->y;
    at.x = x * at.scaleX;
    at.y = y * at.scaleY;
    return at;
}

void GuideView::createStarsAnim(const Placement& at, bool scaled, const std::string& state) {
    if (!scene) return;
    // The looped sound starts before the stars are known to exist, which is why removeStarsAnim
    // stops it even when there is no entity.
    scene->playSound(Value(kSparkle), Value(true));
    // Stars already on screen are reused: a second call moves them and does not create another
    // set.
    if (!stars) stars = scene->createEntity(Value(kStarTemplate), Value(), Value(), Value(), Value("normalState"));
    if (!stars) {
        logError(std::string("GuideView.createStarsAnim - the guide scene has no ") + kStarTemplate);
        return;
    }
    stars->position(Value(at.x), Value(at.y));
    // With scaled false only the position changes and the current scale is left alone.
    if (scaled) stars->scale(Value(at.scaleX), Value(at.scaleY));
    if (!state.empty() && stars->hasState(Value(state))) stars->setState(Value(state));
}

void GuideView::removeStarsAnim() {
    auto star = std::move(stars);
    stars = nullptr;
    if (star && star->isValid()) {
        if (scene) scene->removeEntity(Value(star));
        star->release();
    }
    // Outside the block above, so the loop also ends when the star template was missing.
    if (scene && scene->isValid()) scene->stopSound(Value(kSparkle));
}

// ---- reports

void GuideView::report(const std::string& feature, const std::string& action) {
    // Straight to the host: always sent, whatever the context's level.
    auto analytics = hostModule<host::Analytics>("GuideView.report", action);
    // Without the module the report is dropped, and the step goes on regardless.
    if (!analytics) return;
    auto params = Table::record({{"dt", analytics->getDeviceType()}, {"net", analytics->getNetworkType()}});
    analytics->reportAnalytics(feature, "guide", action, params);
}

void GuideView::logActivity(const std::string& name) {
    // An optional module: a host without it gets no activities.
    if (auto logger = hostModule<host::UserActivityLogger>()) logger->logUserActivity(name);
}

// ---- destroy

void GuideView::destroy() {
    if (isDestroyed) return;
    // Set before the teardown, so that handlers which test it do nothing if the host calls them
    // meanwhile.
    isDestroyed = true;
    if (auto events = hostModule<host::Events>()) events->removeAllEventListeners(Value(listenerId));
    // The lady's button listener has an id of its own.
    if (ladyTemplate && ladyTemplate->isValid()) ladyTemplate->removeButtonClickEventListener(Value(kNextButton));
    // The entities go before the scenes, because these helpers take them out through scene and
    // highlightScene.
    removeStarsAnim();
    removeHighlight();
    hideEntity();
    auto scenes = hostModule<host::GameScene>();
    for (auto* held : {&scene, &highlightScene}) {
        auto s = std::move(*held);
        *held = nullptr;
        if (!s || !s->isValid()) continue;
        // Scenes join the manager only after a successful load, so one still loading is just
        // released.
        if (sceneLoaded && scenes) scenes->removeFromManager(s);
        // The creator's reference: a load still under way never calls back.
        s->release();
    }
}

// Binds the host modules the view asks for, then hands back the class itself; no view is created
// here.
Value loadGuideView(runtime::ScriptState& state, const std::string&) {
    state.bind<host::Events>();
    state.bind<host::AppConfig>();
    state.bind<host::PlatformAppData>();
    state.bind<host::GameScene>();
    state.bind<host::Analytics>();
    state.bind<host::UserActivityLogger>();
    state.bind<host::MediaBuyers>();
    state.bind<host::GrantCollector>();
    state.bind<host::InputHandler>();
    state.bind<host::PortalManager>();
    state.bind<host::GamesMenu>();
    state.bind<host::GameFrame>();
    state.bind<host::VindelEngine>();
    state.bind<host::Screen>();
    state.bind<host::SmartAsset>();
    return Value(runtime::Class::of<GuideView>("GuideView"));
}

}  // namespace orvo
