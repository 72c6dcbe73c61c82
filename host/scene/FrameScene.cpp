/*
 * Carries out what scripts ask of a scene: finding, making and moving entities, wiring button
 * clicks, keeping sound state and working out the scale from scene points to screen pixels. Apart
 * from doIsValid and doId, the do methods pass through live first, and on refusal hand back null,
 * nil, zero or false. Lookups go to root_, changes to the tree and to the counts go to the world's
 * tree and registry, and clicks go to the Events module. The sound calls change just looping_,
 * sequences_ and bgMusic_, which the host reads back through the public getters. Scaling runs from
 * target through displayScale to canvasScale.
 */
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

// Here sx and sy are screen size over target size. For a 1200 by 600 screen and a 400 by 300
// target they are 3 and 2, with aspects 2 and 1.33: kScaleMin and kScaleMinRatio give 2, kScaleMax
// and kScaleMaxRatio give 3.
DisplayScale canvasScale(double mode, double sx, double sy, double screenAspect, double targetAspect) {
    auto nearer = [](double a, double b) { return std::fabs(a - 1) <= std::fabs(b - 1) ? a : b; };
    // A fractional, negative, too large or non-finite mode becomes kScaleScreen. The range test
    // comes before the cast because converting an out-of-range double to int is undefined.
    int m = std::isfinite(mode) && mode == std::trunc(mode) && mode >= 0 && mode <= static_cast<double>(kScaleMaxRatio)
                ? static_cast<int>(mode)
                : kScaleScreen;
    switch (m) {
        case kScaleWidth:
            return {sx, sx};
        case kScaleHeight:
            return {sy, sy};
        // Picks the factor closest to 1, which is not the smaller one when shrinking: 0.5 and 0.8
        // give 0.8. A tie, such as 0.5 and 1.5, goes to sx.
        case kScaleMin: {
            double s = nearer(sx, sy);
            return {s, s};
        }
        // Picks the factor farther from 1, so 0.5 and 0.8 give 0.5. A tie goes to sy, the opposite
        // of kScaleMin, so the two modes still split the pair.
        case kScaleMax: {
            double s = std::fabs(sx - 1) > std::fabs(sy - 1) ? sx : sy;
            return {s, s};
        }
        // The screen aspect over the target aspect equals sx over sy, so a wider screen means sy
        // is the smaller factor. This mode takes the smaller one even when shrinking: 0.5 and 0.8
        // give 0.5.
        case kScaleMinRatio: {
            double s = screenAspect > targetAspect ? sy : sx;
            return {s, s};
        }
        // The mirror of kScaleMinRatio: the larger factor wins, so 0.5 and 0.8 give 0.8.
        case kScaleMaxRatio: {
            double s = screenAspect < targetAspect ? sy : sx;
            return {s, s};
        }
        // The axes keep their own factors, so the picture stretches unevenly when the two aspects
        // differ.
        default:
            return {sx, sy};
    }
}

// The pointer does not keep the world alive, so use it at once and do not store it.
Journal* FrameScene::handleJournal() const {
    auto world = world_.lock();
    return world ? &world->journal() : nullptr;
}

// A vanished world is refused without a warning, since complain needs the world to log. Methods
// such as doRelease and doAddEventListener dereference world_.lock() unchecked on the strength of
// a true answer, so keep this call first in them.
bool FrameScene::live(std::string_view call) {
    if (!world_.lock()) return false;
    if (released_) {
        complain(call, "released scene");
        return false;
    }
    return true;
}

void FrameScene::complain(std::string_view call, const std::string& problem) const {
    if (auto world = world_.lock()) world->warn("Scene." + std::string(call) + " on \"" + id_ + "\": " + problem);
}

// Lookup for calls where a missing entity deserves a warning; doGet uses root_->find directly and
// misses quietly.
std::shared_ptr<FrameEntity> FrameScene::named(std::string_view call, const Value& id) {
    auto found = root_->find(id);
    if (!found) complain(call, "no entity " + quoted(id));
    return found;
}

// Does not go through live, so asking about a released scene gives false without a warning.
bool FrameScene::doIsValid() { return !world_.expired() && !released_; }

Value FrameScene::doId() { return id_; }

std::shared_ptr<Entity> FrameScene::doGet(const Value& entityId) {
    if (!live("get")) return nullptr;
    return root_->find(entityId);
}

TableRef FrameScene::doGetAll(const Value& prefix) { return live("getAll") ? root_->collect(prefix) : nullptr; }

// An unknown template gives null without a warning, while an unknown state is logged and the
// entity is still returned.
std::shared_ptr<Entity> FrameScene::doCreateEntity(const Value& templateId, const Value& layer, const Value& instanceId,
                                                   const Value& addToScene, const Value& stateId) {
    if (!live("createEntity")) return nullptr;
    auto name = idText(templateId);
    if (!name || !templates_) return nullptr;
    auto found = templates_->find(*name);
    if (found == templates_->end()) return nullptr;
    auto world = world_.lock();
    auto entity = world->tree.build(*this, found->second);
    if (auto instance = idText(instanceId)) entity->props_.id = *instance;
    entity->props_.layer = runtime::toNumber(layer).value_or(0);
    // The count starts at one whether or not the entity is placed; doRemoveEntity drops one.
    entity->refs_ = 1;
    // Leaving addToScene out means yes; an explicit false keeps the entity off the scene.
    if (addToScene.isNil() || addToScene.truthy()) {
        world->tree.attach(*root_, entity);
        entity->applyAnchor();
    }
    world->tree.resolveMasks(*entity);
    if (!stateId.isNil() && !entity->trySetState(stateId))
        complain("createEntity", "template " + quoted(templateId) + " has no state " + quoted(stateId));
    return entity;
}

void FrameScene::doRemoveEntity(const Value& entityOrId) {
    if (!live("removeEntity")) return;
    // Scripts may pass the entity itself or its id. The local pointer also keeps the entity alive
    // through both tree calls below.
    auto entity = entityOrId.isObject() ? entityOrId.as<FrameEntity>() : root_->find(entityOrId);
    // An entity without a parent is refused too, for instance one made with addToScene false and
    // not placed since.
    if (!entity || entity->released_ || entity->scene_.lock().get() != this || entity->parent_.expired()) {
        complain("removeEntity", "no entity " + quoted(entityOrId) + " in the scene");
        return;
    }
    auto world = world_.lock();
    // Taken off its parent before the count drops, so a last reference does not end an entity
    // still placed in the tree.
    world->tree.detach(*entity);
    world->tree.dropRef(*entity);
}

void FrameScene::doAddEntity(const std::shared_ptr<Entity>& given, const Value& layer) {
    if (!live("addEntity")) return;
    auto entity = std::dynamic_pointer_cast<FrameEntity>(given);
    auto world = world_.lock();
    // Refuses an entity of another kind or another world, a released one and one with root_ set.
    if (!entity || entity->released_ || entity->root_ || entity->world_.lock() != world) {
        complain("addEntity", given ? "the entity is released" : "no entity given");
        return;
    }
    world->tree.attach(*root_, entity);
    // The layer is overwritten on each successful add; a value that is not a number gives layer 0.
    entity->props_.layer = runtime::toNumber(layer).value_or(0);
}

void FrameScene::doAddEventListener(const Value& buttonId, const Value& owner, const runtime::FunctionRef& callback,
                                    const Value& listenerId) {
    if (!live("addEventListener")) return;
    auto button = root_->find(buttonId);
    if (!button || !callback) {
        complain("addEventListener", button ? "no callback" : "no button " + quoted(buttonId));
        return;
    }
    // Just a warning: the listener is still registered below. It is filed under the entity's key_,
    // not the id the script used.
    if (!button->props_.button) complain("addEventListener", quoted(buttonId) + " is not a button: it takes no clicks");
    if (auto events = world_.lock()->events()) events->listenToButton(button->key_, owner, callback, listenerId);
}

void FrameScene::doRemoveButtonClickEventListener(const Value& buttonId) {
    if (!live("removeButtonClickEventListener")) return;
    auto button = root_->find(buttonId);
    if (!button) {
        complain("removeButtonClickEventListener", "no button " + quoted(buttonId));
        return;
    }
    if (auto events = world_.lock()->events()) events->removeButtonListeners(button->key_);
}

void FrameScene::doAddRef() {
    if (live("addRef")) ++refs_;
}

void FrameScene::doRelease() {
    if (!live("release")) return;
    // Holds the scene until the method returns, as dropRef may let go of the last other owner
    // while this is still in use.
    auto keep = self<FrameScene>();
    world_.lock()->registry.dropRef(*this);
}

void FrameScene::doSetChildState(const Value& entityId, const Value& stateId) {
    if (!live("setChildState")) return;
    // A missing entity has been logged by named, so the test below adds a warning just for a state
    // that cannot be set.
    auto entity = named("setChildState", entityId);
    if (entity && !entity->trySetState(stateId))
        complain("setChildState", quoted(entityId) + " has no state " + quoted(stateId));
}

// Nil covers a missing entity, which is logged, and an entity with no current state, which is not.
Value FrameScene::doGetChildState(const Value& entityId) {
    if (!live("getChildState")) return {};
    auto entity = named("getChildState", entityId);
    return entity && entity->run_.state ? Value(*entity->run_.state) : Value();
}

void FrameScene::doSetChildVisible(const Value& entityId, const Value& shown) {
    if (!live("setChildVisible")) return;
    if (auto entity = named("setChildVisible", entityId)) entity->props_.visible = shown.truthy();
}

bool FrameScene::doSetImageUrl(const Value& holderId, const Value& url) {
    if (!live("setImageUrl")) return false;
    auto holder = named("setImageUrl", holderId);
    if (!holder) return false;
    if (holder->tryImageUrl(url)) return true;
    complain("setImageUrl", quoted(url) + " is not an http or https address");
    return false;
}

// Writes id just on success. Callers test live before it, so a released scene logs one problem and
// not a missing sound as well.
bool FrameScene::playable(std::string_view call, const Value& soundId, std::string& id) {
    auto wanted = idText(soundId);
    if (!wanted || !sounds_.count(*wanted)) {
        complain(call, "no sound " + quoted(soundId));
        return false;
    }
    id = *wanted;
    return true;
}

bool FrameScene::doHasSound(const Value& soundId) {
    if (!live("hasSound")) return false;
    auto wanted = idText(soundId);
    return wanted && sounds_.count(*wanted) > 0;
}

// A one-off play leaves no trace in the scene. It also leaves an earlier looping entry in place,
// so isPlaying stays true until doStopSound.
void FrameScene::doPlaySound(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!live("playSound") || !playable("playSound", soundId, id)) return;
    if (isLooping.truthy()) looping_.insert(id);
}

void FrameScene::doStopSound(const Value& soundId) {
    std::string id;
    if (!live("stopSound") || !playable("stopSound", soundId, id)) return;
    looping_.erase(id);
}

void FrameScene::doPlayRandomSound(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!live("playRandomSound") || !playable("playRandomSound", soundId, id)) return;
    if (isLooping.truthy()) looping_.insert(id);
}

void FrameScene::doPlaySoundSequence(const Value& soundId, const Value& isLooping) {
    std::string id;
    if (!live("playSoundSequence") || !playable("playSoundSequence", soundId, id)) return;
    // A first play creates the entry at 0 and raises it to 1; three plays since a reset give
    // sequencePosition 3.
    ++sequences_[id];
    if (isLooping.truthy()) looping_.insert(id);
}

void FrameScene::doResetSoundSequence(const Value& soundId) {
    std::string id;
    if (!live("resetSoundSequence") || !playable("resetSoundSequence", soundId, id)) return;
    // Erasing is the same as setting zero, because sequencePosition reads a missing entry as 0.
    sequences_.erase(id);
}

// One track is remembered at a time: a new one replaces the old, and an unknown sound leaves the
// old one set.
void FrameScene::doPlayBGMusic(const Value& soundId, const Value& /*isLooping*/, const Value& /*fadeIn*/) {
    std::string id;
    if (!live("playBGMusic") || !playable("playBGMusic", soundId, id)) return;
    bgMusic_ = id;
}

void FrameScene::doStopBGMusic(const Value& /*fadeOutCompletely*/, const Value& /*unloadOnComplete*/) {
    if (live("stopBGMusic")) bgMusic_.reset();
}

// Has no effect beyond the warning live gives for a released scene.
void FrameScene::doPreloadSounds(const Value& /*flag*/) { live("preloadSounds"); }

double FrameScene::doGetCharSpacingByEntity(const Value& entityId) {
    if (!live("getCharSpacingByEntity")) return 0;
    auto entity = root_->find(entityId);
    return entity ? entity->props_.fileCharSpacing : 0;
}

TableRef FrameScene::doSize() {
    if (!live("size")) return nullptr;
    return Table::record({{"w", w_}, {"h", h_}});
}

int FrameScene::sequencePosition(const std::string& soundId) const {
    auto it = sequences_.find(soundId);
    return it == sequences_.end() ? 0 : it->second;
}

// When neither a target nor a positive file size exists, the screen's own size is used, which
// makes both factors 1. Without a Screen module the result is zero by zero, which displayScale
// must catch.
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
    // Keeps the divisions below from a zero or negative size; target_ is returned by target
    // unchecked.
    if (!screen || t.w <= 0 || t.h <= 0) return {};
    auto s = screen->size();
    double w = runtime::toNumber(runtime::field(s, "w")).value_or(0);
    double h = runtime::toNumber(runtime::field(s, "h")).value_or(0);
    if (w <= 0 || h <= 0) return {};
    return canvasScale(scaleMode_, w / t.w, h / t.h, w / h, t.w / t.h);
}

TableRef FrameScene::doGetSceneDisplayScale() {
    if (!live("getSceneDisplayScale")) return nullptr;
    DisplayScale d = displayScale();
    return Table::record({{"x", d.x}, {"y", d.y}});
}

// Width comes back as x and height as y, unlike doSize, which uses w and h.
TableRef FrameScene::doGetTargetResolution() {
    if (!live("getTargetResolution")) return nullptr;
    Size t = target();
    return Table::record({{"x", t.w}, {"y", t.h}});
}

// Offered unless settings exist and switch it off, so a missing world or missing settings count as
// yes.
bool FrameScene::offersSceneDisplayScale() {
    auto world = world_.lock();
    return !world || !world->loader.settings || world->loader.settings->sceneDisplayScale;
}

double FrameScene::doGetScaleMode() { return live("getScaleMode") ? scaleMode_ : 0; }

void FrameScene::doSetUseNormalizedCoords(const Value& on) {
    if (live("setUseNormalizedCoords")) normalized_ = on.truthy();
}

bool FrameScene::doGetUseNormalizedCoords() { return live("getUseNormalizedCoords") && normalized_; }

std::shared_ptr<Entity> FrameScene::doCreateHighlightEntityForEntity(const std::shared_ptr<Entity>& given,
                                                                     const Value& r, const Value& g, const Value& b,
                                                                     const Value& a) {
    if (!live("createHighlightEntityForEntity")) return nullptr;
    auto target = std::dynamic_pointer_cast<FrameEntity>(given);
    auto world = world_.lock();
    if (!target || target->released_ || target->world_.lock() != world) {
        complain("createHighlightEntityForEntity", "no live entity given");
        return nullptr;
    }
    Colour colour;
    auto channel = [&](const Value& v, const char* key, double fallback) {
        // A table in r supplies all four channels and g, b and a are then ignored. For example {r
        // = 300, g = 20} gives 255, 20, 0 and 255: clamped, taken, and two defaults.
        Value given = r.isTable() ? runtime::field(r, key) : v;
        return std::clamp(runtime::toNumber(given).value_or(fallback), 0.0, 255.0);
    };
    colour = {channel(r, "r", 0), channel(g, "g", 0), channel(b, "b", 0), channel(a, "a", 255)};
    // The entity's rectangle on screen, in this scene's points.
    Rect box = target->bounds();
    auto from = target->scene_.lock();
    // The target may sit in another scene with its own scale. Multiplying by src gives screen
    // pixels and dividing by dst gives this scene's points: x 100 at scales 2 and 4 becomes 50.
    DisplayScale src = from ? from->displayScale() : DisplayScale{}, dst = displayScale();
    EntityProps props;
    props.id = "highlight_" + target->props_.id;
    props.x = box.x * src.x / dst.x;
    props.y = box.y * src.y / dst.y;
    props.w = box.w * src.x / dst.x;
    props.h = box.h * src.y / dst.y;
    props.highlight = colour;
    auto highlight = world->tree.make(this, props);
    // The caller gets the highlight with a count of one; unlike doCreateEntity, there is no attach
    // call here.
    highlight->refs_ = 1;
    return highlight;
}

// Walks the tree depth first with its own stack. If the root holds A then B, and A holds C, the
// result is A, C, B. The root itself is not listed.
std::vector<std::shared_ptr<FrameEntity>> FrameScene::drawOrder() const {
    std::vector<std::shared_ptr<FrameEntity>> out;
    std::vector<std::shared_ptr<FrameEntity>> todo;
    auto push = [&](const FrameEntity& e) {
        auto order = e.drawOrder();
        // Pushed in reverse, so the first in an entity's order is popped first.
        todo.insert(todo.end(), order.rbegin(), order.rend());
    };
    push(*root_);
    while (!todo.empty()) {
        auto e = std::move(todo.back());
        todo.pop_back();
        // Skipping here also leaves out everything below a hidden entity, as its children are not
        // pushed.
        if (!e->props_.visible) continue;
        out.push_back(e);
        push(*e);
    }
    return out;
}

}  // namespace host
