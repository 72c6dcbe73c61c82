/*
 * Answers the scripts' questions about the lobby, the slot machines and the device from the
 * desktop's settings, and writes a log line where a device would open a screen or sign in. The
 * settings are shared and read at each call, so a change shows in the next answer, and tables from
 * them are handed out as deep copies. The machine in currentMachine decides whether a game is
 * active; leaving clears it and posts the closing event. Sleeping is tied to the host's frame
 * clock and blocks only on the scenario thread.
 */
#include "host/desktop/DesktopLobbyModules.h"
#include "host/desktop/ScenarioThread.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "host/core/DeepCopy.h"
#include "host/core/Json.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopVenueMenuModules.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/scene/FrameScene.h"
#include "runtime/Table.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// A machine known by its ui name only; its data is looked up in the settings at each call, not
// stored here.
class DesktopSlotMachine : public SlotMachine {
public:
    DesktopSlotMachine(std::shared_ptr<const DesktopLobbySettings> settings, std::string uiName)
        : settings_(std::move(settings)), uiName_(std::move(uiName)) {}
    TableRef getGameData() override {
        Value record = settings_->machine(uiName_);
        // Copied so that a script changing the record doesn't change the settings. A machine
        // without a record still gets a table with its name.
        if (record.isTable()) return deepCopy(record).asTable();
        return Table::record({{"uiName", uiName_}});
    }
    // The machine record's `assetKey`, else its ui name.
    std::string getAssetKey() override {
        Value key = runtime::field(settings_->machine(uiName_), "assetKey");
        return key.isString() ? key.asString() : uiName_;
    }

private:
    std::shared_ptr<const DesktopLobbySettings> settings_;
    std::string uiName_;
};

}  // namespace

// A held scene comes first as long as it is a FrameScene that hasn't been released. Otherwise the
// scene is looked up by the id in the settings, and an empty id means there is none.
std::shared_ptr<Scene> DesktopGameFrame::doGetScene() {
    if (auto held = std::dynamic_pointer_cast<FrameScene>(scene_); held && !held->released()) return scene_;
    const std::string& id = settings_->frameSceneId;
    if (id.empty()) return nullptr;
    auto scenes = host_.module<GameScene>();
    return scenes ? scenes->getSceneById(Value(id)) : nullptr;
}

std::shared_ptr<Entity> DesktopGameFrame::doGetGamesButton() {
    auto scene = doGetScene();
    return scene ? scene->get(Value(kGamesButton)) : nullptr;
}

// The centre of the games button, or null without a button or bounds. Bounds of x 100, y 10, w 40,
// h 20 give x 120, y 20; a field that is no number counts as 0.
runtime::TableRef DesktopGameFrame::doGetGamesPosition() {
    auto button = doGetGamesButton();
    auto bounds = button ? button->getBounds() : nullptr;
    if (!bounds) return nullptr;
    auto number = [&](const char* key) { return runtime::toNumber(bounds->get(key)).value_or(0); };
    return Table::record({{"x", number("x") + number("w") / 2}, {"y", number("y") + number("h") / 2}});
}

std::shared_ptr<SlotMachine> DesktopSlotsGame::doGetCurrent() {
    if (settings_->currentMachine.empty()) return nullptr;
    // Each call makes a new object, so two results for one machine are different pointers. The
    // object keeps its name after the player leaves the game.
    return std::make_shared<DesktopSlotMachine>(settings_, settings_->currentMachine);
}

void DesktopSlotsGame::doLeaveGame(const Value& /*flag*/) {
    // Read before the name is cleared, so that leaving without a current machine, or leaving
    // twice, posts no second closing event.
    bool seated = !settings_->currentMachine.empty();
    settings_->currentMachine.clear();
    if (!seated || !host_) return;
    Host& host = *host_;
    // Posted, not dispatched here, so the listeners run after this call and already find no active
    // game. The host is captured instead of `this`, which may be gone by then.
    host.post(nullptr, [&host] {
        auto events = host.module<Events>();
        if (events) events->dispatch("EVENT_GAME_CLOSED", venueEventPayload(host, "EVENT_GAME_CLOSED", Value()));
    });
}

bool DesktopSlotsGame::doIsActiveGame() { return !settings_->currentMachine.empty(); }

double DesktopSlotsGame::doGetNumOfBonusGamesInCasino() { return settings_->bonusGamesInCasino; }

Value DesktopSlotsGame::doGetCurrBonusUIName() { return settings_->currBonusUIName; }

// A desktop bonus game's package is keyed by its ui name.
Value DesktopSlotsGame::doGetCurrentBonusKey() { return settings_->currBonusUIName; }

Value DesktopSlotsGame::doGetCurrRunOnDownloadBonusUIName() { return settings_->runOnDownloadBonusUIName; }

TableRef DesktopSlotsGame::doGetGamesData() {
    // Null when the settings hold no table; otherwise a copy the caller may change freely.
    return settings_->games.isTable() ? deepCopy(settings_->games).asTable() : nullptr;
}

bool DesktopScriptUtils::doIsMemoryLow() { return settings_->memoryLow; }

void DesktopScriptUtils::doAppResetAndLogin() {
    // Counted as well as logged, as nothing else here changes when a reset is asked for.
    ++resets_;
    host_.write("ScriptUtils: appResetAndLogin asked for; the desktop restarts nothing");
}

void DesktopScriptUtils::doConnectToFB() {
    host_.write("ScriptUtils: Facebook sign-in asked for; the desktop signs in nowhere");
}

void DesktopScriptUtils::doConnectToApple() {
    host_.write("ScriptUtils: Apple sign-in asked for; the desktop signs in nowhere");
}

Value DesktopScriptUtils::doIsConnectedToFB() { return settings_->fbConnected; }

void DesktopScriptUtils::doSendFBGameRequest(const Value& request) {
    host_.write("ScriptUtils: game request with the filter " +
                runtime::toText(runtime::field(request, "gameRequestFilter")) + "; the desktop sends it nowhere");
}

void DesktopScriptUtils::doOpenSingleFAQ(const Value& faqId) {
    host_.write("ScriptUtils: FAQ page " + runtime::toText(faqId) + " asked for");
}

void DesktopScriptUtils::doOpenSupportDialog() { host_.write("ScriptUtils: the support screen asked for"); }

void DesktopScriptUtils::doUpdateOnInternalAttPopupClosed() {
    // The prepared answers belong to DesktopHost, so under another kind of host there is none. The
    // answer only adds to the log line; it changes no state here.
    auto* desktop = dynamic_cast<DesktopHost*>(&host_);
    auto answer = desktop ? desktop->answers().take("permission") : std::nullopt;
    host_.write("ScriptUtils: the tracking-consent step goes on" +
                (answer ? ", answered " + runtime::toText(*answer) : std::string()));
}

void DesktopScriptUtils::doRequestInAppReview() { host_.write("ScriptUtils: the review prompt asked for"); }

void DesktopScriptUtils::doSendUserToStore() { host_.write("ScriptUtils: the store page asked for"); }

// Returns to the caller, so script code after exitApp still runs.
void DesktopScriptUtils::doExitApp() { host_.write("ScriptUtils: exitApp asked for; the desktop runner goes on"); }

void DesktopScriptUtils::doClearCache(const Value& topic) {
    // Nil stands for the whole cache and is logged as "(all)"; the call writes this line and
    // clears nothing.
    host_.write("ScriptUtils: clearCache " + (topic.isNil() ? std::string("(all)") : runtime::toText(topic)));
}

void DesktopScriptUtils::doShowDisconnectionPopupNew() {
    host_.write("ScriptUtils: the disconnection popup asked for");
}

void DesktopScriptUtils::doCrashlyticLogException(const std::string& message) {
    host_.write("ScriptUtils: non-fatal report \"" + message + "\"");
}

// The runner writes its log to standard output; this is the name a mail would attach.
std::string DesktopScriptUtils::doGetLogFilePath() { return "orvo-desktop.log"; }

TableRef DesktopScriptUtils::doGetLocalTimeObj() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the caller's own struct instead of a shared static one, which matters with
    // a scenario thread beside the main one.
    localtime_r(&now, &local);
    // The C library counts months from 0 and years from 1900, so March 2024 arrives as 2 and 124
    // and leaves as 3 and 2024.
    return Table::record({{"hours", local.tm_hour},
                          {"minutes", local.tm_min},
                          {"seconds", local.tm_sec},
                          {"monthDay", local.tm_mday},
                          {"month", local.tm_mon + 1},
                          {"year", local.tm_year + 1900}});
}

void DesktopScriptUtils::doSendMail(const std::string& subject, const std::string& /*body*/,
                                    const std::string& attachment) {
    // The body is left out of the log; only the subject and the attachment's name are written.
    host_.write("ScriptUtils: mail \"" + subject + "\" with " + attachment);
}

void DesktopScriptUtils::doSleep(double milliseconds) {
    if (!ScenarioThread::onScenarioThread()) {
        host_.write("[WARN] ScriptUtils.sleep: not on the scenario thread, nothing to block");
        return;
    }
    double seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    // The condition is never true, so the wait ends by time alone: 1500 milliseconds last until
    // the frame clock has moved on by 1.5 seconds.
    ScenarioThread::waitUntil(host_, host_.time() + seconds, [] { return false; });
}

// Null for every failure, but not each is logged: a path that is no text or a file that can't be
// opened gives null silently, while content that is no JSON table also writes a warning.
TableRef DesktopScriptUtils::doJsonFileToScriptTable(const Value& path, const Value& /*optional*/) {
    if (!path.isString()) return nullptr;
    std::ifstream in(path.asString(), std::ios::binary);
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto value = parseJson(text.str(), &error);
    if (!value || !value->isTable()) {
        // The parser's message is added only if there is one; a file holding just 5 parses without
        // an error and still fails for not being a table.
        host_.write("[WARN] ScriptUtils.jsonFileToScriptTable: " + path.asString() + " is no JSON object" +
                    (error.empty() ? std::string() : ": " + error));
        return nullptr;
    }
    return value->asTable();
}

// Takes any JSON value, not just tables, so "5" gives a number. Text that can't be parsed gives
// nil without a warning.
Value DesktopScriptUtils::doJsonStringToScriptTable(const std::string& text) {
    auto value = parseJson(text);
    return value ? *value : Value();
}

}  // namespace host
