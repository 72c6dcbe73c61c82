#pragma once

#include <memory>
#include <string_view>

#include "host/modules/Entity.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace host {

// A host scene as scripts hold it: the entities of a scene file (or none), its templates and its sounds. The
// handle is weak: the scene lives by its reference count (host/scene/README.md, "Handles and references"). A
// released scene has left the manager and its id, its entities are released and a pending asynchronous load never
// calls back; calls on it are no-ops with a log line, `id` still answers. A scene still loading has no entities.
class Scene : public runtime::Object {
public:
    std::string_view className() const override { return "Scene"; }
    bool isHostData() const override { return true; }

    virtual bool isValid() = 0;
    virtual runtime::Value id() = 0;
    virtual std::shared_ptr<Entity> get(const runtime::Value& entityId) = 0;
    virtual runtime::TableRef getAll(const runtime::Value& prefix) = 0;
    // A new entity from a template of the scene's file, held by its creator, or null when the scene has no such
    // template (no log: a resource stack asks scene after scene). With `addToScene` absent or true it is placed
    // at the top of the scene on `layer`, which adds the scene's hold.
    virtual std::shared_ptr<Entity> createEntity(const runtime::Value& templateId, const runtime::Value& layer = {},
                                                 const runtime::Value& instanceId = {},
                                                 const runtime::Value& addToScene = {},
                                                 const runtime::Value& stateId = {}) = 0;
    // By handle or by id: the entity leaves its parent, which drops its hold.
    virtual void removeEntity(const runtime::Value& entityOrId) = 0;
    // Places an entity at the top of this scene, also one of another scene: the scene's hold is added (a placed
    // entity moves with its parent's).
    virtual void addEntity(const std::shared_ptr<Entity>& entity, const runtime::Value& layer = {}) = 0;
    virtual void addEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                                  const runtime::FunctionRef& callback, const runtime::Value& listenerId = {}) = 0;
    virtual void removeButtonClickEventListener(const runtime::Value& buttonId) = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;

    virtual void setChildState(const runtime::Value& entityId, const runtime::Value& stateId) = 0;
    virtual runtime::Value getChildState(const runtime::Value& entityId) = 0;
    virtual void setChildVisible(const runtime::Value& entityId, const runtime::Value& shown) = 0;
    virtual bool setImageUrl(const runtime::Value& holderId, const runtime::Value& url) = 0;

    virtual bool hasSound(const runtime::Value& soundId) = 0;
    // A looping sound plays until stopped; the others only once.
    virtual void playSound(const runtime::Value& soundId, const runtime::Value& isLooping = {}) = 0;
    virtual void stopSound(const runtime::Value& soundId) = 0;
    virtual void playRandomSound(const runtime::Value& soundId, const runtime::Value& isLooping = {}) = 0;
    virtual void playSoundSequence(const runtime::Value& soundId, const runtime::Value& isLooping = {}) = 0;
    virtual void resetSoundSequence(const runtime::Value& soundId) = 0;
    virtual void playBGMusic(const runtime::Value& soundId, const runtime::Value& isLooping = {},
                             const runtime::Value& fadeIn = {}) = 0;
    virtual void stopBGMusic(const runtime::Value& fadeOutCompletely = {},
                             const runtime::Value& unloadOnComplete = {}) = 0;
    virtual void preloadSounds(const runtime::Value& flag = {}) = 0;
    // The spacing the scene file gives that text entity, 0 when none.
    virtual double getCharSpacingByEntity(const runtime::Value& entityId) = 0;
    // Record `w`, `h` from the scene file.
    virtual runtime::TableRef size() = 0;

    // Record `x`, `y`: how much the scene is scaled on each axis to fit the screen, by its scale mode.
    virtual runtime::TableRef getSceneDisplayScale() = 0;
    // Record `x`, `y`: the resolution the scene is authored for.
    virtual runtime::TableRef getTargetResolution() = 0;
    virtual double getScaleMode() = 0;
    // Whether the host's scenes have getSceneDisplayScale: older hosts lack it, and callers then work the scale
    // out from the target resolution and the scale mode. A capability, not an engine call: not journalled.
    virtual bool offersSceneDisplayScale() { return true; }
    // Positions of the scene's entities read and written as fractions of the target resolution.
    virtual void setUseNormalizedCoords(const runtime::Value& on) = 0;
    virtual bool getUseNormalizedCoords() = 0;
    // A new entity of this scene, held by its creator and not placed, covering the entity's rectangle (of any
    // scene, carried over by the two display scales) in a colour: a record `r`, `g`, `b`, `a` or four numbers.
    virtual std::shared_ptr<Entity> createHighlightEntityForEntity(const std::shared_ptr<Entity>& entity,
                                                                   const runtime::Value& r = {},
                                                                   const runtime::Value& g = {},
                                                                   const runtime::Value& b = {},
                                                                   const runtime::Value& a = {}) = 0;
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
