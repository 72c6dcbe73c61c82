/*
 * Keeps an ordered list of scenes and answers requests by walking it from the last entry, the top,
 * down to the first. Entity creation tries the scenes in turn until one yields an entity. The
 * sound methods share one search, soundExistsInStack, and pass the call to the scene it finds;
 * when no scene has the sound they do nothing. All of them work on sourceStack, which init must
 * set before any other call.
 */
#include "libs/mvc/base/ResourceStack.h"

#include "util/globalsBase.h"

namespace orvo {

namespace {
// Positions count from 1. The result is null when the entry is not a scene, which can happen
// because init takes a caller's list without checking its entries.
std::shared_ptr<host::Scene> sceneAt(const TableRef& list, size_t i) { return list->get(i).as<host::Scene>(); }
}  // namespace

void ResourceStack::init(const TableRef& params) {
    Value sources = params ? params->get("sources") : Value();
    if (sources.isTable()) {
        // The entries are not checked here, unlike in pushSource, so the walks below skip whatever
        // is not a scene.
        sourceStack = sources.asTable();
    } else {
        if (sources.truthy()) log("ResourceStack:init - sources is not a list");
        sourceStack = runtime::Table::make();
    }
}

void ResourceStack::pushSource(const Value& source) {
    if (!source.as<host::Scene>()) {
        log("ResourceStack:pushSource - not a scene: " + runtime::toText(source));
        return;
    }
    sourceStack->append(source);
}

Value ResourceStack::popSource(const Value& scene) {
    // No argument means a plain pop: with three sources, position 3 is removed and returned. An
    // empty stack gives nil.
    if (scene.isNil()) {
        size_t n = sourceStack->length();
        return n == 0 ? Value() : sourceStack->removeAt(n);
    }
    auto wanted = scene.as<host::Scene>();
    if (!wanted) {
        log("ResourceStack:popSource - not a scene: " + runtime::toText(scene));
        return {};
    }
    // Scenes are matched by id, not by object, so another object with the same id also finds its
    // entry.
    Value id = wanted->id();
    for (size_t i = 1; i <= sourceStack->length(); ++i) {
        auto source = sceneAt(sourceStack, i);
        if (source && source->id() == id) {
            sourceStack->removeAt(i);
            // Stopping here leaves further entries of the same id in place, and the loop does not
            // go on over a list whose positions have just shifted.
            break;
        }
    }
    return {};
}

std::shared_ptr<host::Scene> ResourceStack::topSource() const {
    size_t n = sourceStack->length();
    return n == 0 ? nullptr : sceneAt(sourceStack, n);
}

std::shared_ptr<host::Entity> ResourceStack::createEntity(const Value& entTemplateId, const Value& layer,
                                                          const Value& instanceId, const Value& stateId) {
    // The index is unsigned, but the walk ends safely when it reaches 0, as positions start at 1.
    // An empty stack skips the loop.
    for (size_t i = sourceStack->length(); i >= 1; --i) {
        auto source = sceneAt(sourceStack, i);
        if (!source) continue;
        // A null result means this scene could not make the entity, so the next one below is
        // tried.
        if (auto entity = source->createEntity(entTemplateId, layer, instanceId, false, stateId)) return entity;
    }
    return nullptr;
}

std::shared_ptr<host::Scene> ResourceStack::soundExistsInStack(const Value& soundId) {
    for (size_t i = sourceStack->length(); i >= 1; --i) {
        auto source = sceneAt(sourceStack, i);
        if (source && source->hasSound(soundId)) return source;
    }
    return nullptr;
}

void ResourceStack::playSound(const Value& soundId, const Value& isLooping) {
    if (auto scene = soundExistsInStack(soundId)) scene->playSound(soundId, isLooping);
}

void ResourceStack::playBGMusic(const Value& soundId, const Value& isLooping, const Value& fadeIn) {
    if (auto scene = soundExistsInStack(soundId)) scene->playBGMusic(soundId, isLooping, fadeIn);
}

void ResourceStack::stopBGMusic(const Value& soundId, const Value& fadeOutCompletely, const Value& unloadOnComplete) {
    if (auto scene = soundExistsInStack(soundId)) scene->stopBGMusic(fadeOutCompletely, unloadOnComplete);
}

void ResourceStack::playRandomSound(const Value& soundId, const Value& isLooping) {
    if (auto scene = soundExistsInStack(soundId)) scene->playRandomSound(soundId, isLooping);
}

void ResourceStack::playSoundSequence(const Value& soundId, const Value& isLooping) {
    if (auto scene = soundExistsInStack(soundId)) scene->playSoundSequence(soundId, isLooping);
}

void ResourceStack::resetSoundSequence(const Value& soundId, const Value&) {
    if (auto scene = soundExistsInStack(soundId)) scene->resetSoundSequence(soundId);
}

void ResourceStack::stopSound(const Value& soundId) {
    if (auto scene = soundExistsInStack(soundId)) scene->stopSound(soundId);
}

}  // namespace orvo
