#pragma once

#include <memory>
#include <string>

#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "libs/mvc/base/Context.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace orvo {

// A stack of host scenes, bottom first, that resolves entity templates and sounds from the topmost scene that has
// them. It holds the scenes without owning them: it never releases a scene nor takes one off screen. A context
// that holds one as `scenesStack` routes its actors' sound shortcuts here.
class ResourceStack : public runtime::Object, public SoundRouter {
public:
    std::string_view className() const override { return "ResourceStack"; }
    // `sources`, when given, is taken itself: the caller's list and the stack are one.
    void init(const TableRef& params) override;

    void pushSource(const Value& source);
    // Without a scene: the top one, taken off and given back. With one: the lowest source of the same id goes,
    // and nothing is given back.
    Value popSource(const Value& scene = {});
    TableRef getSources() const { return sourceStack; }
    std::shared_ptr<host::Scene> topSource() const;
    std::shared_ptr<host::Entity> createEntity(const Value& entTemplateId, const Value& layer = {},
                                               const Value& instanceId = {}, const Value& stateId = {});
    // The topmost scene that has the sound, or null (the runtime's `false`).
    std::shared_ptr<host::Scene> soundExistsInStack(const Value& soundId);

    void playSound(const Value& soundId, const Value& isLooping = {}) override;
    void playBGMusic(const Value& soundId, const Value& isLooping = {}, const Value& fadeIn = {});
    // The sound id only picks the scene.
    void stopBGMusic(const Value& soundId, const Value& fadeOutCompletely = {}, const Value& unloadOnComplete = {});
    void playRandomSound(const Value& soundId, const Value& isLooping = {}) override;
    void playSoundSequence(const Value& soundId, const Value& isLooping = {});
    void resetSoundSequence(const Value& soundId, const Value& isLooping = {});
    void stopSound(const Value& soundId) override;

    TableRef sourceStack;
};

}  // namespace orvo
