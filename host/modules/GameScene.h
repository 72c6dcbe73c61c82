#pragma once

#include <memory>

#include "host/HostModule.h"
#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

namespace host {

// The engine's scene facility: loads scene files at once or asynchronously, registers scenes by id and puts them on
// the scene manager's layers. Scenes and entities are weak handles with calls of their own (host/modules/Scene.h,
// host/modules/Entity.h) and live by their reference counts, as host/scene/README.md writes down. Every call is
// journalled. Optional members (`offers` tells): createPicHolder, and setPicHolderFromPicHolder of its picture
// holders.
class GameScene : public HostModule {
public:
    static constexpr std::string_view kName = "GameScene";
    static constexpr std::string_view kCreatePicHolder = "createPicHolder";
    static constexpr std::string_view kSetPicHolderFromPicHolder = "setPicHolderFromPicHolder";
    explicit GameScene(Journal& journal) : HostModule(kName, journal) {
        optionalMembers({kCreatePicHolder, kSetPicHolderFromPicHolder});
    }

    // The live scene registered under the id, or null.
    std::shared_ptr<Scene> getSceneById(const runtime::Value& sceneId) {
        return journalled("getSceneById", &GameScene::doGetSceneById, sceneId);
    }
    // A scene loaded from `path`/`file` and registered under `sceneId` (the file's own id, else the file's name,
    // when none is given), or null after a log line when it cannot be loaded. The two flags are the engine's.
    std::shared_ptr<Scene> createFromFile(const runtime::Value& file, const runtime::Value& path,
                                          const runtime::Value& isBundled = {},
                                          const runtime::Value& isEnvironmentScene = {},
                                          const runtime::Value& sceneId = {}) {
        return journalled("createFromFile", &GameScene::doCreateFromFile, file, path, isBundled, isEnvironmentScene,
                          sceneId);
    }
    // A handle at once (null when no file is named), then, on a later frame, exactly one callback (owner, record
    // `success`, `sceneId`) in the script state that asked. Never after the scene was released or that state
    // ended. The scene is registered under its id once it has loaded.
    std::shared_ptr<Scene> createFromFileAsync(const runtime::Value& file, const runtime::Value& path,
                                               const runtime::Value& owner, const runtime::FunctionRef& callback,
                                               const runtime::Value& listenerId = {},
                                               const runtime::Value& isBundled = {},
                                               const runtime::Value& isEnvironmentScene = {},
                                               const runtime::Value& sceneId = {},
                                               const runtime::Value& targetResolution = {}) {
        return journalled("createFromFileAsync", &GameScene::doCreateFromFileAsync, file, path, owner, callback,
                          listenerId, isBundled, isEnvironmentScene, sceneId, targetResolution);
    }
    std::shared_ptr<Scene> createEmptyScene(const runtime::Value& sceneId, const runtime::Value& formFactor = {}) {
        return journalled("createEmptyScene", &GameScene::doCreateEmptyScene, sceneId, formFactor);
    }
    // On screen on a layer (a number or a name; 0 when none), adding the manager's reference; a scene already on
    // screen moves to the layer, and the manager holds one more.
    void addToManager(const std::shared_ptr<Scene>& scene, const runtime::Value& layer = {}) {
        journalled("addToManager", &GameScene::doAddToManager, scene, layer);
    }
    // Drops one of the manager's references; off screen with the last. A scene not on the manager is left alone.
    void removeFromManager(const std::shared_ptr<Scene>& scene) {
        journalled("removeFromManager", &GameScene::doRemoveFromManager, scene);
    }
    // A picture holder of no scene showing a picture file (the app's own or of the download cache), held by its
    // creator; null, with a log line, for any other file. Null while withheld.
    std::shared_ptr<Entity> createPicHolder(const runtime::Value& path) {
        if (!offers(kCreatePicHolder)) return nullptr;
        return journalled("createPicHolder", &GameScene::doCreatePicHolder, path);
    }

    // For the automation harness. The visible, enabled buttons of a scene, or null for no scene.
    runtime::TableRef getActiveButtons(const std::shared_ptr<Scene>& scene) {
        return journalled("getActiveButtons", &GameScene::doGetActiveButtons, scene);
    }
    // Presses a button of a scene (a handle or an id), or with `inEntity` true the one inside `entity`. False
    // when there is no such button or it takes no clicks (hidden, disabled, not a button).
    bool pressButton(const runtime::Value& scene, const runtime::Value& buttonId, const runtime::Value& inEntity = {},
                     const runtime::Value& entity = {}) {
        return journalled("pressButton", &GameScene::doPressButton, scene, buttonId, inEntity, entity);
    }
    void printAllActiveScenes() { journalled("printAllActiveScenes", &GameScene::doPrintAllActiveScenes); }

protected:
    virtual std::shared_ptr<Scene> doGetSceneById(const runtime::Value& sceneId) = 0;
    virtual std::shared_ptr<Scene> doCreateFromFile(const runtime::Value& file, const runtime::Value& path,
                                                    const runtime::Value& isBundled,
                                                    const runtime::Value& isEnvironmentScene,
                                                    const runtime::Value& sceneId) = 0;
    virtual std::shared_ptr<Scene> doCreateFromFileAsync(
        const runtime::Value& file, const runtime::Value& path, const runtime::Value& owner,
        const runtime::FunctionRef& callback, const runtime::Value& listenerId, const runtime::Value& isBundled,
        const runtime::Value& isEnvironmentScene, const runtime::Value& sceneId,
        const runtime::Value& targetResolution) = 0;
    virtual std::shared_ptr<Scene> doCreateEmptyScene(const runtime::Value& sceneId,
                                                      const runtime::Value& formFactor) = 0;
    virtual void doAddToManager(const std::shared_ptr<Scene>& scene, const runtime::Value& layer) = 0;
    virtual void doRemoveFromManager(const std::shared_ptr<Scene>& scene) = 0;
    virtual std::shared_ptr<Entity> doCreatePicHolder(const runtime::Value& path) = 0;
    virtual runtime::TableRef doGetActiveButtons(const std::shared_ptr<Scene>& scene) = 0;
    virtual bool doPressButton(const runtime::Value& scene, const runtime::Value& buttonId,
                               const runtime::Value& inEntity, const runtime::Value& entity) = 0;
    virtual void doPrintAllActiveScenes() = 0;
};

}  // namespace host
