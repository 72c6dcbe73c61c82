#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/modules/GameScene.h"
#include "host/scene/FrameScene.h"
#include "host/scene/SceneSettings.h"

namespace host {

class SceneWorld;

// The GameScene module on the host's frame clock. In the frame's timer phase it moves the entities' animation
// states (cue points, then the end of the state) and their tweens; asynchronous loads finish in the completion
// phase of the next frame (or as the host's settings say for that file), unless held for a driver. The model and
// its reference rule: host/scene/README.md.
class FrameGameScene : public GameScene {
public:
    // `settings`, when given, is read at each asynchronous load.
    FrameGameScene(Host& host, Journal& journal, std::shared_ptr<const SceneSettings> settings = nullptr);
    ~FrameGameScene() override;

    // Drivers, for tests and the desktop runner; not journalled.
    // Relative scene and picture paths are found under this folder.
    void setAssetRoot(std::filesystem::path root);
    const std::filesystem::path& assetRoot() const;
    // Held loads wait for completeLoad or failLoad instead of finishing on their frame.
    void holdAsyncLoads(bool hold);
    // Ends a pending load now, calling back at once; false when the scene has no pending load. completeLoad
    // still fails when the file does not load.
    bool completeLoad(const std::shared_ptr<Scene>& scene);
    bool failLoad(const std::shared_ptr<Scene>& scene);
    size_t pendingLoads() const;
    // Ends the entity's current state now: its cue points not yet raised, then the end.
    void endState(const std::shared_ptr<Entity>& entity);
    bool isOnManager(const std::shared_ptr<Scene>& scene) const;
    size_t liveScenes() const;
    // The scenes on screen, bottom to top.
    std::vector<std::shared_ptr<FrameScene>> onScreen() const;
    // A player's picture (with `flag`, the player's flag) as the desktop knows it: a file of the app's own.
    void setUserPicture(const std::string& userId, const std::string& path, bool flag = false);
    // Touches, in screen pixels. A touch goes to the topmost shown entity under it, in the topmost scene that has
    // one. Moved more than a few points, it drags the scrolling entity it began on; lifted without a drag over the
    // button it began on, it presses that button. touchUp answers whether a button was pressed.
    void touchDown(double x, double y);
    void touchMove(double x, double y);
    bool touchUp(double x, double y);

private:
    std::shared_ptr<Scene> doGetSceneById(const runtime::Value& sceneId) override;
    std::shared_ptr<Scene> doCreateFromFile(const runtime::Value& file, const runtime::Value& path,
                                            const runtime::Value& isBundled, const runtime::Value& isEnvironmentScene,
                                            const runtime::Value& sceneId) override;
    std::shared_ptr<Scene> doCreateFromFileAsync(const runtime::Value& file, const runtime::Value& path,
                                                 const runtime::Value& owner, const runtime::FunctionRef& callback,
                                                 const runtime::Value& listenerId, const runtime::Value& isBundled,
                                                 const runtime::Value& isEnvironmentScene,
                                                 const runtime::Value& sceneId,
                                                 const runtime::Value& targetResolution) override;
    // The form factor "W_H", when given, is the scene's target resolution.
    std::shared_ptr<Scene> doCreateEmptyScene(const runtime::Value& sceneId, const runtime::Value& formFactor) override;
    void doAddToManager(const std::shared_ptr<Scene>& scene, const runtime::Value& layer) override;
    void doRemoveFromManager(const std::shared_ptr<Scene>& scene) override;
    std::shared_ptr<Entity> doCreatePicHolder(const runtime::Value& path) override;
    runtime::TableRef doGetActiveButtons(const std::shared_ptr<Scene>& scene) override;
    bool doPressButton(const runtime::Value& scene, const runtime::Value& buttonId, const runtime::Value& inEntity,
                       const runtime::Value& entity) override;
    void doPrintAllActiveScenes() override;

    struct Touch {
        std::weak_ptr<FrameEntity> button;
        std::weak_ptr<FrameEntity> scroller;
        double x = 0, y = 0;              // where it began, in the scene's points
        double offsetX = 0, offsetY = 0;  // the scroller's offset then
        DisplayScale scale;
        bool dragging = false;
    };
    struct Hit {
        std::shared_ptr<FrameEntity> entity;
        DisplayScale scale;
    };
    std::optional<Hit> hitTest(double x, double y) const;

    Host& host_;
    std::shared_ptr<SceneWorld> world_;
    std::optional<Touch> touch_;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
};

}  // namespace host
