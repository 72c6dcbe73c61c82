/*
 * Answers script calls on a scene, writing them to the world's journal as it goes. Apart from
 * isValid and id, the script calls start with enter, which records the call and then refuses it if
 * the scene is released. After that, entity lookups go to root_, building, attaching and reference
 * counting go to the world, and button listeners go to its Events module. The sound calls are
 * bookkeeping in looping_, sequences_ and bgMusic_, checked against the names in sounds_.
 */
#include "host/scene/Scene.h"

#include "host/modules/Events.h"
#include "host/scene/SceneWorld.h"
#include "runtime/NumberText.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {}  // namespace

// Records first and checks second, so calls on a released scene still appear in the journal,
// followed by a warning. With the world gone there is nothing to record to, and the call fails
// silently. Callers rely on a true answer when they use world_.lock() unchecked.
bool Scene::enter(std::string_view call, runtime::Values args) {
    auto world = world_.lock();
    if (!world) return false;
    // The scene goes in front of the script's arguments, so a journalled get holds the scene and
    // then the entity id.
    args.insert(args.begin(), Value(self<Scene>()));
    world->record("Scene", call, std::move(args));
    if (released_) {
        complain(call, "released scene");
        return false;
    }
    return true;
}

void Scene::complain(std::string_view call, const std::string& problem) const {
    if (auto world = world_.lock()) world->warn("Scene." + std::string(call) + " on \"" + id_ + "\": " + problem);
}

// Bypasses enter so that a released scene can be asked without a warning; the question is still
// journalled.
bool Scene::isValid() {
    auto world = world_.lock();
    if (world) world->record("Scene", "isValid", {Value(self<Scene>())});
    return world && !released_;
}

// Answers even after release or after the world is gone; in the latter case nothing is journalled.
Value Scene::id() {
    if (auto world = world_.lock()) world->record("Scene", "id", {Value(self<Scene>())});
    return id_;
}

std::shared_ptr<Entity> Scene::get(const Value& entityId) {
    if (!enter("get", {entityId})) return nullptr;
    return root_->find(entityId);
}

// A search without matches gives null, not an empty table, so callers need one test. A prefix that
// idText cannot turn into text gives null as well.
TableRef Scene::getAll(const Value& prefix) {
    if (!enter("getAll", {prefix})) return nullptr;
    auto wanted = idText(prefix);
    if (!wanted) return nullptr;
    auto out = Table::make();
    root_->collect(*wanted, out);
    return out->empty() ? nullptr : out;
}

std::shared_ptr<Entity> Scene::createEntity(const Value& templateId, const Value& layer, const Value& instanceId,
                                            const Value& addToScene, const Value& stateId) {
    if (!enter("createEntity", {templateId, layer, instanceId, addToScene, stateId})) return nullptr;
    auto name = idText(templateId);
    // A bad name and an unknown one both end at templates_.end(), so one test covers them; neither
    // is logged.
    auto found = name ? templates_.find(*name) : templates_.end();
    if (found == templates_.end()) return nullptr;
    auto world = world_.lock();
    auto entity = world->build(*this, found->second);
    // The instance id replaces the one from the template before the entity joins the tree.
    if (auto instance = idText(instanceId)) entity->id_ = *instance;
    entity->layer_ = runtime::toNumber(layer).value_or(0);
    entity->refs_ = 1;
    // A nil addToScene counts as yes. When the entity is not attached, the script still receives
    // it with a count of one.
    if (addToScene.isNil() || addToScene.truthy()) world->attach(*root_, entity);
    if (!stateId.isNil()) {
        auto state = idText(stateId);
        // The state is looked up first, so startState runs just for one the entity has. Otherwise
        // a warning is logged and the entity is returned without that state being started.
        if (state && entity->states_.count(*state)) {
            entity->startState(*state);
        } else {
            complain("createEntity", "template " + quoted(templateId) + " has no state " + quoted(stateId));
        }
    }
    return entity;
}

void Scene::removeEntity(const Value& entityOrId) {
    if (!enter("removeEntity", {entityOrId})) return;
    auto entity = entityOrId.isObject() ? entityOrId.as<Entity>() : root_->find(entityOrId);
    // Besides a missing or released entity, this turns away one that belongs to another scene or
    // has no parent to be taken from.
    if (!entity || entity->released_ || entity->scene_.lock().get() != this || entity->parent_.expired()) {
        complain("removeEntity", "no entity " + quoted(entityOrId) + " in the scene");
        return;
    }
    auto world = world_.lock();
    // Detaching precedes the drop, so an entity losing its last reference is already out of the
    // tree.
    world->detach(*entity);
    world->dropRef(*entity);
}

void Scene::addEntity(const std::shared_ptr<Entity>& entity, const Value& layer) {
    if (!enter("addEntity", {Value(entity), layer})) return;
    // An entity with root_ set is refused like a released one.
    if (!entity || entity->released_ || entity->root_) {
        complain("addEntity", entity ? "the entity is released" : "no entity given");
        return;
    }
    world_.lock()->attach(*root_, entity);
    entity->layer_ = runtime::toNumber(layer).value_or(0);
}

void Scene::addEventListener(const Value& buttonId, const Value& owner, const runtime::FunctionRef& callback,
                             const Value& listenerId) {
    if (!enter("addEventListener", {buttonId, owner, Value(callback), listenerId})) return;
    auto button = root_->find(buttonId);
    if (!button || !callback) {
        complain("addEventListener", button ? "no callback" : "no button " + quoted(buttonId));
        return;
    }
    // Warns but carries on: the listener is registered under the entity's key_ even when it is not
    // a button.
    if (!button->button_) complain("addEventListener", quoted(buttonId) + " is not a button: it takes no clicks");
    if (auto events = world_.lock()->events()) events->listenToButton(button->key_, owner, callback, listenerId);
}

void Scene::removeButtonClickEventListener(const Value& buttonId) {
    if (!enter("removeButtonClickEventListener", {buttonId})) return;
    auto button = root_->find(buttonId);
    if (!button) {
        complain("removeButtonClickEventListener", "no button " + quoted(buttonId));
        return;
    }
    if (auto events = world_.lock()->events()) events->removeButtonListeners(button->key_);
}

void Scene::addRef() {
    if (enter("addRef")) ++refs_;
}

void Scene::release() {
    if (!enter("release")) return;
    // Keeps this scene alive until the method ends, since dropRef may give up the last other
    // reference.
    auto keep = self<Scene>();
    world_.lock()->dropRef(*this);
}

// Fills id just when the sound is known. Callers run enter before it, so a call naming an unknown
// sound is journalled all the same.
bool Scene::playable(std::string_view call, const Value& soundId, std::string& id) {
    auto wanted = idText(soundId);
    if (!wanted || !sounds_.count(*wanted)) {
        complain(call, "no sound " + quoted(soundId));
        return false;
    }
    id = *wanted;
    return true;
}

bool Scene::hasSound(const Value& soundId) {
    if (!enter("hasSound", {soundId})) return false;
    auto wanted = idText(soundId);
    return wanted && sounds_.count(*wanted) > 0;
}

void Scene::playSound(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!enter("playSound", {soundId, isLooping}) || !playable("playSound", soundId, id)) return;
    // Just looping plays are remembered; a later play without looping does not remove the entry,
    // stopSound does.
    if (isLooping.truthy()) looping_.insert(id);
}

void Scene::stopSound(const Value& soundId) {
    std::string id;
    if (!enter("stopSound", {soundId}) || !playable("stopSound", soundId, id)) return;
    looping_.erase(id);
}

void Scene::playRandomSound(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!enter("playRandomSound", {soundId, isLooping}) || !playable("playRandomSound", soundId, id)) return;
    if (isLooping.truthy()) looping_.insert(id);
}

void Scene::playSoundSequence(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!enter("playSoundSequence", {soundId, isLooping}) || !playable("playSoundSequence", soundId, id)) return;
    // Counts from 0 for a sound not yet in the map, so the second play since a reset makes it 2.
    ++sequences_[id];
    if (isLooping.truthy()) looping_.insert(id);
}

void Scene::resetSoundSequence(const Value& soundId) {
    std::string id;
    if (!enter("resetSoundSequence", {soundId}) || !playable("resetSoundSequence", soundId, id)) return;
    sequences_.erase(id);
}

// The new track replaces the remembered one; isLooping and fadeIn go to the journal and have no
// other effect here.
void Scene::playBGMusic(const Value& soundId, const Value& isLooping, const Value& fadeIn) {
    std::string id;
    if (!enter("playBGMusic", {soundId, isLooping, fadeIn}) || !playable("playBGMusic", soundId, id)) return;
    bgMusic_ = id;
}

void Scene::stopBGMusic(const Value& fadeOutCompletely, const Value& unloadOnComplete) {
    if (enter("stopBGMusic", {fadeOutCompletely, unloadOnComplete})) bgMusic_.reset();
}

// The journal entry, and the warning if released, are the whole effect.
void Scene::preloadSounds(const Value& flag) { enter("preloadSounds", {flag}); }

// Zero stands for a refused call and for a missing entity, and the missing entity is not logged.
double Scene::getCharSpacingByEntity(const Value& entityId) {
    if (!enter("getCharSpacingByEntity", {entityId})) return 0;
    auto entity = root_->find(entityId);
    return entity ? entity->fileCharSpacing_ : 0;
}

TableRef Scene::size() {
    if (!enter("size")) return nullptr;
    return Table::record({{"w", w_}, {"h", h_}});
}

// Reads with find, not with operator[], so asking about an unplayed sound adds no entry.
int Scene::sequencePosition(const std::string& soundId) const {
    auto it = sequences_.find(soundId);
    return it == sequences_.end() ? 0 : it->second;
}

}  // namespace host
