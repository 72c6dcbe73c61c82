#pragma once

#include <memory>
#include <optional>
#include <string>

#include "features/Guide/GuideContext.h"
#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "runtime/ScriptState.h"

namespace orvo {

// Another context that carries the overlay (the runner's demo) gives it the folder its scene file loads from, as
// the guide context does with its assetsPath.
class GuideAssetsHolder {
public:
    virtual ~GuideAssetsHolder() = default;
    virtual Value guideAssetsPath() const = 0;
};

// The how-to-play overlay, the second half of the onboarding guide: once the avatar half ends
// ("startGuideViewEvent") it walks the new player through five steps, Welcome, Ready (the frame's games button),
// GamesMenu (the configured machine's button), PickMachine and Spin, focusing the one item to touch under a dimmed
// screen with circling stars, while the lady presents each step. After the first spin it reports the end of the
// guide and has the guide package destroyed. Every host-bus registration is made under the listener id
// "GuideView".
class GuideView : public GuidePackageView {
public:
    static constexpr const char* kName = "GuideView";

    std::string_view className() const override { return "GuideView"; }
    void init(const TableRef& params) override;
    void destroy() override;

    std::string myName = kName;
    std::string listenerId = kName;
    std::string sceneFile = "Guide.scene";
    std::string formFactor;
    bool sceneLoaded = false;
    bool loginFinished = false;
    std::shared_ptr<host::Scene> scene;
    std::shared_ptr<host::Scene> highlightScene;
    std::shared_ptr<host::Entity> ladyTemplate;
    std::shared_ptr<host::Entity> stars;
    std::shared_ptr<host::Entity> highlightEnt;

    // Seated: PickMachine has ended and the machine is awaited.
    enum class Step {
        WaitingForStart,
        Loading,
        WaitingForLogin,
        Welcome,
        Ready,
        GamesMenu,
        PickMachine,
        Seated,
        Spin,
        Ended
    };
    Step step() const { return step_; }

private:
    // Host bus.
    void listen(const std::string& eventId, const runtime::FunctionRef& callback);
    void unlisten(const std::string& eventId);
    void dispatch(const std::string& eventId, const Value& payload = {});

    // Start, scene and login.
    Value loadScene(runtime::Args args);
    void enterVenue();
    std::string targetResolution() const;
    Value onSceneLoaded(runtime::Args args);
    Value onPortalRemoved(runtime::Args args);
    void onLoginFinished();
    Value onShowGameFrame(runtime::Args args);

    // The steps.
    void showWelcome();
    Value readyWelcome(runtime::Args args);
    Value hideWelcome(runtime::Args args);
    void showReady();
    Value focusGames(runtime::Args args);
    Value readyReady(runtime::Args args);
    Value hideReady(runtime::Args args);
    Value updateGamesMenuData(runtime::Args args);
    void showGamesMenu();
    Value hideGamesMenu(runtime::Args args);
    void showPickMachine();
    Value readyPickMachine(runtime::Args args);
    Value hidePickMachine(runtime::Args args);
    Value updateSlotsData(runtime::Args args);
    Value onGameDisplayed(runtime::Args args);
    void showSpin();
    Value hideSpin(runtime::Args args);
    void readyEnd();

    // Shared.
    // The lady of a step in `state`; `onEntered` runs at the end of her entry animation, or at once when there is
    // none to wait for (no lady, or a lady without the state).
    void showEntity(const std::string& state, const runtime::FunctionRef& onEntered = {});
    void hideEntity();
    void fixLadyPosition();
    void createHighlight(const std::shared_ptr<host::Entity>& entity);
    void removeHighlight();
    struct Placement {
        double x = 0;
        double y = 0;
        double scaleX = 1;
        double scaleY = 1;
    };
    // A position of another scene in the guide scene's coordinates, with the ratio of the display scales.
    Placement toGuideScene(double x, double y, const std::shared_ptr<host::Scene>& from);
    void createStarsAnim(const Placement& at, bool scaled, const std::string& state = {});
    void removeStarsAnim();
    // Leaves a step that the spin overtook: its lady and the events it waited for go.
    void leaveEarlierStep();

    void report(const std::string& feature, const std::string& action);
    void logActivity(const std::string& name);
    static bool inDesktopRunner();

    Step step_ = Step::WaitingForStart;
    bool spinEntered_ = false;
};

// The module body of "GuideView": binds the host modules the overlay uses and gives the class.
Value loadGuideView(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
