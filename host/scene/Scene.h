#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Entity.h"
#include "host/scene/SceneFile.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace host {

class SceneWorld;

// A host scene as scripts hold it: the entities of a scene file (or none), its templates and its sounds.
// - A scene starts with one reference, its creator's. Put on the scene manager, the manager takes that reference
//   over; taking it off releases it. When the count reaches zero the scene is released: it leaves the manager and
//   its id, all its entities are released and a pending asynchronous load never calls back. Calls on a released
//   scene are no-ops with a log line; `id` still answers.
// - A scene that is still loading asynchronously has no entities yet.
// Every call is journalled under "Scene", the scene first.
class Scene : public runtime::Object {
public:
    std::string_view className() const override { return "Scene"; }
    bool isHostData() const override { return true; }

    bool isValid();
    runtime::Value id();
    std::shared_ptr<Entity> get(const runtime::Value& entityId);
    runtime::TableRef getAll(const runtime::Value& prefix);
    // A new entity from a template of the scene's file, or null when the scene has no such template (no log: a
    // resource stack asks scene after scene). With `addToScene` absent or true it is placed on the scene at
    // `layer` and held by it besides its creator.
    std::shared_ptr<Entity> createEntity(const runtime::Value& templateId, const runtime::Value& layer = {},
                                         const runtime::Value& instanceId = {}, const runtime::Value& addToScene = {},
                                         const runtime::Value& stateId = {});
    // By handle or by id: the entity leaves its parent, which lets go of its hold.
    void removeEntity(const runtime::Value& entityOrId);
    // Places an entity at the top of this scene, also one of another scene; it keeps its parent's hold.
    void addEntity(const std::shared_ptr<Entity>& entity, const runtime::Value& layer = {});
    void addEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                          const runtime::FunctionRef& callback, const runtime::Value& listenerId = {});
    void removeButtonClickEventListener(const runtime::Value& buttonId);
    void addRef();
    void release();

    bool hasSound(const runtime::Value& soundId);
    // A looping sound plays until stopped; the others only once.
    void playSound(const runtime::Value& soundId, const runtime::Value& isLooping = {});
    void stopSound(const runtime::Value& soundId);
    void playRandomSound(const runtime::Value& soundId, const runtime::Value& isLooping = {});
    void playSoundSequence(const runtime::Value& soundId, const runtime::Value& isLooping = {});
    void resetSoundSequence(const runtime::Value& soundId);
    void playBGMusic(const runtime::Value& soundId, const runtime::Value& isLooping = {},
                     const runtime::Value& fadeIn = {});
    void stopBGMusic(const runtime::Value& fadeOutCompletely = {}, const runtime::Value& unloadOnComplete = {});
    void preloadSounds(const runtime::Value& flag = {});
    // The spacing the scene file gives that text entity, 0 when none.
    double getCharSpacingByEntity(const runtime::Value& entityId);
    // Record `w`, `h` from the scene file.
    runtime::TableRef size();

    // For the host and tests; not journalled.
    bool released() const { return released_; }
    bool loaded() const { return loaded_; }
    const std::string& sceneId() const { return id_; }
    bool isPlaying(const std::string& soundId) const { return looping_.count(soundId) > 0; }
    const std::optional<std::string>& backgroundMusic() const { return bgMusic_; }
    // Steps taken in a sound's sequence since the last reset.
    int sequencePosition(const std::string& soundId) const;

private:
    friend class SceneWorld;
    friend class FrameGameScene;

    bool enter(std::string_view call, runtime::Values args = {});
    bool playable(std::string_view call, const runtime::Value& soundId, std::string& id);
    void complain(std::string_view call, const std::string& problem) const;

    std::weak_ptr<SceneWorld> world_;
    std::string id_;
    std::string file_;
    std::shared_ptr<Entity> root_;
    std::map<std::string, EntityDef> templates_;
    std::set<std::string> sounds_;
    // Every entity made for the scene, so that releasing the scene reaches the detached ones too.
    std::vector<std::weak_ptr<Entity>> made_;
    size_t pruneAt_ = 64;
    int refs_ = 1;
    bool released_ = false;
    bool loaded_ = true;
    double w_ = 0, h_ = 0;
    std::set<std::string> looping_;
    std::optional<std::string> bgMusic_;
    std::map<std::string, int> sequences_;
};

}  // namespace host
