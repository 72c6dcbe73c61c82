#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/Object.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo {

// The venue's games menu: a scene on the popup layer with a button per machine of the venue, opened when the
// host asks ("gameMenuShowEvent") and by itself when the player comes back to the venue floor while the host's
// auto-show flag is set. A pick sends "pickASeatEvent" with the machine's game entry; in guide mode only the
// guide's machine can be picked and its button's position goes to the guide. A venue component, started by the
// smart-asset runner; every host registration is made under the listener id "GamesMenu".
class GamesMenuCode : public runtime::Object, public EntryUpdate, public EntryDestroy {
public:
    static constexpr const char* kListenerId = "GamesMenu";

    std::string_view className() const override { return "GamesMenuCode"; }
    void init(const runtime::TableRef& initParams) override;
    void update(const FrameTime&) override {}
    void destroy() override;

private:
    enum class Phase { Closed, Loading, Open, Closing, Leaving };

    // Host registrations.
    void listen(const std::string& eventId, const runtime::FunctionRef& callback);
    void unlisten(const std::string& eventId);
    void dispatch(const std::string& eventId, const runtime::Value& payload = {});
    void setOnClosedListeners();
    void setOnOpenedListeners();

    void parseCasinoData(const runtime::TableRef& records);
    std::string stateByLevel(const runtime::Value& level) const;
    std::shared_ptr<host::Entity> closeButton() const;

    void loadScene(const runtime::TableRef& record);
    runtime::Value onSceneLoaded(runtime::Args args);
    void onSceneLoadFailed(const std::shared_ptr<host::Scene>& scene);
    void reset();
    void initAllButtons();
    void updateMenuState(int n);
    runtime::Value onMenuAnimEnded(runtime::Args args);
    void initMenu();
    void sendGamePosition();
    runtime::Value onCueShowXButton(runtime::Args args);
    runtime::Value onGameButton(runtime::Args args);
    runtime::Value onUpEntAnimEndedForEnter(runtime::Args args);
    void removeButtonListeners();
    void prepareToClose();
    void closeGamesMenu(bool force);
    void dropBackState();
    runtime::Value onCloseBtnClick(runtime::Args args);
    runtime::Value onBackClicked(runtime::Args args);
    runtime::Value onCloseEvent(runtime::Args args);
    runtime::Value onCueShowGamesButton(runtime::Args args);
    void afterAllClosed(bool always = false);
    runtime::Value onBackToEnv(runtime::Args args);
    void backToEnv(const runtime::TableRef& record);
    runtime::Value onGameMenuShow(runtime::Args args);
    runtime::Value onEnteringCasinoExpEnded(runtime::Args args);
    runtime::Value onUserEnteredCasino(runtime::Args args);
    void removeStateEndListener(const runtime::Value& record);

    void report(const std::string& action, const runtime::Value& gameBrand = {});
    runtime::TableRef playerParams() const;
    void logActivity(const std::string& name);

    // Launch parameters.
    std::string assetUrl_;
    runtime::Value assetVer_;
    std::string currentCasino_;
    std::string casinoDisplayName_;
    std::string currentMachine_;
    std::string backEvent_;

    // Game entries by button id; built once, and a picked entry keeps what the pick wrote into it.
    std::map<std::string, runtime::TableRef> games_;

    bool enterCasinoEnded_ = false;
    // Per opening.
    Phase phase_ = Phase::Closed;
    bool isGuideMode_ = false;
    bool isAutoOpen_ = false;
    double flowId_ = 0;
    runtime::Value trigger_;
    double playerLevel_ = 0;
    double friendLevel_ = 0;
    int menuState_ = 0;
    bool isGameSelected_ = false;
    bool showGamesButtonOnExit_ = false;
    bool closedAnnounced_ = true;
    bool destroyed_ = false;

    std::shared_ptr<host::Scene> scene_;
    std::shared_ptr<host::Scene> loadingScene_;
    std::shared_ptr<host::Entity> template_;
    std::shared_ptr<host::Entity> menuEntity_;
};

// The module body of "GamesMenuCode": binds the modules the menu uses and gives the class.
runtime::Value loadGamesMenuCode(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
