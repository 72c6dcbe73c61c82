#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/desktop/DesktopContextConfig.h"
#include "host/desktop/DesktopLobbySettings.h"
#include "host/modules/GameFrame.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/SlotsGame.h"

namespace host {

// The frame's scene is a GameScene scene: the one a test or the runner hands over, else the one GameScene holds
// under the setting frame.sceneId. Its games button is the scene's entity "gamesBtn".
class DesktopGameFrame : public GameFrame {
public:
    DesktopGameFrame(Host& host, Journal& journal, std::shared_ptr<const DesktopLobbySettings> settings)
        : GameFrame(journal), host_(host), settings_(std::move(settings)) {}

    // The runner's and the tests' side, not journalled.
    void setScene(std::shared_ptr<Scene> scene) { scene_ = std::move(scene); }

protected:
    // The desktop has no rewards screen: a log line.
    void doShowRewards() override { host_.write("GameFrame: showRewards"); }
    // The desktop has no time rewards.
    bool doIsTimeRewardReady() override { return false; }

    static constexpr const char* kGamesButton = "gamesBtn";

private:
    std::shared_ptr<Scene> doGetScene() override;
    std::shared_ptr<Entity> doGetGamesButton() override;
    runtime::TableRef doGetGamesPosition() override;

    Host& host_;
    std::shared_ptr<const DesktopLobbySettings> settings_;
    std::shared_ptr<Scene> scene_;
};

// The venue as the settings describe it: its machines, the one the player sits at, its bonus games. Leaving the
// game unseats the player in the settings, as the engine would; given the host, the machine then closes in the
// next frame's completions with the bus event "EVENT_GAME_CLOSED" (venueEventPayload).
class DesktopSlotsGame : public SlotsGame {
public:
    DesktopSlotsGame(Journal& journal, std::shared_ptr<DesktopLobbySettings> settings, Host* host = nullptr)
        : SlotsGame(journal), settings_(std::move(settings)), host_(host) {}

protected:
    bool doCanLeaveGame() override { return settings_->canLeaveGame; }

private:
    std::shared_ptr<SlotMachine> doGetCurrent() override;
    void doLeaveGame(const runtime::Value& flag) override;
    bool doIsActiveGame() override;
    double doGetNumOfBonusGamesInCasino() override;
    runtime::Value doGetCurrBonusUIName() override;
    runtime::Value doGetCurrentBonusKey() override;
    runtime::Value doGetCurrRunOnDownloadBonusUIName() override;
    runtime::TableRef doGetGamesData() override;

    std::shared_ptr<DesktopLobbySettings> settings_;
    Host* host_;
};

// Memory is as the setting utils.memoryLow says; a reset and login restarts nothing on the desktop, it is
// counted and written as a log line. The social sign-in state is the setting utils.fbConnected; sign-in, game
// requests, FAQ and support screens, the review prompt and the store page are log lines, and the tracking-consent step
// takes the next "permission" answer.
class DesktopScriptUtils : public ScriptUtils {
public:
    DesktopScriptUtils(Host& host, Journal& journal, std::shared_ptr<const DesktopLobbySettings> settings)
        : ScriptUtils(journal), host_(host), settings_(std::move(settings)) {}

    int resets() const { return resets_; }

protected:
    void doConnectToFB() override;
    void doConnectToApple() override;
    runtime::Value doIsConnectedToFB() override;
    void doSendFBGameRequest(const runtime::Value& request) override;
    void doOpenSingleFAQ(const runtime::Value& faqId) override;
    void doOpenSupportDialog() override;
    void doUpdateOnInternalAttPopupClosed() override;
    void doRequestInAppReview() override;
    void doSendUserToStore() override;
    // Developer calls: log lines; the time is the system's local time.
    void doExitApp() override;
    void doClearCache(const runtime::Value& topic) override;
    void doShowDisconnectionPopupNew() override;
    void doCrashlyticLogException(const std::string& message) override;
    std::string doGetLogFilePath() override;
    runtime::TableRef doGetLocalTimeObj() override;
    void doSendMail(const std::string& subject, const std::string& body, const std::string& attachment) override;
    // On the scenario thread the host's frames run meanwhile (host/desktop/ScenarioThread.h); elsewhere a log line.
    void doSleep(double milliseconds) override;

private:
    bool doIsMemoryLow() override;
    void doAppResetAndLogin() override;
    runtime::TableRef doJsonFileToScriptTable(const runtime::Value& path, const runtime::Value& optional) override;
    runtime::Value doJsonStringToScriptTable(const std::string& text) override;

    Host& host_;
    std::shared_ptr<const DesktopLobbySettings> settings_;
    int resets_ = 0;
};

}  // namespace host
