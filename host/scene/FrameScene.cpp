#include "host/scene/FrameScene.h"

#include <algorithm>
#include <cmath>

#include "host/modules/Events.h"
#include "host/modules/Screen.h"
#include "host/scene/SceneWorld.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

DisplayScale canvasScale(double mode, double sx, double sy, double screenAspect, double targetAspect) {
    auto nearer = [](double a, double b) { return std::fabs(a - 1) <= std::fabs(b - 1) ? a : b; };
    int m = std::isfinite(mode) && mode == std::trunc(mode) && mode >= 0 && mode <= static_cast<double>(kScaleMaxRatio)
                ? static_cast<int>(mode)
                : kScaleScreen;
    switch (m) {
        case kScaleWidth:
            return {sx, sx};
        case kScaleHeight:
            return {sy, sy};
        case kScaleMin: {
            double s = nearer(sx, sy);
            return {s, s};
        }
        case kScaleMax: {
            double s = std::fabs(sx - 1) > std::fabs(sy - 1) ? sx : sy;
            return {s, s};
        }
        case kScaleMinRatio: {
            double s = screenAspect > targetAspect ? sy : sx;
            return {s, s};
        }
        case kScaleMaxRatio: {
            double s = screenAspect < targetAspect ? sy : sx;
            return {s, s};
        }
        default:
            return {sx, sy};
    }
}

bool FrameScene::enter(std::string_view call, runtime::Values args) {
    auto world = world_.lock();
    if (!world) return false;
    args.insert(args.begin(), Value(self<Scene>()));
    world->record("Scene", call, std::move(args));
    if (released_) {
        complain(call, "released scene");
        return false;
    }
    return true;
}

void FrameScene::complain(std::string_view call, const std::string& problem) const {
    if (auto world = world_.lock()) world->warn("Scene." + std::string(call) + " on \"" + id_ + "\": " + problem);
}

std::shared_ptr<FrameEntity> FrameScene::named(std::string_view call, const Value& id) {
    auto found = root_->find(id);
    if (!found) complain(call, "no entity " + quoted(id));
    return found;
}

bool FrameScene::isValid() {
    auto world = world_.lock();
    if (world) world->record("Scene", "isValid", {Value(self<Scene>())});
    return world && !released_;
}

Value FrameScene::id() {
    if (auto world = world_.lock()) world->record("Scene", "id", {Value(self<Scene>())});
    return id_;
}

std::shared_ptr<Entity> FrameScene::get(const Value& entityId) {
    if (!enter("get", {entityId})) return nullptr;
    return root_->find(entityId);
}

TableRef FrameScene::getAll(const Value& prefix) {
    return enter("getAll", {prefix}) ? root_->collect(prefix) : nullptr;
}

std::shared_ptr<Entity> FrameScene::createEntity(const Value& templateId, const Value& layer, const Value& instanceId,
                                                 const Value& addToScene, const Value& stateId) {
    if (!enter("createEntity", {templateId, layer, instanceId, addToScene, stateId})) return nullptr;
    auto name = idText(templateId);
    if (!name || !templates_) return nullptr;
    auto found = templates_->find(*name);
    if (found == templates_->end()) return nullptr;
    auto world = world_.lock();
    auto entity = world->tree.build(*this, found->second);
    if (auto instance = idText(instanceId)) entity->props_.id = *instance;
    entity->props_.layer = runtime::toNumber(layer).value_or(0);
    entity->refs_ = 1;
    if (addToScene.isNil() || addToScene.truthy()) {
        world->tree.attach(*root_, entity);
        entity->applyAnchor();
    }
    world->tree.resolveMasks(*entity);
    if (!stateId.isNil() && !entity->trySetState(stateId))
        complain("createEntity", "template " + quoted(templateId) + " has no state " + quoted(stateId));
    return entity;
}

void FrameScene::removeEntity(const Value& entityOrId) {
    if (!enter("removeEntity", {entityOrId})) return;
    auto entity = entityOrId.isObject() ? entityOrId.as<FrameEntity>() : root_->find(entityOrId);
    if (!entity || entity->released_ || entity->scene_.lock().get() != this || entity->parent_.expired()) {
        complain("removeEntity", "no entity " + quoted(entityOrId) + " in the scene");
        return;
    }
    auto world = world_.lock();
    world->tree.detach(*entity);
    world->tree.dropRef(*entity);
}

void FrameScene::addEntity(const std::shared_ptr<Entity>& given, const Value& layer) {
    if (!enter("addEntity", {Value(given), layer})) return;
    auto entity = std::dynamic_pointer_cast<FrameEntity>(given);
    auto world = world_.lock();
    if (!entity || entity->released_ || entity->root_ || entity->world_.lock() != world) {
        complain("addEntity", given ? "the entity is released" : "no entity given");
        return;
    }
    world->tree.attach(*root_, entity);
    entity->props_.layer = runtime::toNumber(layer).value_or(0);
}

void FrameScene::addEventListener(const Value& buttonId, const Value& owner, const runtime::FunctionRef& callback,
                                  const Value& listenerId) {
    if (!enter("addEventListener", {buttonId, owner, Value(callback), listenerId})) return;
    auto button = root_->find(buttonId);
    if (!button || !callback) {
        complain("addEventListener", button ? "no callback" : "no button " + quoted(buttonId));
        return;
    }
    if (!button->props_.button) complain("addEventListener", quoted(buttonId) + " is not a button: it takes no clicks");
    if (auto events = world_.lock()->events()) events->listenToButton(button->key_, owner, callback, listenerId);
}

void FrameScene::removeButtonClickEventListener(const Value& buttonId) {
    if (!enter("removeButtonClickEventListener", {buttonId})) return;
    auto button = root_->find(buttonId);
    if (!button) {
        complain("removeButtonClickEventListener", "no button " + quoted(buttonId));
        return;
    }
    if (auto events = world_.lock()->events()) events->removeButtonListeners(button->key_);
}

void FrameScene::addRef() {
    if (enter("addRef")) ++refs_;
}

void FrameScene::release() {
    if (!enter("release")) return;
    auto keep = self<FrameScene>();
    world_.lock()->registry.dropRef(*this);
}

void FrameScene::setChildState(const Value& entityId, const Value& stateId) {
    if (!enter("setChildState", {entityId, stateId})) return;
    auto entity = named("setChildState", entityId);
    if (entity && !entity->trySetState(stateId))
        complain("setChildState", quoted(entityId) + " has no state " + quoted(stateId));
}

Value FrameScene::getChildState(const Value& entityId) {
    if (!enter("getChildState", {entityId})) return {};
    auto entity = named("getChildState", entityId);
    return entity && entity->run_.state ? Value(*entity->run_.state) : Value();
}

void FrameScene::setChildVisible(const Value& entityId, const Value& shown) {
    if (!enter("setChildVisible", {entityId, shown})) return;
    if (auto entity = named("setChildVisible", entityId)) entity->props_.visible = shown.truthy();
}

bool FrameScene::setImageUrl(const Value& holderId, const Value& url) {
    if (!enter("setImageUrl", {holderId, url})) return false;
    auto holder = named("setImageUrl", holderId);
    if (!holder) return false;
    if (holder->tryImageUrl(url)) return true;
    complain("setImageUrl", quoted(url) + " is not an http or https address");
    return false;
}

bool FrameScene::playable(std::string_view call, const Value& soundId, std::string& id) {
    auto wanted = idText(soundId);
    if (!wanted || !sounds_.count(*wanted)) {
        complain(call, "no sound " + quoted(soundId));
        return false;
    }
    id = *wanted;
    return true;
}

bool FrameScene::hasSound(const Value& soundId) {
    if (!enter("hasSound", {soundId})) return false;
    auto wanted = idText(soundId);
    return wanted && sounds_.count(*wanted) > 0;
}

void FrameScene::playSound(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!enter("playSound", {soundId, isLooping}) || !playable("playSound", soundId, id)) return;
    if (isLooping.truthy()) looping_.insert(id);
}

void FrameScene::stopSound(const Value& soundId) {
    std::string id;
    if (!enter("stopSound", {soundId}) || !playable("stopSound", soundId, id)) return;
    looping_.erase(id);
}

void FrameScene::playRandomSound(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!enter("playRandomSound", {soundId, isLooping}) || !playable("playRandomSound", soundId, id)) return;
    if (isLooping.truthy()) looping_.insert(id);
}

void FrameScene::playSoundSequence(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!enter("playSoundSequence", {soundId, isLooping}) || !playable("playSoundSequence", soundId, id)) return;
    ++sequences_[id];
    if (isLooping.truthy()) looping_.insert(id);
}

void FrameScene::resetSoundSequence(const Value& soundId) {
    std::string id;
    if (!enter("resetSoundSequence", {soundId}) || !playable("resetSoundSequence", soundId, id)) return;
    sequences_.erase(id);
}

void FrameScene::playBGMusic(const Value& soundId, const Value& isLooping, const Value& fadeIn) {
    std::string id;
    if (!enter("playBGMusic", {soundId, isLooping, fadeIn}) || !playable("playBGMusic", soundId, id)) return;
    bgMusic_ = id;
}

void FrameScene::stopBGMusic(const Value& fadeOutCompletely, const Value& unloadOnComplete) {
    if (enter("stopBGMusic", {fadeOutCompletely, unloadOnComplete})) bgMusic_.reset();
}

void FrameScene::preloadSounds(const Value& flag) { enter("preloadSounds", {flag}); }

double FrameScene::getCharSpacingByEntity(const Value& entityId) {
    if (!enter("getCharSpacingByEntity", {entityId})) return 0;
    auto entity = root_->find(entityId);
    return entity ? entity->props_.fileCharSpacing : 0;
}

TableRef FrameScene::size() {
    if (!enter("size")) return nullptr;
    return Table::record({{"w", w_}, {"h", h_}});
}

int FrameScene::sequencePosition(const std::string& soundId) const {
    auto it = sequences_.find(soundId);
    return it == sequences_.end() ? 0 : it->second;
}

Size FrameScene::target() const {
    if (target_) return *target_;
    if (w_ > 0 && h_ > 0) return {w_, h_};
    auto world = world_.lock();
    auto screen = world ? world->host().module<Screen>() : nullptr;
    if (!screen) return {};
    auto s = screen->size();
    return {runtime::toNumber(runtime::field(s, "w")).value_or(0),
            runtime::toNumber(runtime::field(s, "h")).value_or(0)};
}

DisplayScale FrameScene::displayScale() const {
    auto world = world_.lock();
    auto screen = world ? world->host().module<Screen>() : nullptr;
    Size t = target();
    if (!screen || t.w <= 0 || t.h <= 0) return {};
    auto s = screen->size();
    double w = runtime::toNumber(runtime::field(s, "w")).value_or(0);
    double h = runtime::toNumber(runtime::field(s, "h")).value_or(0);
    if (w <= 0 || h <= 0) return {};
    return canvasScale(scaleMode_, w / t.w, h / t.h, w / h, t.w / t.h);
}

TableRef FrameScene::getSceneDisplayScale() {
    if (!enter("getSceneDisplayScale")) return nullptr;
    DisplayScale d = displayScale();
    return Table::record({{"x", d.x}, {"y", d.y}});
}

TableRef FrameScene::getTargetResolution() {
    if (!enter("getTargetResolution")) return nullptr;
    Size t = target();
    return Table::record({{"x", t.w}, {"y", t.h}});
}

bool FrameScene::offersSceneDisplayScale() {
    auto world = world_.lock();
    return !world || !world->loader.settings || world->loader.settings->sceneDisplayScale;
}

double FrameScene::getScaleMode() { return enter("getScaleMode") ? scaleMode_ : 0; }

void FrameScene::setUseNormalizedCoords(const Value& on) {
    if (enter("setUseNormalizedCoords", {on})) normalized_ = on.truthy();
}

bool FrameScene::getUseNormalizedCoords() { return enter("getUseNormalizedCoords") && normalized_; }

std::shared_ptr<Entity> FrameScene::createHighlightEntityForEntity(const std::shared_ptr<Entity>& given, const Value& r,
                                                                   const Value& g, const Value& b, const Value& a) {
    if (!enter("createHighlightEntityForEntity", {Value(given), r, g, b, a})) return nullptr;
    auto target = std::dynamic_pointer_cast<FrameEntity>(given);
    auto world = world_.lock();
    if (!target || target->released_ || target->world_.lock() != world) {
        complain("createHighlightEntityForEntity", "no live entity given");
        return nullptr;
    }
    Colour colour;
    auto channel = [&](const Value& v, const char* key, double fallback) {
        Value given = r.isTable() ? runtime::field(r, key) : v;
        return std::clamp(runtime::toNumber(given).value_or(fallback), 0.0, 255.0);
    };
    colour = {channel(r, "r", 0), channel(g, "g", 0), channel(b, "b", 0), channel(a, "a", 255)};
    // The entity's rectangle on screen, in this scene's points.
    Rect box = target->bounds();
    auto from = target->scene_.lock();
    DisplayScale src = from ? from->displayScale() : DisplayScale{}, dst = displayScale();
    EntityProps props;
    props.id = "highlight_" + target->props_.id;
    props.x = box.x * src.x / dst.x;
    props.y = box.y * src.y / dst.y;
    props.w = box.w * src.x / dst.x;
    props.h = box.h * src.y / dst.y;
    props.highlight = colour;
    auto highlight = world->tree.make(this, props);
    highlight->refs_ = 1;
    return highlight;
}

std::vector<std::shared_ptr<FrameEntity>> FrameScene::drawOrder() const {
    std::vector<std::shared_ptr<FrameEntity>> out;
    std::vector<std::shared_ptr<FrameEntity>> todo;
    auto push = [&](const FrameEntity& e) {
        auto order = e.drawOrder();
        todo.insert(todo.end(), order.rbegin(), order.rend());
    };
    push(*root_);
    while (!todo.empty()) {
        auto e = std::move(todo.back());
        todo.pop_back();
        if (!e->props_.visible) continue;
        out.push_back(e);
        push(*e);
    }
    return out;
}

}  // namespace host
