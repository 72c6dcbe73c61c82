#pragma once

#include <memory>
#include <string_view>

#include "host/HostModule.h"
#include "host/modules/Entity.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace host {

// A host scene as scripts hold it: the entities of a scene file (or none), its templates and its sounds. The
// handle is weak: the scene lives by its reference count (host/scene/README.md, "Handles and references"). A
// released scene has left the manager and its id, its entities are released and a pending asynchronous load never
// calls back; calls on it are no-ops with a log line, `id` still answers. A scene still loading has no entities.
class Scene : public JournalledHandle<Scene> {
public:
    Scene() : JournalledHandle("Scene") {}

    bool isValid() { return journalled("isValid", &Scene::doIsValid); }
    runtime::Value id() { return journalled("id", &Scene::doId); }
    std::shared_ptr<Entity> get(const runtime::Value& entityId) { return journalled("get", &Scene::doGet, entityId); }
    runtime::TableRef getAll(const runtime::Value& prefix) { return journalled("getAll", &Scene::doGetAll, prefix); }
    // A new entity from a template of the scene's file, held by its creator, or null when the scene has no such
    // template (no log: a resource stack asks scene after scene). With `addToScene` absent or true it is placed
    // at the top of the scene on `layer`, which adds the scene's hold.
    std::shared_ptr<Entity> createEntity(const runtime::Value& templateId, const runtime::Value& layer = {},
                                         const runtime::Value& instanceId = {}, const runtime::Value& addToScene = {},
                                         const runtime::Value& stateId = {}) {
        return journalled("createEntity", &Scene::doCreateEntity, templateId, layer, instanceId, addToScene, stateId);
    }
    // By handle or by id: the entity leaves its parent, which drops its hold.
    void removeEntity(const runtime::Value& entityOrId) {
        journalled("removeEntity", &Scene::doRemoveEntity, entityOrId);
    }
    // Places an entity at the top of this scene, also one of another scene: the scene's hold is added (a placed
    // entity moves with its parent's).
    void addEntity(const std::shared_ptr<Entity>& entity, const runtime::Value& layer = {}) {
        journalled("addEntity", &Scene::doAddEntity, entity, layer);
    }
    void addEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                          const runtime::FunctionRef& callback, const runtime::Value& listenerId = {}) {
        journalled("addEventListener", &Scene::doAddEventListener, buttonId, owner, callback, listenerId);
    }
    void removeButtonClickEventListener(const runtime::Value& buttonId) {
        journalled("removeButtonClickEventListener", &Scene::doRemoveButtonClickEventListener, buttonId);
    }
    void addRef() { journalled("addRef", &Scene::doAddRef); }
    void release() { journalled("release", &Scene::doRelease); }

    void setChildState(const runtime::Value& entityId, const runtime::Value& stateId) {
        journalled("setChildState", &Scene::doSetChildState, entityId, stateId);
    }
    runtime::Value getChildState(const runtime::Value& entityId) {
        return journalled("getChildState", &Scene::doGetChildState, entityId);
    }
    void setChildVisible(const runtime::Value& entityId, const runtime::Value& shown) {
        journalled("setChildVisible", &Scene::doSetChildVisible, entityId, shown);
    }
    bool setImageUrl(const runtime::Value& holderId, const runtime::Value& url) {
        return journalled("setImageUrl", &Scene::doSetImageUrl, holderId, url);
    }

    bool hasSound(const runtime::Value& soundId) { return journalled("hasSound", &Scene::doHasSound, soundId); }
    // A looping sound plays until stopped; the others only once.
    void playSound(const runtime::Value& soundId, const runtime::Value& isLooping = {}) {
        journalled("playSound", &Scene::doPlaySound, soundId, isLooping);
    }
    void stopSound(const runtime::Value& soundId) { journalled("stopSound", &Scene::doStopSound, soundId); }
    void playRandomSound(const runtime::Value& soundId, const runtime::Value& isLooping = {}) {
        journalled("playRandomSound", &Scene::doPlayRandomSound, soundId, isLooping);
    }
    void playSoundSequence(const runtime::Value& soundId, const runtime::Value& isLooping = {}) {
        journalled("playSoundSequence", &Scene::doPlaySoundSequence, soundId, isLooping);
    }
    void resetSoundSequence(const runtime::Value& soundId) {
        journalled("resetSoundSequence", &Scene::doResetSoundSequence, soundId);
    }
    void playBGMusic(const runtime::Value& soundId, const runtime::Value& isLooping = {},
                     const runtime::Value& fadeIn = {}) {
        journalled("playBGMusic", &Scene::doPlayBGMusic, soundId, isLooping, fadeIn);
    }
    void stopBGMusic(const runtime::Value& fadeOutCompletely = {}, const runtime::Value& unloadOnComplete = {}) {
        journalled("stopBGMusic", &Scene::doStopBGMusic, fadeOutCompletely, unloadOnComplete);
    }
    void preloadSounds(const runtime::Value& flag = {}) { journalled("preloadSounds", &Scene::doPreloadSounds, flag); }
    // The spacing the scene file gives that text entity, 0 when none.
    double getCharSpacingByEntity(const runtime::Value& entityId) {
        return journalled("getCharSpacingByEntity", &Scene::doGetCharSpacingByEntity, entityId);
    }
    // Record `w`, `h` from the scene file.
    runtime::TableRef size() { return journalled("size", &Scene::doSize); }

    // Record `x`, `y`: how much the scene is scaled on each axis to fit the screen, by its scale mode.
    runtime::TableRef getSceneDisplayScale() {
        return journalled("getSceneDisplayScale", &Scene::doGetSceneDisplayScale);
    }
    // Record `x`, `y`: the resolution the scene is authored for.
    runtime::TableRef getTargetResolution() { return journalled("getTargetResolution", &Scene::doGetTargetResolution); }
    double getScaleMode() { return journalled("getScaleMode", &Scene::doGetScaleMode); }
    // Whether the host's scenes have getSceneDisplayScale: older hosts lack it, and callers then work the scale
    // out from the target resolution and the scale mode. A capability, not an engine call: not journalled.
    virtual bool offersSceneDisplayScale() { return true; }
    // Positions of the scene's entities read and written as fractions of the target resolution.
    void setUseNormalizedCoords(const runtime::Value& on) {
        journalled("setUseNormalizedCoords", &Scene::doSetUseNormalizedCoords, on);
    }
    bool getUseNormalizedCoords() { return journalled("getUseNormalizedCoords", &Scene::doGetUseNormalizedCoords); }
    // A new entity of this scene, held by its creator and not placed, covering the entity's rectangle (of any
    // scene, carried over by the two display scales) in a colour: a record `r`, `g`, `b`, `a` or four numbers.
    std::shared_ptr<Entity> createHighlightEntityForEntity(const std::shared_ptr<Entity>& entity,
                                                           const runtime::Value& r = {}, const runtime::Value& g = {},
                                                           const runtime::Value& b = {}, const runtime::Value& a = {}) {
        return journalled("createHighlightEntityForEntity", &Scene::doCreateHighlightEntityForEntity, entity, r, g, b,
                          a);
    }

protected:
    virtual bool doIsValid() = 0;
    virtual runtime::Value doId() = 0;
    virtual std::shared_ptr<Entity> doGet(const runtime::Value& entityId) = 0;
    virtual runtime::TableRef doGetAll(const runtime::Value& prefix) = 0;
    virtual std::shared_ptr<Entity> doCreateEntity(const runtime::Value& templateId, const runtime::Value& layer,
                                                   const runtime::Value& instanceId, const runtime::Value& addToScene,
                                                   const runtime::Value& stateId) = 0;
    virtual void doRemoveEntity(const runtime::Value& entityOrId) = 0;
    virtual void doAddEntity(const std::shared_ptr<Entity>& entity, const runtime::Value& layer) = 0;
    virtual void doAddEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                                    const runtime::FunctionRef& callback, const runtime::Value& listenerId) = 0;
    virtual void doRemoveButtonClickEventListener(const runtime::Value& buttonId) = 0;
    virtual void doAddRef() = 0;
    virtual void doRelease() = 0;
    virtual void doSetChildState(const runtime::Value& entityId, const runtime::Value& stateId) = 0;
    virtual runtime::Value doGetChildState(const runtime::Value& entityId) = 0;
    virtual void doSetChildVisible(const runtime::Value& entityId, const runtime::Value& shown) = 0;
    virtual bool doSetImageUrl(const runtime::Value& holderId, const runtime::Value& url) = 0;
    virtual bool doHasSound(const runtime::Value& soundId) = 0;
    virtual void doPlaySound(const runtime::Value& soundId, const runtime::Value& isLooping) = 0;
    virtual void doStopSound(const runtime::Value& soundId) = 0;
    virtual void doPlayRandomSound(const runtime::Value& soundId, const runtime::Value& isLooping) = 0;
    virtual void doPlaySoundSequence(const runtime::Value& soundId, const runtime::Value& isLooping) = 0;
    virtual void doResetSoundSequence(const runtime::Value& soundId) = 0;
    virtual void doPlayBGMusic(const runtime::Value& soundId, const runtime::Value& isLooping,
                               const runtime::Value& fadeIn) = 0;
    virtual void doStopBGMusic(const runtime::Value& fadeOutCompletely, const runtime::Value& unloadOnComplete) = 0;
    virtual void doPreloadSounds(const runtime::Value& flag) = 0;
    virtual double doGetCharSpacingByEntity(const runtime::Value& entityId) = 0;
    virtual runtime::TableRef doSize() = 0;
    virtual runtime::TableRef doGetSceneDisplayScale() = 0;
    virtual runtime::TableRef doGetTargetResolution() = 0;
    virtual double doGetScaleMode() = 0;
    virtual void doSetUseNormalizedCoords(const runtime::Value& on) = 0;
    virtual bool doGetUseNormalizedCoords() = 0;
    virtual std::shared_ptr<Entity> doCreateHighlightEntityForEntity(const std::shared_ptr<Entity>& entity,
                                                                     const runtime::Value& r, const runtime::Value& g,
                                                                     const runtime::Value& b,
                                                                     const runtime::Value& a) = 0;
};

// The host's canvas scale modes: the display scale of a scene from (sx, sy), the screen over its target
// resolution, by the mode. Any other mode is mode 0. A target aspect of 0 counts as the screen's.
enum CanvasScaleMode {
    kScaleScreen = 0,
    kScaleWidth,
    kScaleHeight,
    kScaleMin,
    kScaleMax,
    kScaleMinRatio,
    kScaleMaxRatio
};
struct DisplayScale {
    double x = 1;
    double y = 1;
};
DisplayScale canvasScale(double mode, double sx, double sy, double screenAspect, double targetAspect);

}  // namespace host
