#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "host/Journal.h"
#include "host/scene/Entity.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneFile.h"
#include "runtime/NumberText.h"

namespace host {

class Events;
class FrameTweener;

// Ids given as texts or numbers; anything else names no entity.
inline std::optional<std::string> idText(const runtime::Value& v) {
    if (v.isString()) return v.asString();
    if (v.isNumber()) return runtime::numberText(v.asNumber());
    return std::nullopt;
}

inline std::string quoted(const runtime::Value& v) { return "\"" + runtime::toText(v) + "\""; }

// What the scenes and entities of one GameScene module share: the host, the live scenes and their ids, the scene
// manager, the entities whose states and number tweens the frame moves, and the pending asynchronous loads.
// Scenes and entities hold it weakly, so a handle that outlives its module does nothing.
class SceneWorld : public std::enable_shared_from_this<SceneWorld> {
public:
    SceneWorld(Host& host, Journal& journal) : host_(host), journal_(journal) {}

    Host& host() { return host_; }
    void record(std::string_view module, std::string_view call, runtime::Values args);
    void warn(const std::string& line) const;
    std::shared_ptr<Events> events() const;
    double now() const { return host_.time(); }
    unsigned long ticks() const { return ticks_; }

    // Scenes.
    std::shared_ptr<Scene> newScene(std::string id, std::string file);
    void fill(Scene& scene, const SceneFile& file);
    std::shared_ptr<Entity> build(Scene& scene, const EntityDef& def);
    void registerScene(const std::shared_ptr<Scene>& scene);
    std::shared_ptr<Scene> sceneById(const std::string& id) const;
    void dropRef(Scene& scene);
    void freeScene(Scene& scene);
    // Where a scene file is found: `path`/`file` (under the asset root when relative), or the same with ".json".
    std::filesystem::path resolve(const std::string& file, const std::string& path) const;
    std::optional<SceneFile> load(const std::filesystem::path& file, std::string& error);
    const std::vector<std::shared_ptr<Scene>>& scenes() const { return scenes_; }

    // Entity structure and counts.
    void attach(Entity& parent, const std::shared_ptr<Entity>& child);
    void detach(Entity& child);
    void dropRef(Entity& entity);
    void moveToScene(Entity& entity, Scene& scene);

    // The manager.
    struct Placement {
        std::shared_ptr<Scene> scene;
        runtime::Value layer;
    };
    const std::vector<Placement>& manager() const { return manager_; }
    bool onManager(const Scene& scene) const;
    void place(const std::shared_ptr<Scene>& scene, const runtime::Value& layer);
    void unplace(Scene& scene);

    // Buttons.
    bool press(Entity& button, std::string_view caller);
    // The button of that id below `within` (the scene's top when null), pressed.
    bool pressIn(Scene& scene, const runtime::Value& buttonId, Entity* within, std::string_view caller);
    static bool activeButton(const Entity& entity);
    static bool disabled(const Entity& entity);
    static bool awaitsTime(const Entity& entity);
    void collectActive(Entity& entity, const runtime::TableRef& out);

    // The frame.
    void startState(Entity& entity);
    void startNumberTween(Entity& entity);
    void tick();
    void endState(Entity& entity);
    // Plugs the entities into the host's Tweener, again whenever that module changes.
    void wireAlpha();

    // Asynchronous loads.
    struct PendingLoad {
        std::weak_ptr<Scene> scene;
        std::filesystem::path file;
        runtime::Value owner;
        runtime::FunctionRef callback;
        runtime::ScriptState* state = nullptr;
    };
    void addPending(PendingLoad load);
    // Ends a pending load: with `success` unset the file decides. False when the scene has no pending load.
    bool finishLoad(const std::shared_ptr<Scene>& scene, std::optional<bool> success);
    size_t pendingLoads() const { return pending_.size(); }
    bool holdLoads = false;
    std::filesystem::path assetRoot;

    void dropState(runtime::ScriptState& state);
    // The module is going: everything is released without a call out.
    void shutdown();

private:
    void advanceState(Entity& entity, double now);
    void advanceNumber(Entity& entity, double now);
    void endNow(Entity& entity);
    void retire(Entity& entity);
    void freeEntity(Entity& entity);
    void prune(Scene& scene);
    void applyAlpha(const runtime::Value& entity, double alpha);

    Host& host_;
    Journal& journal_;
    bool shuttingDown_ = false;
    unsigned long long nextSerial_ = 1;
    unsigned long ticks_ = 0;
    std::vector<std::shared_ptr<Scene>> scenes_;
    std::map<std::string, std::weak_ptr<Scene>, std::less<>> byId_;
    std::vector<Placement> manager_;
    std::vector<std::weak_ptr<Entity>> running_;
    std::vector<std::weak_ptr<Entity>> counting_;
    std::vector<PendingLoad> pending_;
    std::weak_ptr<FrameTweener> tweener_;
};

}  // namespace host
