#include "host/scene/FrameGameScene.h"

#include "host/scene/SceneWorld.h"
#include "runtime/NumberText.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

std::string textOf(const Value& v) {
    if (v.isString()) return v.asString();
    if (v.isNumber()) return runtime::numberText(v.asNumber());
    return {};
}

}  // namespace

FrameGameScene::FrameGameScene(Host& host, Journal& journal)
    : GameScene("GameScene", journal), host_(host), world_(std::make_shared<SceneWorld>(host, journal)) {
    world_->wireAlpha();
    std::weak_ptr<SceneWorld> weak = world_;
    host_.addFrameTask(Host::FramePhase::Timers, [weak](double) {
        if (auto world = weak.lock()) {
            // A Tweener added or replaced after this module is plugged in before it moves anything.
            world->wireAlpha();
            world->tick();
        }
    });
    host_.onStateEnd([weak](runtime::ScriptState& state) {
        if (auto world = weak.lock()) world->dropState(state);
    });
}

// The host may be mid-destruction: the world lets everything go without calling out.
FrameGameScene::~FrameGameScene() { world_->shutdown(); }

std::shared_ptr<Scene> FrameGameScene::getSceneById(const Value& sceneId) {
    record("getSceneById", {sceneId});
    std::string id = textOf(sceneId);
    return id.empty() ? nullptr : world_->sceneById(id);
}

std::shared_ptr<Scene> FrameGameScene::createFromFile(const Value& file, const Value& path, const Value& isBundled,
                                                      const Value& isEnvironmentScene, const Value& sceneId) {
    record("createFromFile", {file, path, isBundled, isEnvironmentScene, sceneId});
    std::string name = textOf(file);
    if (name.empty()) {
        host_.write("GameScene.createFromFile: no scene file named");
        return nullptr;
    }
    auto resolved = world_->resolve(name, textOf(path));
    std::string error;
    auto parsed = world_->load(resolved, error);
    if (!parsed) {
        host_.write("GameScene.createFromFile: cannot load \"" + resolved.string() + "\": " + error);
        return nullptr;
    }
    std::string id = textOf(sceneId);
    if (id.empty()) id = parsed->id.empty() ? resolved.stem().string() : parsed->id;
    auto scene = world_->newScene(id, resolved.string());
    world_->fill(*scene, *parsed);
    world_->registerScene(scene);
    return scene;
}

std::shared_ptr<Scene> FrameGameScene::createFromFileAsync(const Value& file, const Value& path, const Value& owner,
                                                           const runtime::FunctionRef& callback,
                                                           const Value& listenerId, const Value& isBundled,
                                                           const Value& isEnvironmentScene, const Value& sceneId,
                                                           const Value& targetResolution) {
    record("createFromFileAsync",
           {file, path, owner, Value(callback), listenerId, isBundled, isEnvironmentScene, sceneId, targetResolution});
    std::string name = textOf(file);
    if (name.empty()) {
        host_.write("GameScene.createFromFileAsync: no scene file named");
        return nullptr;
    }
    auto resolved = world_->resolve(name, textOf(path));
    auto scene = world_->newScene(textOf(sceneId), resolved.string());
    scene->loaded_ = false;
    auto* state = runtime::ScriptState::current();
    world_->addPending({scene, resolved, owner, callback, state});
    if (!world_->holdLoads) {
        std::weak_ptr<SceneWorld> weakWorld = world_;
        std::weak_ptr<Scene> weakScene = scene;
        host_.post(state, [weakWorld, weakScene] {
            auto world = weakWorld.lock();
            auto pending = weakScene.lock();
            if (world && pending) world->finishLoad(pending, std::nullopt);
        });
    }
    return scene;
}

std::shared_ptr<Scene> FrameGameScene::createEmptyScene(const Value& sceneId, const Value& formFactor) {
    record("createEmptyScene", {sceneId, formFactor});
    auto scene = world_->newScene(textOf(sceneId), "");
    world_->registerScene(scene);
    return scene;
}

void FrameGameScene::addToManager(const std::shared_ptr<Scene>& scene, const Value& layer) {
    record("addToManager", {Value(scene), layer});
    if (!scene || scene->released()) {
        host_.write(std::string("GameScene.addToManager: ") +
                    (scene ? "released scene \"" + scene->sceneId() + "\"" : std::string("no scene given")));
        return;
    }
    world_->place(scene, layer);
}

void FrameGameScene::removeFromManager(const std::shared_ptr<Scene>& scene) {
    record("removeFromManager", {Value(scene)});
    if (!scene) {
        host_.write("GameScene.removeFromManager: no scene given");
        return;
    }
    if (!world_->onManager(*scene)) {
        host_.write("GameScene.removeFromManager: the scene \"" + scene->sceneId() + "\" is not on the manager");
        return;
    }
    world_->unplace(*scene);
}

TableRef FrameGameScene::getActiveButtons(const std::shared_ptr<Scene>& scene) {
    record("getActiveButtons", {Value(scene)});
    if (!scene || scene->released()) return nullptr;
    auto out = Table::make();
    world_->collectActive(*scene->root_, out);
    return out;
}

bool FrameGameScene::pressButton(const Value& sceneArg, const Value& buttonId, const Value& inEntity,
                                 const Value& entity) {
    record("pressButton", {sceneArg, buttonId, inEntity, entity});
    auto scene = sceneArg.isObject() ? sceneArg.as<Scene>() : world_->sceneById(textOf(sceneArg));
    if (!scene || scene->released()) {
        host_.write("GameScene.pressButton: no scene " + runtime::toText(sceneArg));
        return false;
    }
    std::shared_ptr<Entity> within;
    if (inEntity.truthy()) {
        within = entity.as<Entity>();
        if (!within || within->released_ || within->scene_.lock() != scene) {
            host_.write("GameScene.pressButton: no entity " + runtime::toText(entity) + " in \"" + scene->sceneId() +
                        "\"");
            return false;
        }
    }
    return world_->pressIn(*scene, buttonId, within.get(), "pressButton");
}

void FrameGameScene::printAllActiveScenes() {
    record("printAllActiveScenes");
    host_.write("GameScene: active scenes");
    if (world_->manager().empty()) host_.write("  (none)");
    for (const auto& p : world_->manager()) {
        host_.write("  layer " + runtime::toText(p.layer) + ": \"" + p.scene->sceneId() + "\"" +
                    (p.scene->file_.empty() ? "" : " (" + p.scene->file_ + ")"));
    }
}

void FrameGameScene::setAssetRoot(std::filesystem::path root) { world_->assetRoot = std::move(root); }
void FrameGameScene::holdAsyncLoads(bool hold) { world_->holdLoads = hold; }
bool FrameGameScene::completeLoad(const std::shared_ptr<Scene>& scene) {
    return world_->finishLoad(scene, std::nullopt);
}
bool FrameGameScene::failLoad(const std::shared_ptr<Scene>& scene) { return world_->finishLoad(scene, false); }
size_t FrameGameScene::pendingLoads() const { return world_->pendingLoads(); }

void FrameGameScene::endState(const std::shared_ptr<Entity>& entity) {
    if (entity) world_->endState(*entity);
}

bool FrameGameScene::isOnManager(const std::shared_ptr<Scene>& scene) const {
    return scene && world_->onManager(*scene);
}

size_t FrameGameScene::liveScenes() const { return world_->scenes().size(); }

}  // namespace host
