/*
 * Shows a profile bubble over a user's avatar, one at a time, in a medium or a big form, and
 * closes it on a timer, a touch or an event. init requests the scene, onSceneLoaded waits for the
 * game to be displayed, and startActiveMode then registers the listeners. Most openings pass
 * through onUserProfileEvent, which checks the request, builds the entity and calls playOpen; a
 * tap on an open medium bubble calls playOpen directly. The state of the current bubble sits in
 * currUP, which freeCurrEntityAfterClosed clears once the closing animation ends or another bubble
 * takes over.
 */
#include "features/TmpUserProfileFolder/TmpUserProfile.h"

#include <cmath>
#include <utility>
#include <vector>

#include "clientUtils/UxUtils.h"
#include "host/modules/Analytics.h"
#include "host/modules/Avatar.h"
#include "host/modules/DownloadManager.h"
#include "host/modules/Entity.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/Scene.h"
#include "host/modules/Screen.h"
#include "host/modules/Timer.h"
#include "host/modules/UserProfile.h"
#include "host/modules/Users.h"
#include "host/modules/VindelEngine.h"
#include "runtime/Bind.h"
#include "runtime/NumberText.h"
#include "runtime/Text.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::field;
using runtime::Function;
using runtime::FunctionRef;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

using T = TmpUserProfile;

constexpr const char* kGameDisplayed = "EVENT_GAME_DISPLAYED";
constexpr const char* kTouch = "FULLSCREEN_TOUCH_EVENT";
constexpr const char* kLayer = "kPopupLayer";
constexpr const char* kOpenSound = "VUSK_UserProfileOpen";
constexpr const char* kCloseSound = "VUSK_UserProfileClose";

// Indexed by the userZodiac number, 0 to 12. setZodiacStateAndTXT checks against that same range
// before indexing, so the table and the check have to change together.
constexpr const char* kZodiacNames[] = {"N/A",    "Capricorn", "Aquarius", "Pisces", "Aries",   "Taurus",     "Gemini",
                                        "Cancer", "Leo",       "Virgo",    "Libra",  "Scorpio", "Sagittarius"};

// Holds a function that makes the callback, not the callback itself, so the static table builds no
// runtime objects when the program starts.
struct ActiveListener {
    const char* eventId;
    FunctionRef (*callback)();
};

// Turns a member function into a plain function without arguments, which is the form a row of
// kActiveListeners needs. Each call asks for the callback anew.
template <auto Method>
FunctionRef methodRef() {
    return Function::method<Method>();
}

// The listeners of active mode, the touch listener first.
const ActiveListener kActiveListeners[] = {
    {kTouch, methodRef<&T::onTouchEvent>},
    {"USER_PROFILE_EVENT", methodRef<&T::onUserProfileEvent>},
    {"vindel_server_activity_update_event", methodRef<&T::onServerActivityUpdate>},
    {"SLOTS_WIN_CALLOUT_EVENT", methodRef<&T::onWinCallout>},
    {"SHOW_FSM_PICKER_PROFILE", methodRef<&T::onShowFSMPicker>},
    {"SLOTS_JOINED_EVENT", methodRef<&T::onJoined>},
    {"TreatsManager_showingTreat", methodRef<&T::onShowTreatEvent>},
    {"EVENT_GAME_UI_HIDE_STARTED", methodRef<&T::onGameUIHideStarted>},
    {"MY_BALLOON_APPEARS", methodRef<&T::onMyBalloonAppears>},
    {"MY_BALLOON_DISAPPEARS", methodRef<&T::onMyBalloonDisappears>},
    {"BLOCK_USER_PROFILE", methodRef<&T::onBlockUserProfile>},
    {"UNBLOCK_USER_PROFILE", methodRef<&T::onUnBlockUserProfile>},
    {"FORCE_CLOSE_USER_PROFILE", methodRef<&T::freeCurrEntityAfterClosed>},
};

// Profile texts come as texts or numbers; anything else shows nothing.
std::string shownText(const Value& v) { return runtime::textOf(v).value_or(std::string()); }

double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }

// An event record the handler may write into; the bus gives each listener its own copy.
TableRef recordOf(const Value& event) { return event.isTable() ? event.asTable() : Table::make(); }

}  // namespace

// Resets the state and starts an asynchronous load. No listener is registered here; that waits for
// onSceneLoaded, so events arriving during the load are not handled.
void TmpUserProfile::init(const TableRef& params) {
    listenerId = kListenerId;
    isActiveMode = false;
    profileBlocked = false;
    currUP = {};
    auto target = UxUtils::getFixedTargetResolutionHorizontal();
    // Kept for onUserProfileEvent, which multiplies the avatar's head x by it; the y coordinate is
    // used unscaled.
    scaleX = target.scale;

    auto scenes = hostModule<host::GameScene>("TmpUserProfile:init");
    if (!scenes) return;
    scene =
        scenes->createFromFileAsync("userProfile.scene", field(params, "assetUrl"), Value(self<TmpUserProfile>()),
                                    Function::method<&T::onSceneLoaded>("onSceneLoaded"), listenerId + "scene", false,
                                    false, listenerId, target.resolution.empty() ? Value() : Value(target.resolution));
}

// Can arrive after destroy, hence the first check. Anything but a success field of true ends the
// setup before the game-displayed listener exists, so that event cannot start active mode.
void TmpUserProfile::onSceneLoaded(const Value& result) {
    if (destroyed_) return;
    if (field(result, "success") != Value(true) || !scene) {
        log("TmpUserProfile scene loading failed!!");
        return;
    }
    // Registered apart from kActiveListeners, so endActiveMode leaves it in place and a later
    // game-displayed event can enter active mode again. destroy removes it.
    if (auto events = hostModule<host::Events>("TmpUserProfile:onSceneLoaded"))
        events->listenTo(kGameDisplayed, Value(self<TmpUserProfile>()),
                         Function::method<&T::startActiveMode>("startActiveMode"), listenerId);
    if (auto scenes = hostModule<host::GameScene>()) scenes->addToManager(scene, kLayer);
    scene->preloadSounds(true);
}

void TmpUserProfile::startActiveMode(const Value&) {
    isActiveMode = true;
    // The bus replaces a registration under the same event id and listener id, so entering again keeps one each.
    if (auto events = hostModule<host::Events>("TmpUserProfile:startActiveMode"))
        for (const auto& l : kActiveListeners)
            events->listenTo(l.eventId, Value(self<TmpUserProfile>()), l.callback(), listenerId);
    // A block left over from an earlier round must not carry into this one.
    profileBlocked = false;
}

// Stops new requests first, then lets the current bubble close with its animation. The end of that
// animation is reported through the entity, not the event bus, so removing the listeners here does
// not prevent the cleanup.
void TmpUserProfile::endActiveMode() {
    isActiveMode = false;
    if (auto events = hostModule<host::Events>())
        for (const auto& l : kActiveListeners) events->removeEventListener(l.eventId, listenerId);
    playClose();
}

// Relies on the touch row being first in kActiveListeners. Calling it while touches are already
// listened to is harmless, because the same event id and listener id replace the earlier
// registration.
void TmpUserProfile::listenToTouches() {
    if (auto events = hostModule<host::Events>("TmpUserProfile:listenToTouches"))
        events->listenTo(kTouch, Value(self<TmpUserProfile>()), kActiveListeners[0].callback(), listenerId);
}

void TmpUserProfile::removeTouchListener() {
    if (auto events = hostModule<host::Events>()) events->removeEventListener(kTouch, listenerId);
}

// Setting profileBlocked alone would not stop taps: onTouchEvent opens with forceOpen, which
// passes the block. The touch listener therefore has to go as well.
void TmpUserProfile::onMyBalloonAppears(const Value&) {
    removeTouchListener();
    profileBlocked = true;
}

void TmpUserProfile::onMyBalloonDisappears(const Value&) {
    listenToTouches();
    profileBlocked = false;
}

// Blocks requests without forceOpen. Touches keep working unless the event carries
// removeClickListener as true, so by default a tap on an avatar can still open a bubble.
void TmpUserProfile::onBlockUserProfile(const Value& event) {
    profileBlocked = true;
    if (field(event, "removeClickListener") == Value(true)) removeTouchListener();
}

// Restores the touch listener whether or not the block had removed it.
void TmpUserProfile::onUnBlockUserProfile(const Value&) {
    listenToTouches();
    profileBlocked = false;
}

// Gives an empty text for a missing entity or a state that is not a text, so callers can compare
// without checking first.
std::string TmpUserProfile::stateOf(const std::shared_ptr<host::Entity>& entity) {
    Value state = entity ? entity->getState() : Value();
    return state.isString() ? state.asString() : std::string();
}

// Sorts a touch of type 0 into three outcomes: enlarge the medium bubble, open a bubble for the
// avatar hit, or close the current one. With no bubble shown and no avatar hit, nothing happens.
void TmpUserProfile::onTouchEvent(const Value& event) {
    if (field(event, "type") != Value(0) || !isActiveMode) return;
    auto vindel = hostModule<host::VindelEngine>("TmpUserProfile:onTouchEvent");
    if (!vindel || !vindel->shouldShowUserProfile()) return;
    Value x = field(event, "pointX"), y = field(event, "pointY");
    Value hit = vindel->hitTestMovingItems(Table::record({{"x", x}, {"y", y}}));
    bool shown = currUP.entity != nullptr;
    std::string state = shown ? stateOf(currUP.entity) : std::string();
    bool onItsAvatar = hit.truthy() && hit == currUP.userId;
    // The medium bubble grows when the touch lands on it or on its own avatar, but only in the
    // state medOpen. While it is closing, a tap on its avatar counts as a fresh open instead.
    bool mediumHit =
        shown && state == "medOpen" &&
        ((x.isNumber() && y.isNumber() && isTouchInMedBoundries(x.asNumber(), y.asNumber())) || onItsAvatar);
    // With a big bubble open for user A, tapping A's avatar makes this false and closes the
    // bubble, while tapping B's avatar makes it true and replaces the bubble.
    bool avatarOpen = hit.truthy() && !mediumHit && !(onItsAvatar && state == "bigOpen");
    if (shown) {
        // The timer stops only for what follows here; a replacing open kills it when it frees the bubble, and an
        // open that stops early leaves the bubble to close by itself.
        if (mediumHit) {
            killTimer();
            // The same entity is reused: changing the prefix makes playOpen move it from medOpen
            // to bigOpen, with a new timer.
            currUP.prefix = "big";
            playOpen("medium");
        } else if (!avatarOpen) {
            killTimer();
            playClose(true);
        }
    }
    // Sent through the common entry so a tap passes the same user checks as other requests. The
    // type avatarClicked selects the big form, and forceOpen passes profileBlocked.
    if (avatarOpen)
        onUserProfileEvent(Value(Table::record({{"type", "avatarClicked"}, {"userId", hit}, {"forceOpen", true}})));
}

// The entity's position is the middle of the box horizontally and its largest y vertically. At x
// 100, y 200, with size 80 by 50 and scale 1, touches from 60 to 140 across and 150 to 200 down
// count, edges included.
bool TmpUserProfile::isTouchInMedBoundries(double touchX, double touchY) {
    auto container = currUP.entity ? currUP.entity->get("medSizeItemContainerEnt") : nullptr;
    if (!container) {
        log("error! didn't find sizeItemContainer");
        return false;
    }
    auto size = container->size();
    // Position and size are both multiplied by the display scale to be comparable with the touch
    // point. A scale that is missing or not a number counts as 1.
    double sx = 1, sy = 1;
    if (auto app = hostModule<host::PlatformAppData>())
        if (auto scale = app->getDisplayScale()) sx = numberOr(scale->get("x"), 1), sy = numberOr(scale->get("y"), 1);
    double X = currUP.entity->x() * sx, Y = currUP.entity->y() * sy;
    double W = numberOr(field(size, "w"), 0) * sx, H = numberOr(field(size, "h"), 0) * sy;
    return Y - H <= touchY && touchY <= Y && X - W / 2 <= touchX && touchX <= X + W / 2;
}

// Every check that can refuse the request comes before the current bubble is freed, so a refused
// event leaves that bubble open. The exception is createEntity: when it fails, the old bubble is
// already gone.
void TmpUserProfile::onUserProfileEvent(const Value& event) {
    auto vindel = hostModule<host::VindelEngine>("TmpUserProfile:onUserProfileEvent");
    if (!vindel || !vindel->shouldShowUserProfile()) return;
    bool forceOpen = field(event, "forceOpen") == Value(true);
    // forceOpen passes this block and nothing else; the user and position checks below still
    // apply.
    if (profileBlocked && !forceOpen) return;
    auto users = hostModule<host::Users>("TmpUserProfile:onUserProfileEvent");
    if (!users) return;
    Value userId = field(event, "userId"), type = field(event, "type");
    bool isMe = users->isMeByVindelId(userId);
    bool notifyAll = field(event, "notifyAll") == Value(true);
    // For the player's own bubble a type is required, and notifyAll makes no difference. For
    // another user, notifyAll is enough by itself; without it, active mode must be on and the user
    // must be in the player's group.
    bool accepted = isMe ? type.truthy() : notifyAll || (isActiveMode && users->isUserInMyGroup(userId));
    if (!accepted) return;

    auto avatars = hostModule<host::Avatar>("TmpUserProfile:onUserProfileEvent");
    auto avatar = avatars ? avatars->get(userId) : nullptr;
    if (!avatar) {
        log("avatar is: nil !!");
        return;
    }
    auto head = avatar->getTopHeadPosition();
    if (!head || !head->get("x").isNumber() || !head->get("y").isNumber()) {
        log("top head position is nil !!");
        return;
    }
    double x = head->get("x").asNumber() * scaleX, y = head->get("y").asNumber();

    // Must run before currUP is filled, since it clears the whole record. It also shows the
    // previous user's small picture again and removes the old entity, which was created from the
    // same template.
    freeCurrEntityAfterClosed();
    auto entity = scene ? scene->createEntity(kTemplate) : nullptr;
    if (!entity) {
        log("error creating entity!");
        return;
    }
    currUP.entity = entity;
    currUP.userId = userId;
    currUP.isMe = isMe;
    auto profiles = hostModule<host::UserProfile>("TmpUserProfile:onUserProfileEvent");
    // May stay null; setParams then works with an empty table and shows blank texts.
    currUP.textFieldsParams = profiles ? profiles->getTextFieldsParams(userId) : nullptr;
    entity->x(x);
    entity->y(y);
    // The prefix decides more than size: playOpen and playClose build the state names from it, and
    // it also governs sounds, timer length, the fields filled in and the analytics report.
    currUP.prefix = type == Value("avatarClicked") ? "big" : "med";
    playOpen("idle", type);
}

// When the player stands up or exits, active mode ends and their bubble starts closing. The last
// line may then ask for a second close, which playClose ignores while the animation is running.
void TmpUserProfile::onServerActivityUpdate(const Value& event) {
    Value type = field(event, "type"), userId = field(event, "userId");
    if (type != Value("Standing") && type != Value("userExit")) return;
    if (isActiveMode)
        if (auto users = hostModule<host::Users>("TmpUserProfile:onServerActivityUpdate"))
            if (users->isMeByVindelId(userId)) endActiveMode();
    if (currUP.entity && currUP.userId == userId) playClose();
}

// Three win types are ignored. The others are shown for the player, whatever user id the event
// carried.
void TmpUserProfile::onWinCallout(const Value& event) {
    Value type = field(event, "type");
    for (const char* ignored : {"WIN1", "WIN2", "WIN3"})
        if (type == Value(ignored)) return;
    auto record = recordOf(event);
    auto users = hostModule<host::Users>("TmpUserProfile:onWinCallout");
    record->set("userId", users ? Value(users->getMyVindelId()) : Value());
    onUserProfileEvent(Value(record));
}

// Fills in the player's id only when the event names no user, unlike onWinCallout and onJoined,
// which overwrite it.
void TmpUserProfile::onShowFSMPicker(const Value& event) {
    auto record = recordOf(event);
    if (record->get("userId").isNil())
        if (auto users = hostModule<host::Users>("TmpUserProfile:onShowFSMPicker"))
            record->set("userId", users->getMyVindelId());
    onUserProfileEvent(Value(record));
}

// The type set here also satisfies onUserProfileEvent, which refuses the player's own bubble when
// the type is empty.
void TmpUserProfile::onJoined(const Value& event) {
    auto record = recordOf(event);
    auto users = hostModule<host::Users>("TmpUserProfile:onJoined");
    record->set("userId", users ? Value(users->getMyVindelId()) : Value());
    record->set("type", "userJoined");
    onUserProfileEvent(Value(record));
}

// The bubble belongs to whoever started the treat, so the id is taken from the initiator record.
// The event's own type is replaced, and playOpen uses the new one to choose the message.
void TmpUserProfile::onShowTreatEvent(const Value& event) {
    auto record = recordOf(event);
    record->set("userId", field(record->get("initiator"), "stringUserId"));
    record->set("type", "sharedBalloons");
    onUserProfileEvent(Value(record));
}

void TmpUserProfile::onGameUIHideStarted(const Value&) { playClose(); }

// Does nothing when no timer is set. Dropping the handle keeps a killed timer from being killed
// again.
void TmpUserProfile::killTimer() {
    if (currUP.timer) currUP.timer->kill();
    currUP.timer.reset();
}

// Acts on the user in currUP, so it has to be called while userId is still set. playOpen hides the
// avatar's small picture and freeCurrEntityAfterClosed brings it back.
void TmpUserProfile::setSmallProfileVisibility(bool visible) {
    auto avatars = hostModule<host::Avatar>();
    if (auto avatar = avatars ? avatars->get(currUP.userId) : nullptr) avatar->setProfilePicVisibility(visible);
}

// Serves both a new bubble and a medium one growing to big. It expects currUP.entity, userId and
// prefix to be set, and the prefix to be med or big.
void TmpUserProfile::playOpen(const std::string& clickFrom, const Value& type) {
    auto entity = currUP.entity;
    if (!entity) {
        log("TmpUserProfile:playOpen - no bubble to open");
        return;
    }
    bool big = currUP.prefix == "big";
    if (big && scene) scene->playSound(kOpenSound);
    setSmallProfileVisibility(false);

    // The old countdown goes first; otherwise a medium bubble's timer could close the big one
    // early.
    killTimer();
    if (auto timers = hostModule<host::Timer>("TmpUserProfile:playOpen"))
        currUP.timer = timers->createTimer(big ? kBigSeconds : kMediumSeconds, 1, Value(self<TmpUserProfile>()),
                                           Function::method<&T::onTimerEnded>("onTimerEnded"));

    // Detached before the state changes, so a callback meant for the previous animation is not
    // left attached to the new one. The names medOpen and bigOpen made here are the ones
    // onTouchEvent compares with.
    entity->removeStateEndEventListener();
    entity->setState(currUP.prefix + "Open");
    entity->addStateEndEventListener(Value(self<TmpUserProfile>()),
                                     Function::method<&T::onOpenStateAnimEnded>("onOpenStateAnimEnded"));

    // The type doubles as a state name of the message entity. A type it has no state for leaves
    // the message as it was.
    if (type.truthy())
        if (auto msg = entity->get("msgEnt"); msg && msg->hasState(type)) msg->setState(type);

    // Stays empty when the user has no bigPicUrl text or the download module is unavailable.
    // Without a bundle id, or without the holder entity, the picture is set by user id instead.
    std::optional<std::string> bundleId;
    auto users = hostModule<host::Users>("TmpUserProfile:playOpen");
    Value url = field(users ? users->getData(currUP.userId) : nullptr, "bigPicUrl");
    if (url.isString())
        if (auto downloads = hostModule<host::DownloadManager>("TmpUserProfile:playOpen"))
            bundleId = downloads->hashResourceURL(url.asString());
    auto holder = bundleId ? entity->get("profilePicHolder") : nullptr;
    if (holder)
        holder->attachUserImageByBundleId(*bundleId, currUP.userId);
    else
        entity->setPicHolderUserImage("profilePicHolder", currUP.userId);
    entity->setPicHolderUserImage("flagPicHolder", currUP.userId, true);

    setParams();
    if (big) reportOpen(clickFrom);
}

// Nothing follows the opening animation; the bubble stays up until the timer, a touch or an event
// closes it.
void TmpUserProfile::onOpenStateAnimEnded() {
    if (currUP.entity) currUP.entity->removeStateEndEventListener();
}

// Starts the closing animation; the entity is freed when that ends. Without an entity there is
// nothing to animate, so the record is cleared at once.
void TmpUserProfile::playClose(std::optional<bool> sound) {
    auto entity = currUP.entity;
    if (!entity) {
        freeCurrEntityAfterClosed();
        return;
    }
    // The timer is not stopped here and may fire during the animation. This check makes such a
    // repeated close harmless instead of restarting the animation.
    if (currUP.playingCloseAnim) return;
    // Sound is on unless the caller turns it off, but a medium bubble closes silently even when
    // the caller passes true.
    bool withSound = sound.value_or(true) && currUP.prefix != "med";
    currUP.playingCloseAnim = true;
    entity->removeStateEndEventListener();
    entity->setState(currUP.prefix + "Close");
    entity->addStateEndEventListener(Value(self<TmpUserProfile>()),
                                     Function::method<&T::onCloseStateAnimEnded>("onCloseStateAnimEnded"));
    if (withSound && scene) scene->playSound(kCloseSound);
    setParams();
}

void TmpUserProfile::onCloseStateAnimEnded() { freeCurrEntityAfterClosed(); }

void TmpUserProfile::onTimerEnded() {
    // The timer has already fired, so the handle is dropped without a kill.
    currUP.timer.reset();
    if (destroyed_) return;
    if (currUP.entity) playClose();
}

// Ends the bubble immediately, without animation, and can be called when none exists. The user id
// must survive until the small picture is visible again, so currUP is cleared last.
void TmpUserProfile::freeCurrEntityAfterClosed() {
    if (auto entity = currUP.entity) {
        entity->removeStateEndEventListener();
        if (scene) scene->removeEntity(kTemplate);
        // The creator's reference, which the bubble took with createEntity.
        entity->release();
    }
    if (!currUP.userId.isNil()) setSmallProfileVisibility(true);
    killTimer();
    currUP = {};
}

// A missing child is logged and skipped, so the remaining texts are still filled in.
void TmpUserProfile::setParamsAux(const char* childId, const std::string& text, double charSpace) {
    auto child = currUP.entity ? currUP.entity->get(childId) : nullptr;
    if (!child) {
        log(std::string("TmpUserProfile:setParamsAux - didn't find ") + childId);
        return;
    }
    child->setStringWithParams(text, true, charSpace);
}

// Both forms get the name and the frame; the remaining fields are filled in for the big form
// alone.
void TmpUserProfile::setParams() {
    if (!currUP.entity) return;
    TableRef fields = currUP.textFieldsParams ? currUP.textFieldsParams : Table::make();
    setParamsAux("nameTXTMC", runtime::toUpper(shownText(fields->get("userName"))), 0);
    if (auto frame = currUP.entity->get("innerPicEntity"))
        frame->setState(currUP.isMe ? "me" : "other");
    else
        log("TmpUserProfile:setInnerFrame - didn't find innerPicEntity");
    if (currUP.prefix != "big") return;
    setParamsAux("countryLabelTXT", "LOCATION", 0);
    setParamsAux("zodiacLabelTXT", "ZODIAC", 0);
    setParamsAux("recordLabelTXT", "TOP WIN", 0);
    // The state takes precedence over the country: Ohio shows as OHIO whatever the country is.
    // With no state and the country text (null), the bubble shows N/A, while an empty country
    // stays blank.
    std::string state = shownText(fields->get("userUSAState"));
    std::string location = state.empty() ? shownText(fields->get("userCountry")) : state;
    if (location == "(null)") location = "N/A";
    setParamsAux("countryTXTMC", runtime::toUpper(location), 1);
    setParamsAux("recordTXTMC", runtime::toUpper(shownText(fields->get("userRecord"))), 1);
    setParamsAux("levelNumberTXTMC", runtime::toUpper(shownText(fields->get("userLevel"))), -1);
    setZodiacStateAndTXT();
}

// Looks up the sign's name by number: 5 gives TAURUS. A missing value becomes -1, and fractions
// such as 2.5 are rejected too, so the cast to an index loses nothing.
void TmpUserProfile::setZodiacStateAndTXT() {
    Value zodiac = currUP.textFieldsParams ? currUP.textFieldsParams->get("userZodiac") : Value();
    double n = zodiac.isNumber() ? zodiac.asNumber() : -1;
    // A number outside the table shows "N/A" and leaves the sign as it is.
    bool known = n >= 0 && n <= 12 && n == std::floor(n);
    if (known)
        if (auto sign = currUP.entity->get("zodiacsMainEntity")) sign->setState("z" + runtime::numberText(n));
    setParamsAux("zodiacTXTMC", runtime::toUpper(known ? kZodiacNames[static_cast<int>(n)] : "N/A"), 1);
}

// Called for big bubbles. clickFrom is medium when a medium bubble was enlarged and idle when the
// big one opened directly. Balance, level and the like come from the analytics module;
// targetDulmId concerns the bubble's user.
void TmpUserProfile::reportOpen(const std::string& clickFrom) {
    auto analytics = hostModule<host::Analytics>("TmpUserProfile:reportOpen");
    if (!analytics) return;
    auto users = hostModule<host::Users>("TmpUserProfile:reportOpen");
    // The bubble's user id goes in as the room user's Kestov id, as the report has always sent it.
    Value dulmId = users ? users->getRoomUserDulmIdByKestovId(currUP.userId) : Value();
    analytics->reportAnalytics("profile", "profile", "openProfile",
                               Table::record({{"balance", analytics->getBalance()},
                                              {"xp", analytics->getXP()},
                                              {"casinoLevel", analytics->getCasinoLevel()},
                                              {"gameBrand", analytics->getGameBrand()},
                                              {"targetDulmId", dulmId},
                                              {"clickFrom", clickFrom}}));
}

// Sets destroyed_ first so that a late scene or timer callback returns early. The bubble is freed
// directly instead of through playClose, because no animation can finish once the scene is gone.
void TmpUserProfile::destroy() {
    destroyed_ = true;
    freeCurrEntityAfterClosed();
    if (auto events = hostModule<host::Events>()) {
        events->removeEventListener(kGameDisplayed, listenerId);
        // Outside active mode these listeners were either not registered yet or already removed by
        // endActiveMode.
        if (isActiveMode)
            for (const auto& l : kActiveListeners) events->removeEventListener(l.eventId, listenerId);
    }
    isActiveMode = false;
    // Comes after the bubble is freed, since removing its entity needs the scene. The scene leaves
    // the manager before its reference is released.
    if (scene) {
        if (auto scenes = hostModule<host::GameScene>()) scenes->removeFromManager(scene);
        // Ours since createFromFileAsync; a load still pending never calls back once it is released.
        scene->release();
    }
    scene.reset();
}

}  // namespace orvo
