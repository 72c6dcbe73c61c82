#pragma once

#include <filesystem>
#include <memory>

#include "host/Host.h"
#include "host/modules/GameScene.h"

namespace host {

class SceneWorld;

// The GameScene module on the host's frame clock. In the frame's timer phase it moves the entities' animation
// states (cue points, then the end of the state) and their number tweens; asynchronous loads finish in the
// completion phase of the next frame, unless held for a driver. It applies the Tweener's alpha tweens to entities.
class FrameGameScene : public GameScene {
public:
    FrameGameScene(Host& host, Journal& journal);
    ~FrameGameScene() override;

    std::shared_ptr<Scene> getSceneById(const runtime::Value& sceneId) override;
    std::shared_ptr<Scene> createFromFile(const runtime::Value& file, const runtime::Value& path,
                                          const runtime::Value& isBundled = {},
                                          const runtime::Value& isEnvironmentScene = {},
                                          const runtime::Value& sceneId = {}) override;
    std::shared_ptr<Scene> createFromFileAsync(const runtime::Value& file, const runtime::Value& path,
                                               const runtime::Value& owner, const runtime::FunctionRef& callback,
                                               const runtime::Value& listenerId = {},
                                               const runtime::Value& isBundled = {},
                                               const runtime::Value& isEnvironmentScene = {},
                                               const runtime::Value& sceneId = {},
                                               const runtime::Value& targetResolution = {}) override;
    std::shared_ptr<Scene> createEmptyScene(const runtime::Value& sceneId,
                                            const runtime::Value& formFactor = {}) override;
    void addToManager(const std::shared_ptr<Scene>& scene, const runtime::Value& layer = {}) override;
    void removeFromManager(const std::shared_ptr<Scene>& scene) override;
    runtime::TableRef getActiveButtons(const std::shared_ptr<Scene>& scene) override;
    bool pressButton(const runtime::Value& scene, const runtime::Value& buttonId, const runtime::Value& inEntity = {},
                     const runtime::Value& entity = {}) override;
    void printAllActiveScenes() override;

    // Drivers, for tests and the desktop runner; not journalled.
    // Relative scene paths are found under this folder.
    void setAssetRoot(std::filesystem::path root);
    // Held loads wait for completeLoad or failLoad instead of finishing on the next frame.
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

private:
    Host& host_;
    std::shared_ptr<SceneWorld> world_;
};

}  // namespace host
