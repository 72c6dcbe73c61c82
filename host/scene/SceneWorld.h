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
#include "host/core/Ease.h"
#include "host/scene/FrameEntity.h"
#include "host/scene/FrameScene.h"
#include "host/scene/SceneFile.h"
#include "host/scene/SceneSettings.h"
#include "runtime/NumberText.h"

namespace host {

class Events;
class SceneWorld;

// Ids given as texts or numbers; anything else names no entity.
inline std::optional<std::string> idText(const runtime::Value& v) {
    if (v.isString()) return v.asString();
    if (v.isNumber()) return runtime::numberText(v.asNumber());
    return std::nullopt;
}

inline std::string quoted(const runtime::Value& v) { return "\"" + runtime::toText(v) + "\""; }

// The live scenes, their ids and the scene manager. A scene lives while its count is above zero.
class SceneRegistry {
public:
    explicit SceneRegistry(SceneWorld& world) : world_(world) {}

    // A new scene with one reference, its creator's, and an empty top.
    std::shared_ptr<FrameScene> create(std::string id, std::string file);
    void registerId(const std::shared_ptr<FrameScene>& scene);
    std::shared_ptr<FrameScene> byId(const std::string& id) const;
    void dropRef(FrameScene& scene);
    void free(FrameScene& scene);
    const std::vector<std::shared_ptr<FrameScene>>& scenes() const { return scenes_; }

    // The manager: each addToManager adds a hold (and moves the scene to the layer), each removeFromManager drops
    // one; the scene is on screen while the manager holds it.
    struct Placement {
        std::shared_ptr<FrameScene> scene;
        runtime::Value layer;
        double order = 0;
        int holds = 0;
        unsigned long long since = 0;
    };
    void place(const std::shared_ptr<FrameScene>& scene, const runtime::Value& layer);
    bool unplace(FrameScene& scene);
    bool onManager(const FrameScene& scene) const;
    // Bottom to top: by layer, then the later placed above.
    std::vector<Placement> onScreen() const;
    // A layer's place in the order: its number, or a named layer's (host/scene/README.md); nothing for a name
    // the manager does not know.
    static std::optional<double> layerOrder(const runtime::Value& layer);
    void clear();

private:
    SceneWorld& world_;
    std::vector<std::shared_ptr<FrameScene>> scenes_;
    std::map<std::string, std::weak_ptr<FrameScene>, std::less<>> byId_;
    std::vector<Placement> manager_;
    unsigned long long nextPlacement_ = 1;
};

// Entities and their links: who holds whom, and who owns the live ones (their scene, else the tree itself).
class EntityTree {
public:
    explicit EntityTree(SceneWorld& world) : world_(world) {}

    // A new live entity owned by the scene (by the tree for none), without references yet.
    std::shared_ptr<FrameEntity> make(FrameScene* scene, const EntityProps& props);
    // The entity and everything below it from a scene file's description; the children are held by their
    // parents, the entity itself by nobody yet.
    std::shared_ptr<FrameEntity> build(FrameScene& scene, const EntityDef& def);
    // The child joins the parent, which adds its hold; a child that had a parent moves with that parent's.
    void attach(FrameEntity& parent, const std::shared_ptr<FrameEntity>& child);
    // The child leaves its parent, whose hold it keeps for the caller to drop.
    void detach(FrameEntity& child);
    void dropRef(FrameEntity& entity);
    void moveToScene(FrameEntity& entity, FrameScene* scene);
    // Every entity of the scene, detached ones too, released at once.
    void releaseAll(FrameScene& scene);
    void clear();
    // Resolves the scene file's masks, by id, once an entity's tree is built.
    void resolveMasks(FrameEntity& top);

private:
    void free(FrameEntity& entity);
    void retire(FrameEntity& entity);

    SceneWorld& world_;
    std::map<unsigned long long, std::shared_ptr<FrameEntity>> loose_;
    unsigned long long nextSerial_ = 1;
    unsigned long long nextPlacement_ = 1;
};

// The frame clock of entities: animation states with their cue points, and tweens of position, scale, alpha and
// shown numbers. Moved in the frame's timer phase.
class SceneClock {
public:
    enum Kind { kPosition, kScale, kAlpha, kNumber };

    explicit SceneClock(SceneWorld& world) : world_(world) {}

    void startState(FrameEntity& entity, const std::string& stateId);
    // Ends the entity's current state now: its cue points not yet raised, then the end.
    void endState(FrameEntity& entity);
    // From the present value to (a, b) over `seconds`; nothing left to run at 0 seconds.
    void startTween(FrameEntity& entity, Kind kind, double a, double b, double seconds, Ease ease);
    void stopTween(const FrameEntity& entity, Kind kind);
    void stopTweens(const FrameEntity& entity);
    bool tweening(const FrameEntity& entity, Kind kind) const;
    void tick();
    unsigned long ticks() const { return ticks_; }
    void clear();

private:
    struct Motion {
        std::weak_ptr<FrameEntity> entity;
        Kind kind;
        double fromA, fromB, toA, toB;
        double start, seconds;
        Ease ease;
    };
    static bool awaitsTime(const FrameEntity& entity);
    void advanceState(FrameEntity& entity, double now);
    void endNow(FrameEntity& entity);
    static void apply(FrameEntity& entity, const Motion& motion, double progress);

    SceneWorld& world_;
    unsigned long ticks_ = 0;
    std::vector<std::weak_ptr<FrameEntity>> running_;
    std::vector<Motion> motions_;
};

// Scene files: where they are found, reading them into scenes, and the asynchronous loads.
class SceneLoader {
public:
    explicit SceneLoader(SceneWorld& world) : world_(world) {}

    // `path`/`file` (under the asset root when relative), or the same with ".json".
    std::filesystem::path resolve(const std::string& file, const std::string& path) const;
    std::optional<SceneFile> read(const std::filesystem::path& file, std::string& error);
    // The file's content into the scene.
    void fill(FrameScene& scene, const SceneFile& file);

    struct PendingLoad {
        std::weak_ptr<FrameScene> scene;
        std::filesystem::path file;
        // No longer pending once its state ended: then the scene is released when the load ends, and nothing
        // is called.
        KeptCallback callback;
        unsigned long due = 0;  // the frame whose completion phase ends it
        bool fail = false;
    };
    // `requested` names the rule of the host's settings.
    void begin(PendingLoad load, std::string_view requested);
    // Ends a pending load: with `success` unset the rule and the file decide. False when there is none.
    bool finish(const std::shared_ptr<FrameScene>& scene, std::optional<bool> success);
    // The completion phase: the loads due end, unless held.
    void tick();
    void cancel(const FrameScene& scene);
    size_t pending() const { return pending_.size(); }
    void clear() { pending_.clear(); }

    bool hold = false;
    std::filesystem::path assetRoot;
    std::shared_ptr<const SceneSettings> settings;

private:
    SceneWorld& world_;
    std::vector<PendingLoad> pending_;
};

// What the scenes and entities of one GameScene module share: the host, the journal and the model's four parts.
// Scenes and entities hold it weakly, so a handle that outlives its module does nothing.
class SceneWorld : public std::enable_shared_from_this<SceneWorld> {
public:
    SceneWorld(Host& host, Journal& journal)
        : registry(*this), tree(*this), clock(*this), loader(*this), host_(host), journal_(journal) {}

    Host& host() { return host_; }
    Journal& journal() const { return journal_; }
    void warn(const std::string& line) const;
    std::shared_ptr<Events> events() const;
    double now() const { return host_.time(); }
    bool shuttingDown() const { return shuttingDown_; }

    // Buttons: pressed by the harness, or by a touch.
    bool press(FrameEntity& button, std::string_view caller);
    static bool takesClicks(const FrameEntity& entity);
    void collectActive(FrameEntity& entity, const runtime::TableRef& out);

    // Players' pictures the desktop knows, by user id (with `flag`, the players' flags).
    std::map<std::string, std::string> userPictures, userFlags;
    // A picture file of the app's own (relative to the asset root) or of the download cache; nothing for any
    // other, with the reason.
    std::optional<std::string> pictureFile(const std::string& path, std::string& why) const;
    // The file a downloaded bundle holds, when the download cache has it.
    std::optional<std::string> cachedFile(const std::string& bundleId) const;

    // The module is going: everything is released without a call out.
    void shutdown();

    SceneRegistry registry;
    EntityTree tree;
    SceneClock clock;
    SceneLoader loader;

private:
    Host& host_;
    Journal& journal_;
    bool shuttingDown_ = false;
};

}  // namespace host
