/*
 * Builds the table of cheats that the client runs itself, grouped by folder path. Each record
 * carries a function that calls a host module, gets the cheat's own record as its first argument
 * and reads typed input from there. The small helpers above build() wrap the host calls, so most
 * entries are a single line. table() builds the list on first use and keeps it in DevMenuState,
 * and both C++ and script callers get that same table. A host without some module still gets the
 * full list, and only the cheats that need the module fail when run.
 */
#include "features/DevMenu/config/clientCheats.h"

#include <initializer_list>

#include "features/DevMenu/DevMenuState.h"
#include "host/modules/Ads.h"
#include "host/modules/Alerts.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/CDSHandlerDebug.h"
#include "host/modules/Debug.h"
#include "host/modules/Events.h"
#include "host/modules/Game.h"
#include "host/modules/GamingNetwork.h"
#include "host/modules/Haptic.h"
#include "host/modules/Notifications.h"
#include "host/modules/Popup.h"
#include "host/modules/Ravlo.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/SmartAsset.h"
#include "host/modules/Velmar.h"
#include "host/modules/VindelFileUtils.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "util/hostModule.h"

namespace orvo::devmenu::clientCheats {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// The host module the cheat calls; a host without it fails the run with the cheat's execution error.
template <class T>
std::shared_ptr<T> need() {
    // Looked up on every call and never while the table is built, so a missing module shows only
    // when a cheat that needs it runs.
    auto module = hostModule<T>();
    if (!module) throw runtime::ScriptError("the host offers no " + std::string(T::kName));
    return module;
}

using Action = std::function<void(const TableRef& cheat)>;

// Collects the records in the order they are added. They are not normalised here: the display
// texts, for example, are what Validator::validateCheat adds to a record.
struct Builder {
    TableRef list = Table::make();
    void add(const char* folder, const char* id, const char* caption, const char* subtitle, Action action,
             bool keyboard = false) {
        auto record = Table::record({{"hierarchy_position", folder},
                                     {"cheat_id", id},
                                     {"caption", caption},
                                     {"subtitle", subtitle},
                                     {"functionToCall", Value(runtime::Function::closure(
                                                            [action](runtime::Args a) -> Value {
                                                                // The record comes in as an argument and is not
                                                                // captured; a captured one would hold its own
                                                                // function and the two would keep each other alive.
                                                                action(runtime::argAt(a, 0).asTable());
                                                                return {};
                                                            },
                                                            id))}});
        // Goes with the actions that read keyBoardText through typedNumber or typedText. A new
        // cheat that uses either needs this flag too; the other records leave the field absent.
        if (keyboard) record->set("requiresKeyboardInput", true);
        list->append(Value(record));
    }
};

// The typed text as a number, absent when it is none.
Value typedNumber(const TableRef& cheat) {
    auto n = runtime::toNumber(runtime::field(cheat, "keyBoardText"));
    // The callers pass an absent number on to the host as nil; it is not replaced by zero.
    return n ? Value(*n) : Value();
}

std::string typedText(const TableRef& cheat) {
    Value text = runtime::field(cheat, "keyBoardText");
    // An absent text becomes the empty text here, so toText never sees a nil and cannot turn it
    // into a word of its own.
    return text.isNil() ? std::string() : runtime::toText(text);
}

void dispatch(const char* eventId, const Value& payload = {}) { need<host::Events>()->dispatch(eventId, payload); }

void trigger(const char* name, std::initializer_list<std::pair<Value, Value>> postParams = {}) {
    // The fields go one level down, under postParams. Without any, as in trigger("lowBalance"),
    // the host gets nil and not an empty record.
    Value params =
        postParams.size() ? Value(Table::record({{"postParams", Value(Table::record(postParams))}})) : Value();
    need<host::CDSHandler>()->internalTrigger(name, params);
}

void alert(const std::string& title, const std::string& text, const std::string& button) {
    need<host::Alerts>()->showSimpleAlert(title, text, button, false);
}

// Calls a Ravlo member chosen by pointer, at once. The list's values live until the call has
// returned, so they need no copy; a cheat that calls later has to own its arguments, as `call` in
// build() does.
void ravlo(void (host::Ravlo::*call)(runtime::Args), std::initializer_list<Value> args = {}) {
    (need<host::Ravlo>().get()->*call)(runtime::Args(args.begin(), args.size()));
}

std::string assetVersion(const std::string& key) {
    TableRef details = need<host::SmartAsset>()->getDataDetails(key);
    // Missing details end the run with an error that names the asset, before the version is read
    // from a null table.
    if (!details) throw runtime::ScriptError("the host has no details of the smart asset " + key);
    return runtime::toText(details->get("assetVer"));
}

void gamesVersion() {
    auto slots = need<host::SlotsGame>();
    std::string machine;
    // Kept apart from the version text, so that a machine with an empty version still shows the
    // "slotsVer=" label, while no machine leaves the alert's text empty.
    bool hasMachine = false;
    if (auto current = slots->getCurrent()) {
        machine = assetVersion(current->getAssetKey());
        hasMachine = true;
    }
    Value bonusKey = slots->getCurrentBonusKey();
    std::string bonus = "nil";
    // Without a current bonus the title reads "bigBonusVer=nil"; an empty key counts as none and
    // is not looked up.
    if (bonusKey.isString() && !bonusKey.asString().empty()) bonus = assetVersion(bonusKey.asString());
    alert("bigBonusVer=" + bonus, hasMachine ? "slotsVer=" + machine : "", "Ok");
}

void sendLog() {
    auto utils = need<host::ScriptUtils>();
    std::string path = utils->getLogFilePath();
    TableRef t = utils->getLocalTimeObj();
    auto part = [&](const char* key) { return runtime::toText(runtime::field(t, key)); };
    // The parts are joined as they come, without padding, and the day stands before the month: 9
    // hours, 5 minutes and 7 seconds read "9:5:7". The same text goes into the mail's subject and
    // body.
    std::string date = part("hours") + ":" + part("minutes") + ":" + part("seconds") + " " + part("monthDay") + "/" +
                       part("month") + "/" + part("year");
    utils->sendMail("Session Log " + date, "Session log file from " + date + " attached", path);
}

// Sends 28 calls in a row with fixed test values, 14 of them level-ups. There is no pause between
// them, and an error raised by one ends the run, so those after it are not sent.
void allRavloTriggers() {
    using R = host::Ravlo;
    ravlo(&R::sendCustomEvent, {"custom_key", Value(Table::record({{"paramX", "1"}, {"paramY", "2"}}))});
    ravlo(&R::onCollectDailyBonus, {9999});
    ravlo(&R::onCollectTimeReward, {9999});
    ravlo(&R::onFirstShowLobby);
    ravlo(&R::onLowBalance, {"testGame", "testAction"});
    for (int level : {2, 5, 8, 11, 18, 26, 33, 41, 61, 90, 123, 140, 180, 250}) ravlo(&R::onLevelUp, {level});
    ravlo(&R::onFinishedGuide);
    ravlo(&R::onStartPlay, {"testGame"});
    ravlo(&R::onGameWon, {"testGame", 9999});
    ravlo(&R::onViewStore, {"testStore"});
    ravlo(&R::onPurchaseAttempt, {"testSku", "testBundle", 9999});
    ravlo(&R::onPurchaseComplete, {"testSku", "testBundle", 9999});
    // The same purchase again with two further arguments, so that both the short and the long form
    // are sent.
    ravlo(&R::onPurchaseComplete, {"testSku", "testBundle", 9999, 2, 1});
    ravlo(&R::onRewardsShown);
    ravlo(&R::onRewardPurchased, {"testPartner", 9999, 99999, "testRewardId"});
}

void rewardedVideo() {
    auto ads = need<host::Ads>();
    const std::string placement = "ImGui";
    // A placement the host does not accept ends the run silently, with neither a log line nor an
    // alert.
    if (!ads->isValidPlacement(placement)) return;
    TableRef reward = ads->getRewardDescriptor(placement);
    // The reward is logged before the video is asked for, so it appears in the log even when no
    // video is available.
    log("ImGui placement will earn you " + runtime::toText(runtime::field(reward, "rewardAmount")) + " " +
        runtime::toText(runtime::field(reward, "rewardName")));
    if (ads->isVideoAvailable(placement)) {
        log("ImGui has available video");
        ads->showRewardedVideo(placement);
    }
}

// Adds every client cheat in one fixed order. Actions run long after this function has returned,
// so they must capture by value; a reference to a local such as `utils` or `b` would dangle.
TableRef build() {
    Builder b;
    using R = host::Ravlo;
    const char* cheats = "Cheats";
    auto utils = [] { return need<host::ScriptUtils>(); };
    b.add(cheats, "ClearCacheAll", "Clear Cache", "Clear the apps cache files", [=](auto&) { utils()->clearCache(); });
    // Reaches the record just added by its position, counted from 1. A cheat added ahead of
    // ClearCacheAll would receive this description in its place.
    b.list->get(1).asTable()->set("description",
                                  "this is a description for the clear cache cheat.\nThis cheat will clear the "
                                  "device's cache files when activated.\nHave fun clearing cache files :)");
    b.add(cheats, "ClearCacheSmartAsset", "Clear SmartAsset Cache", "Clear the apps cache topic: \"SMART_ASSET\"",
          [=](auto&) { utils()->clearCache("SMART_ASSET"); });
    b.add("Client/Crashlytics", "CrashApp", "Crash App", "Crash the app",
          [](auto&) { need<host::Debug>()->forceCrash(); });
    b.add(cheats, "AppReset", "App Reset", "reset the app", [=](auto&) { utils()->appResetAndLogin(); });
    // The typed text gives the delay; text that is no number reaches the host as nil.
    b.add(
        "Client/Notifications", "LocalNotification", "Local Notification", "trigger a local notification in X seconds",
        [](const TableRef& c) { need<host::Notifications>()->scheduleDebugNotification(typedNumber(c)); }, true);
    b.add("Client/Notifications", "PushNotification", "Push Notification Test", "trigger a push notification",
          [](auto&) { need<host::Notifications>()->triggerDebugPushNotification(); });
    b.add(cheats, "failBeforeSpin", "Fail Before Spin", "Trigger \"FAIL BEFORE SPIN\"",
          [](auto&) { dispatch("CHEAT_FAIL_BEFORE_SPIN"); });
    b.add(cheats, "failAfterSpin", "Fail After Spin", "Trigger \"FAIL AFTER SPIN\"",
          [](auto&) { dispatch("CHEAT_FAIL_AFTER_SPIN"); });
    b.add(cheats, "ShowLevelUpPopup", "Show LevelUp Popup", "Show the LevelUp popup", [](auto&) {
        // The values are fixed samples and nothing is read from the player's real level or
        // balance.
        need<host::Popup>()->showPopup("NewLevelUpPopup",
                                       Value(Table::record({{"level", 6},
                                                            {"bonusCoins", 1000},
                                                            {"nextLevelMaxBet", 60},
                                                            {"balance", 5000},
                                                            {"balanceVersion", -1},
                                                            {"chequeId", "2222"}})),
                                       true);
    });
    b.add(cheats, "getGamesVer", "Get Game's Version", "Get the game's version", [](auto&) { gamesVersion(); });
    b.add(cheats, "EventsStartPopup", "Show Event's Start Popup", "Show the event's start popup",
          [](auto&) { dispatch("SHOW_PRODUCTS_EVENT_START_POPUP"); });
    b.add(cheats, "EventsEndPopup", "Show Event's End Popup", "Show the event's end popup", [](auto&) {
        // The end popup uses the same event id as the start popup; only the state "end" in the
        // payload tells them apart.
        dispatch("SHOW_PRODUCTS_EVENT_START_POPUP", Value(Table::record({{"state", "end"}})));
    });
    b.add(cheats, "DisconnectionPopup", "Show Disconnection Popup", "Show the disconnection popup",
          [=](auto&) { utils()->showDisconnectionPopupNew(); });
    b.add(cheats, "SpeedFactor", "Speed Factor", "", [](auto&) {
        auto game = need<host::Game>();
        // Works as a switch: a factor above 1 goes back to 1, anything else becomes 10, so running
        // the cheat twice from 1 ends at 1 again.
        game->setSpeedFactor(game->getSpeedFactor() > 1 ? 1 : 10);
    });
    b.add(cheats, "SFSKillConnection", "Kill Connection", "Kill the client connection",
          [](auto&) { need<host::GamingNetwork>()->killConnection(); });
    b.add(cheats, "SendLog", "Send Log", "Send the current session's log for examination", [](auto&) { sendLog(); });
    b.add(cheats, "SendAdjustVerboseLogs", "Send Adjust Verbose Logs", "",
          [](auto&) { need<host::VindelFileUtils>()->shareFilteredLogcatByMail("Adjust"); });
    b.add(
        "Client/Crashlytics", "crashlyticException", "Log non-fatal", "Enter exception message",
        [=](const TableRef& c) { utils()->crashlyticLogException(typedText(c)); }, true);
    b.add(cheats, "presentRoomId", "presentRoomId", "", [](auto&) {
        auto network = need<host::GamingNetwork>();
        // The room id is asked for only while connected; otherwise the alert says that there is
        // none.
        if (network->isConnected()) {
            alert(network->getRoomId(),
                  "Notice - This might not be the current room in the server. The Server can change the room after "
                  "the connection to the SFS and the client is not updated about it.",
                  "Ok");
        } else {
            alert("No roomId", "Client is not connected to SFS", "Ok");
        }
    });
    b.add(cheats, "requestInAppReview", "Request In App Review", "", [=](auto&) { utils()->requestInAppReview(); });
    b.add(cheats, "NoBoosters", "No Boosters", "", [](auto&) {
        // The numbers in these trigger fields are written as texts, here "0" and not 0; the login
        // triggers below do the same.
        trigger("productEvent", {{"action", "popBalloon"}, {"totalBoosters", "0"}});
    });
    b.add(cheats, "productEvent1", "Product Event 1", "", [](auto&) {
        trigger("productEvent", {{"action", "popBalloon"}, {"totalBoosters", "99999999"}});
    });
    b.add(cheats, "productEvent2", "Product Event 2", "", [](auto&) {
        trigger("productEvent", {{"action", "popBalloon"}, {"totalBoosters", "99999998"}});
    });
    b.add(cheats, "lowBalance", "Low Balance", "", [](auto&) { trigger("lowBalance"); });
    b.add(cheats, "postPurchase", "postPurchase", "", [](auto&) { trigger("postPurchase"); });
    b.add(cheats, "bonusEnd", "bonusEnd", "", [](auto&) { trigger("bonusEnd"); });
    auto gameRequest = [=](std::initializer_list<std::pair<Value, Value>> fields) {
        // The list must become a record here, while this call runs: its values are gone by the
        // time the returned action is used. The one record then serves every run of that cheat.
        auto record = Value(Table::record(fields));
        return [=](auto&) { utils()->sendFBGameRequest(record); };
    };
    // This request leaves gameRequestFilter out altogether; the next two differ from it only by
    // that field.
    b.add(cheats, "fbRequestNoFilter", "fbRequestNoFilter", "", gameRequest({{"gameRequestData", "1000000"}}));
    b.add(cheats, "fbRequestAppUsers", "fbRequestAppUsers", "",
          gameRequest({{"gameRequestData", "1000000"}, {"gameRequestFilter", "appUsers"}}));
    b.add(cheats, "fbRequestAppNonUsers", "fbRequestAppNonUsers", "",
          gameRequest({{"gameRequestData", "1000000"}, {"gameRequestFilter", "appNonUsers"}}));
    b.add(cheats, "loginStarterPack", "login Starter", "", [](auto&) {
        trigger("login", {{"ageHours", "1000"}, {"level", "25"}});
    });
    // Sends the fields of loginStarterPack and adds hoursSinceLastPurchase.
    b.add(cheats, "loginPreview", "login Preview", "", [](auto&) {
        trigger("login", {{"ageHours", "1000"}, {"level", "25"}, {"hoursSinceLastPurchase", "1000"}});
    });
    b.add(cheats, "inbox", "inbox", "", [](auto&) { trigger("inbox"); });

    const char* partner = "Client/Ravlo";
    // The action owns a vector of the arguments, since it runs after build() has ended, and gives
    // Ravlo a view of it on each run. A record among them is made once and shared by all runs.
    auto call = [](void (R::*member)(runtime::Args), std::vector<Value> args) {
        return [member, args](auto&) { (need<R>().get()->*member)(runtime::Args(args)); };
    };
    b.add(partner, "resetPurchase", "resetPurchase", "",
          call(&R::sendPurchaseCompleteEvent, {"test-sku", "reset", 0, 0, 0}));
    b.add(partner, "testPurchase", "testPurchase", "",
          call(&R::sendPurchaseCompleteEvent, {"test-sku", "purchase-test", 50}));
    // The first-time variants differ from the plain one by a second argument of 1: this sends 100
    // and 1, DailyBonus just 100.
    b.add(partner, "firstDailyBonus", "firstDailyBonus", "", call(&R::sendCollectDailyBonusEvent, {100, 1}));
    b.add(partner, "DailyBonus", "DailyBonus", "", call(&R::sendCollectDailyBonusEvent, {100}));
    b.add(partner, "firstTimeCollect", "firstTimeCollect", "", call(&R::sendCollectTimeRewardEvent, {50, 1}));
    b.add(partner, "finishGuide", "finishGuide", "", call(&R::sendFinishedGuideEvent, {}));
    b.add(partner, "gameWon", "gameWon", "", call(&R::sendGameWonEvent, {"testGame", 4000}));
    b.add(partner, "customEvent", "customEvent", "",
          call(&R::sendCustomEvent,
               {"custom_event", Value(Table::record({{"custom1", "data1"}, {"custom2", "data2"}}))}));
    // The set, get and remove cheats share the key "att_test", so they can be run in turn to
    // follow one attribute; a change of the key has to be made in all three.
    b.add(partner, "setCustomAtt", "setCustomAtt", "", call(&R::setCustomCustomerAttribute, {"att_test", "TEST"}));
    b.add(partner, "getCustomAtt", "getCustomAtt", "", [](auto&) {
        // Written out and not made with `call`, because the answer is needed for the alert. The
        // second argument is the text offered as the default.
        Value value = need<R>()->getCustomCustomerAttribute("att_test", "NO ATTRIBUTE FOUND");
        alert("RavloCheck", "Custom attribute valeu is " + runtime::toText(value), "OK");
    });
    b.add(partner, "removeCustomAtt", "removeCustomAtt", "", call(&R::removeCustomCustomerAttribute, {"att_test"}));
    b.add(partner, "testAllRavloTriggers", "testAllRavloTriggers", "", [](auto&) { allRavloTriggers(); });

    const char* haptics = "Client/Haptics";
    // Intensity comes first, then the duration in milliseconds: the strong cheats pass 100, the
    // soft ones 25. The duration is a Value so that it can be left out.
    auto vibrate = [](double intensity, Value ms) {
        return [=](auto&) { need<host::Haptic>()->vibrateStart(intensity, ms); };
    };
    b.add(haptics, "vibrate100msStrong", "Strong short haptic", "Vibrate strong for 100 ms", vibrate(100, 100));
    b.add(haptics, "vibrate100msSoft", "Soft short haptic", "Vibrate soft for 100 ms", vibrate(25, 100));
    b.add(haptics, "vibrate600msStrong", "Strong long haptic", "Vibrate strong for 600 ms", vibrate(100, 600));
    b.add(haptics, "vibrate600msSoft", "Soft long haptic", "Vibrate soft for 600 ms", vibrate(25, 600));
    // Passes nil as the duration, so no length is asked for; vibrateStop below is the cheat that
    // ends a vibration.
    b.add(haptics, "vibrateMaxDurationMedium", "Turn on medium haptic", "Vibrate medium intensity",
          vibrate(50, Value()));
    b.add(haptics, "vibrateStop", "Turn off ongoing haptic", "Stop vibration",
          [](auto&) { need<host::Haptic>()->vibrateStop(); });

    b.add("Client/Ads", "showRewardedVideo", "Show rewarded video", "", [](auto&) { rewardedVideo(); });

    const char* loyalty = "Client/Velmar";
    const char* company = "Add Velmar Points (for company users only)";
    // Makes the action for a fixed amount. The cheat with a typed amount calls the host itself,
    // since its number is known only when it runs.
    auto points = [](Value n) { return [=](auto&) { need<host::Velmar>()->addVelmarPoints(n); }; };
    b.add(loyalty, "add10VelmarPoints", "Add 10 Velmar Points", company, points(10));
    b.add(loyalty, "add20VelmarPoints", "Add 20 Velmar Points", company, points(20));
    b.add(loyalty, "add50VelmarPoints", "Add 50 Velmar Points", company, points(50));
    b.add(loyalty, "add500VelmarPoints", "Add 500 Velmar Points", company, points(500));
    b.add(
        loyalty, "addXVelmarPoints", "Add X Velmar Points", company,
        [](const TableRef& c) { need<host::Velmar>()->addVelmarPoints(typedNumber(c)); }, true);
    b.add(loyalty, "refreshVelmarPoints", "Refresh Velmar Points", "Fetches Velmar Points from the server",
          [](auto&) { need<host::Velmar>()->refreshVelmarStatus(); });
    // AdsDebug is looked up separately from the Ads module that the rewarded video uses, so either
    // cheat can fail without the other.
    b.add("Client/Ads", "forceUnlockAds", "Force unlock ads", "",
          [](auto&) { need<host::AdsDebug>()->forceUnlockAds(); });
    b.add(
        "Client/CDS", "getCDSItem", "Get CDS Item", "Enter Content Item ID",
        [](const TableRef& c) { need<host::CDSHandlerDebug>()->callCDSGetContentItem(typedText(c)); }, true);
    return b.list;
}

}  // namespace

// Gives out the stored table itself and not a copy, so whatever a caller writes into a record,
// such as the fields validateCheat sets, is still there for the next caller and after a reload of
// the list.
TableRef table() {
    auto& menu = DevMenuState::current();
    if (!menu.clientCheats) menu.clientCheats = build();
    return menu.clientCheats;
}

// Loading the module from a script builds the table if no C++ caller has done so yet; otherwise
// the script gets the existing one.
Value loadClientCheats(runtime::ScriptState&, const std::string&) { return Value(table()); }

}  // namespace orvo::devmenu::clientCheats
