/*
 * Runs the scenes: creates and releases them, keeps their entity trees, advances animation states
 * and tweens by frame, and completes asynchronous loads. Scenes and entities carry reference
 * counts of their own beside the shared pointers; at zero, free unlinks the object and marks it
 * released, though a remaining handle may keep its memory. A load goes from begin through the
 * loader's tick to finish, which reads the file, builds the tree and calls back. Events and
 * callbacks can run code that changes these same lists, so the loops that call out work on copies.
 */
#include "host/scene/SceneWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/modules/DownloadManager.h"
#include "host/modules/Events.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {
// Frame times are sums of float frame lengths: ten frames of 0.1 s reach a one-second state end.
constexpr double kTolerance = 1e-9;

// The manager's named layers, above every numbered one, in this order.
constexpr std::pair<std::string_view, double> kNamedLayers[] = {
    {"kScenePopupLayer", 1000},
    {"kGuideLayer", 2000},
    {"kPopupLayer", 3000},
};
}  // namespace

// ---- SceneRegistry

std::shared_ptr<FrameScene> SceneRegistry::create(std::string id, std::string file) {
    auto scene = std::make_shared<FrameScene>();
    scene->world_ = world_.weak_from_this();
    scene->id_ = std::move(id);
    scene->file_ = std::move(file);
    EntityProps top;
    top.id = scene->id_;
    auto root = world_.tree.make(scene.get(), top);
    root->root_ = true;
    root->refs_ = 1;
    scene->root_ = root;
    scenes_.push_back(scene);
    return scene;
}

void SceneRegistry::registerId(const std::shared_ptr<FrameScene>& scene) {
    if (scene->id_.empty()) return;
    auto& slot = byId_[scene->id_];
    // The newest scene takes over an id; an older one stays alive but can no longer be found by
    // it. The slot is weak and does not keep the scene.
    auto old = slot.lock();
    if (old && old != scene && !old->released_)
        world_.warn("GameScene: the scene id \"" + scene->id_ + "\" now names another scene");
    slot = scene;
}

std::shared_ptr<FrameScene> SceneRegistry::byId(const std::string& id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return nullptr;
    auto scene = it->second.lock();
    return scene && !scene->released_ ? scene : nullptr;
}

void SceneRegistry::dropRef(FrameScene& scene) {
    if (--scene.refs_ <= 0) free(scene);
}

// Takes effect once per scene, whatever its count: clear also calls it for scenes still in use.
// keep holds the scene while the lists that own it let go.
void SceneRegistry::free(FrameScene& scene) {
    if (scene.released_) return;
    auto keep = scene.self<FrameScene>();
    scene.released_ = true;
    std::erase_if(manager_, [&](const Placement& p) { return p.scene.get() == &scene; });
    world_.loader.cancel(scene);
    // The id may name a newer scene by now, whose entry must stay.
    if (auto it = byId_.find(scene.id_); it != byId_.end() && it->second.lock().get() == &scene) byId_.erase(it);
    world_.tree.releaseAll(scene);
    scene.looping_.clear();
    scene.bgMusic_.reset();
    std::erase_if(scenes_, [&](const std::shared_ptr<FrameScene>& s) { return s.get() == &scene; });
}

std::optional<double> SceneRegistry::layerOrder(const Value& layer) {
    if (layer.isNil()) return 0;
    if (auto n = runtime::toNumber(layer)) return *n;
    for (const auto& [name, order] : kNamedLayers)
        if (layer.isString() && layer.asString() == name) return order;
    return std::nullopt;
}

void SceneRegistry::place(const std::shared_ptr<FrameScene>& scene, const Value& layer) {
    auto order = layerOrder(layer);
    if (!order) {
        world_.warn("GameScene.addToManager: no layer " + quoted(layer) + ", the scene goes on layer 0");
        order = 0;
    }
    // Each call adds a reference and a hold, matched by one unplace. Placing twice and taking off
    // once leaves the scene on the manager with holds at 1.
    ++scene->refs_;
    for (auto& p : manager_) {
        if (p.scene == scene) {
            p.layer = layer.isNil() ? Value(0) : layer;
            p.order = *order;
            p.since = nextPlacement_++;
            ++p.holds;
            return;
        }
    }
    manager_.push_back({scene, layer.isNil() ? Value(0) : layer, *order, 1, nextPlacement_++});
}

bool SceneRegistry::unplace(FrameScene& scene) {
    auto it =
        std::find_if(manager_.begin(), manager_.end(), [&](const Placement& p) { return p.scene.get() == &scene; });
    if (it == manager_.end()) return false;
    auto keep = scene.self<FrameScene>();
    // The placement goes before the reference: dropRef may free the scene, which edits manager_
    // itself and would leave the iterator stale.
    if (--it->holds <= 0) manager_.erase(it);
    dropRef(scene);
    return true;
}

bool SceneRegistry::onManager(const FrameScene& scene) const {
    return std::any_of(manager_.begin(), manager_.end(), [&](const Placement& p) { return p.scene.get() == &scene; });
}

std::vector<SceneRegistry::Placement> SceneRegistry::onScreen() const {
    auto out = manager_;
    std::stable_sort(out.begin(), out.end(), [](const Placement& a, const Placement& b) {
        return a.order != b.order ? a.order < b.order : a.since < b.since;
    });
    return out;
}

void SceneRegistry::clear() {
    auto scenes = scenes_;
    for (const auto& scene : scenes) free(*scene);
    manager_.clear();
    byId_.clear();
    scenes_.clear();
}

// ---- EntityTree

std::shared_ptr<FrameEntity> EntityTree::make(FrameScene* scene, const EntityProps& props) {
    auto e = std::make_shared<FrameEntity>();
    e->world_ = world_.weak_from_this();
    e->serial_ = nextSerial_++;
    // The key names the entity's button listeners on the event bus, while the serial is its place
    // in the member map. Without a scene the entity goes to loose_, so that something owns it.
    e->key_ = "entity#" + std::to_string(e->serial_);
    e->props_ = props;
    moveToScene(*e, scene);
    return e;
}

// Gives each child one reference, its parent's. The top entity gets no parent here and its own
// anchor is not applied: for a loaded scene, fill attaches it and does that afterwards.
std::shared_ptr<FrameEntity> EntityTree::build(FrameScene& scene, const EntityDef& def) {
    auto e = make(&scene, def.props);
    e->states_ = def.states;
    if (auto& picture = e->props_.picture) {
        std::string why;
        picture = world_.pictureFile(*picture, why);
        if (!picture) world_.warn("GameScene: the entity \"" + e->props_.id + "\" shows no picture: " + why);
    }
    if (def.children) {
        e->children_.reserve(def.children->size());
        for (const auto& childDef : *def.children) {
            auto child = build(scene, childDef);
            child->parent_ = e;
            child->placed_ = nextPlacement_++;
            child->refs_ = 1;
            e->children_.push_back(std::move(child));
        }
    }
    for (const auto& child : e->children_)
        if (child->props_.anchor) child->applyAnchor();
    if (def.state) world_.clock.startState(*e, *def.state);
    return e;
}

// Runs after the tree is complete, because an entity may name a mask that is built later. The
// search starts at the scene's root, so a mask can lie outside top. The id is cleared once looked
// up, found or not, so a second run skips the entity.
void EntityTree::resolveMasks(FrameEntity& top) {
    std::vector<FrameEntity*> todo{&top};
    while (!todo.empty()) {
        FrameEntity* e = todo.back();
        todo.pop_back();
        if (e->props_.maskId) {
            auto scene = e->scene_.lock();
            auto mask = scene ? scene->root_->find(*e->props_.maskId) : nullptr;
            if (mask) {
                e->mask_ = mask;
            } else {
                world_.warn("GameScene: the entity \"" + e->props_.id + "\" has no mask \"" + *e->props_.maskId + "\"");
            }
            e->props_.maskId.reset();
        }
        for (const auto& c : e->children_) todo.push_back(c.get());
    }
}

// A child that had a parent brings that parent's reference along, so the count rises just when
// there was none. A count of 1 goes to 2 on the first attach and stays at 2 when the child moves
// to another parent. Attaching to the same parent again moves it to the end of the children.
void EntityTree::attach(FrameEntity& parent, const std::shared_ptr<FrameEntity>& child) {
    if (auto scene = parent.scene_.lock(); child->scene_.lock() != scene) moveToScene(*child, scene.get());
    if (auto old = child->parent_.lock()) {
        std::erase_if(old->children_, [&](const std::shared_ptr<FrameEntity>& c) { return c == child; });
    } else {
        ++child->refs_;
    }
    child->parent_ = parent.self<FrameEntity>();
    child->placed_ = nextPlacement_++;
    parent.children_.push_back(child);
}

// Unlinks without touching the count: the caller has to settle the parent's reference. The entity
// stays a member of its scene.
void EntityTree::detach(FrameEntity& child) {
    if (auto parent = child.parent_.lock())
        std::erase_if(parent->children_, [&](const std::shared_ptr<FrameEntity>& c) { return c.get() == &child; });
    child.parent_.reset();
}

// Takes the whole subtree along, so parent and children share one scene. An entity is owned by one
// map at a time, its scene's members_ or loose_.
void EntityTree::moveToScene(FrameEntity& entity, FrameScene* scene) {
    auto self = entity.self<FrameEntity>();
    // Breadth first: a moved tree may be as deep as a file allows.
    std::vector<FrameEntity*> todo{&entity};
    while (!todo.empty()) {
        FrameEntity* e = todo.back();
        todo.pop_back();
        auto held = e->self<FrameEntity>();
        if (auto old = e->scene_.lock()) {
            old->members_.erase(e->serial_);
        } else {
            loose_.erase(e->serial_);
        }
        e->scene_.reset();
        if (scene) {
            e->scene_ = scene->self<FrameScene>();
            scene->members_[e->serial_] = held;
        } else {
            loose_[e->serial_] = held;
        }
        for (const auto& c : e->children_) todo.push_back(c.get());
    }
}

void EntityTree::dropRef(FrameEntity& entity) {
    if (--entity.refs_ <= 0) free(entity);
}

// Children lose the parent's reference one by one: a child with count 1 is freed in turn, one with
// 2 lives on without a parent. Their parent_ is cleared first, so that a child's own free finds no
// parent to detach from.
void EntityTree::free(FrameEntity& entity) {
    if (entity.released_) return;
    auto keep = entity.self<FrameEntity>();
    detach(entity);
    auto children = std::move(entity.children_);
    entity.children_.clear();
    retire(entity);
    for (const auto& child : children) {
        child->parent_.reset();
        dropRef(*child);
    }
}

// The common end of free, releaseAll and clear. It leaves the children's counts alone and drops
// the map's owning pointer last, so the caller must hold the entity. Clearing stateEnd_ and the
// tweens keeps state ends and motion from reaching it later.
void EntityTree::retire(FrameEntity& entity) {
    entity.released_ = true;
    entity.stateEnd_ = {};
    entity.run_.running = false;
    world_.clock.stopTweens(entity);
    if (auto bus = world_.events()) bus->removeButtonListeners(entity.key_);
    entity.children_.clear();
    entity.parent_.reset();
    entity.mask_.reset();
    if (auto scene = entity.scene_.lock()) {
        scene->members_.erase(entity.serial_);
    } else {
        loose_.erase(entity.serial_);
    }
}

void EntityTree::releaseAll(FrameScene& scene) {
    // Moved out because retire erases from members_; the local map also keeps the entities alive
    // through the loop. Counts are ignored, so entities that scripts still hold are released too.
    auto members = std::move(scene.members_);
    scene.members_.clear();
    for (const auto& [serial, e] : members) retire(*e);
}

void EntityTree::clear() {
    auto loose = std::move(loose_);
    loose_.clear();
    for (const auto& [serial, e] : loose) retire(*e);
}

// ---- SceneClock

void SceneClock::startState(FrameEntity& e, const std::string& stateId) {
    // A new serial tells code in the middle of a call out that the state was started anew, even if
    // it is the same state again. ticking makes sure the entity is listed in running_ once.
    auto& run = e.run_;
    run.state = stateId;
    run.nextCue = 0;
    run.running = true;
    ++run.serial;
    run.startedAt = world_.now();
    run.startTick = ticks_;
    if (run.ticking) return;
    run.ticking = true;
    running_.push_back(e.self<FrameEntity>());
}

bool SceneClock::awaitsTime(const FrameEntity& e) {
    if (e.released_ || !e.run_.running || !e.run_.state || !e.states_) return false;
    auto found = e.states_->find(*e.run_.state);
    // A holding state whose cue points have all been raised needs no more frames.
    return found != e.states_->end() && (found->second.duration || e.run_.nextCue < found->second.cuePoints.size());
}

// One motion per entity and kind: a new one replaces the old and starts from the value reached so
// far, not from the old target. Different kinds run side by side.
void SceneClock::startTween(FrameEntity& e, Kind kind, double a, double b, double seconds, Ease ease) {
    stopTween(e, kind);
    const EntityProps& p = e.props_;
    Motion m{e.self<FrameEntity>(), kind, 0, 0, a, b, world_.now(), seconds, ease};
    switch (kind) {
        case kPosition:
            m.fromA = p.x, m.fromB = p.y;
            break;
        case kScale:
            m.fromA = p.scaleW, m.fromB = p.scaleH;
            break;
        case kAlpha:
            m.fromA = p.alpha;
            break;
        case kNumber:
            m.fromA = p.number.value_or(0);
            break;
    }
    // Zero or less lands at once and is not stored, so tick can divide by seconds.
    if (seconds <= 0) {
        apply(e, m, 1);
        return;
    }
    motions_.push_back(m);
}

void SceneClock::stopTween(const FrameEntity& e, Kind kind) {
    std::erase_if(motions_, [&](const Motion& m) { return m.kind == kind && m.entity.lock().get() == &e; });
}

void SceneClock::stopTweens(const FrameEntity& e) {
    std::erase_if(motions_, [&](const Motion& m) {
        auto held = m.entity.lock();
        return !held || held.get() == &e;
    });
}

bool SceneClock::tweening(const FrameEntity& e, Kind kind) const {
    return std::any_of(motions_.begin(), motions_.end(),
                       [&](const Motion& m) { return m.kind == kind && m.entity.lock().get() == &e; });
}

// At progress 1 the target is taken as it is, without the easing or its rounding error. A number
// on its way from 0 to 10.5 is 5.25 at an eased 0.5 and shows 5; it lands on 10.5.
void SceneClock::apply(FrameEntity& e, const Motion& m, double progress) {
    const double t = progress >= 1 ? 1 : m.ease(progress);
    auto at = [&](double from, double to) { return progress >= 1 ? to : from + (to - from) * t; };
    EntityProps& p = e.props_;
    switch (m.kind) {
        case kPosition:
            p.x = at(m.fromA, m.toA), p.y = at(m.fromB, m.toB);
            break;
        case kScale:
            p.scaleW = at(m.fromA, m.toA), p.scaleH = at(m.fromB, m.toB);
            break;
        case kAlpha:
            p.alpha = at(m.fromA, m.toA);
            break;
        // Counters show whole steps until they land.
        case kNumber:
            e.showNumber(progress >= 1 ? m.toA : std::round(at(m.fromA, m.toA)));
            break;
    }
}

void SceneClock::tick() {
    if (world_.shuttingDown()) return;
    // Raised before anything runs: a state started earlier has an older startTick and is advanced,
    // while one started by a listener during this tick matches it and waits for the next.
    ++ticks_;
    const double now = world_.now();
    // Listeners may start states, which appends to running_, so the loop walks a copy.
    auto running = running_;
    for (const auto& weak : running)
        if (auto e = weak.lock(); e && e->run_.startTick != ticks_) advanceState(*e, now);
    std::erase_if(running_, [](const std::weak_ptr<FrameEntity>& weak) {
        auto e = weak.lock();
        if (e && awaitsTime(*e)) return false;
        if (e) e->run_.ticking = false;
        return true;
    });
    // Tweens call nothing out, so the list holds still while they move.
    auto progress = [&](const Motion& m) {
        double p = (now - m.start) / m.seconds;
        return p + kTolerance >= 1 ? 1.0 : std::max(0.0, p);
    };
    for (const auto& m : motions_)
        if (auto e = m.entity.lock(); e && !e->released_) apply(*e, m, progress(m));
    std::erase_if(motions_, [&](const Motion& m) {
        auto e = m.entity.lock();
        return !e || e->released_ || progress(m) >= 1;
    });
}

void SceneClock::advanceState(FrameEntity& e, double now) {
    if (e.released_ || !e.run_.running || !e.run_.state || !e.states_) return;
    auto found = e.states_->find(*e.run_.state);
    if (found == e.states_->end()) return;
    // The definition is shared with the scene's templates and outlives a release during the calls out.
    auto states = e.states_;
    const StateDef& def = found->second;
    const std::string stateId = *e.run_.state;
    const unsigned long serial = e.run_.serial;
    const double elapsed = now - e.run_.startedAt;
    while (e.run_.nextCue < def.cuePoints.size() && def.cuePoints[e.run_.nextCue].time <= elapsed + kTolerance) {
        const std::string cue = def.cuePoints[e.run_.nextCue++].name;
        auto record = e.eventRecord();
        record->set("stateId", stateId);
        if (auto bus = world_.events()) bus->dispatch(cue, Value(record));
        // A listener may have released the entity or moved it to another state.
        if (e.released_ || e.run_.serial != serial) return;
    }
    if (def.duration && elapsed + kTolerance >= *def.duration) endNow(e);
}

// running is cleared before the callback, so that the callback can start the next state without
// having it undone. The listener is copied since the callback may replace it.
void SceneClock::endNow(FrameEntity& e) {
    e.run_.running = false;
    if (!e.stateEnd_.pending()) return;
    KeptCallback listener = e.stateEnd_;
    auto record = e.eventRecord();
    record->set("stateId", *e.run_.state);
    world_.host().callBack(listener, {Value(record)});
}

void SceneClock::endState(FrameEntity& e) {
    if (e.released_ || !e.run_.running || !e.run_.state || !e.states_) return;
    auto keep = e.self<FrameEntity>();
    const unsigned long serial = e.run_.serial;
    auto found = e.states_->find(*e.run_.state);
    const double until = found->second.duration.value_or(std::numeric_limits<double>::infinity());
    // Acts as if the clock stood at the state's end, so cue points still ahead, up to the
    // duration, are raised in order. A holding state takes infinity and goes through all the rest.
    advanceState(e, e.run_.startedAt + until);
    // A holding state has no duration for advanceState to end it by, so it is ended here, unless a
    // listener started another state or released the entity.
    if (!e.released_ && e.run_.serial == serial && e.run_.running) endNow(e);
}

void SceneClock::clear() {
    running_.clear();
    motions_.clear();
}

// ---- SceneLoader

std::filesystem::path SceneLoader::resolve(const std::string& file, const std::string& path) const {
    std::filesystem::path p = path.empty() ? std::filesystem::path(file) : std::filesystem::path(path) / file;
    if (p.is_relative() && !assetRoot.empty()) p = assetRoot / p;
    std::error_code ec;
    // "Town" becomes "Town.json" when just the latter exists. If neither does, the path without
    // the ending is returned and the read reports it.
    if (!std::filesystem::exists(p, ec)) {
        auto json = p;
        json += ".json";
        if (std::filesystem::exists(json, ec)) return json;
    }
    return p;
}

std::optional<SceneFile> SceneLoader::read(const std::filesystem::path& file, std::string& error) {
    std::vector<std::string> warnings;
    auto scene = readSceneFile(file, error, warnings);
    for (const auto& w : warnings) world_.warn("GameScene: " + file.string() + ": " + w);
    return scene;
}

// The order matters: entities are attached, then anchored, and masks are looked up when the whole
// tree is there. The scene must already have its root, which create makes.
void SceneLoader::fill(FrameScene& scene, const SceneFile& file) {
    scene.w_ = file.w;
    scene.h_ = file.h;
    if (file.targetW && file.targetH) scene.target_ = Size{*file.targetW, *file.targetH};
    scene.scaleMode_ = file.scaleMode;
    scene.normalized_ = file.normalizedCoords;
    scene.sounds_.insert(file.sounds.begin(), file.sounds.end());
    scene.templates_ = file.templates;
    for (const auto& def : file.entities) {
        auto entity = world_.tree.build(scene, def);
        world_.tree.attach(*scene.root_, entity);
    }
    for (const auto& e : scene.root_->children_)
        if (e->props_.anchor) e->applyAnchor();
    world_.tree.resolveMasks(*scene.root_);
    scene.loaded_ = true;
}

void SceneLoader::begin(PendingLoad load, std::string_view requested) {
    SceneLoadRule rule = settings ? settings->loadRule(requested) : SceneLoadRule{};
    load.due = world_.host().frameCount() + rule.frames;
    load.fail = rule.fail;
    pending_.push_back(std::move(load));
}

// A given success overrides the settings; without it their rule decides. Even true still needs a
// readable file. The result is false when there is no load to finish and true once it has ended,
// also if the load failed.
bool SceneLoader::finish(const std::shared_ptr<FrameScene>& scene, std::optional<bool> success) {
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [&](const PendingLoad& p) { return p.scene.lock() == scene; });
    if (!scene || it == pending_.end()) return false;
    // Taken off the list before any callback, so it cannot be finished twice and the callback may
    // begin or cancel other loads.
    PendingLoad load = std::move(*it);
    pending_.erase(it);
    if (scene->released_) return false;
    if (!load.callback.pending()) {
        // No one is left to release it: the creator's reference was the ended state's.
        world_.registry.dropRef(*scene);
        return true;
    }
    bool ok = false;
    if (success.value_or(!load.fail)) {
        std::string error;
        if (auto file = read(load.file, error)) {
            if (scene->id_.empty())
                scene->id_ = scene->root_->props_.id = file->id.empty() ? load.file.stem().string() : file->id;
            fill(*scene, *file);
            world_.registry.registerId(scene);
            ok = true;
        } else {
            world_.warn("GameScene.createFromFileAsync: cannot load \"" + load.file.string() + "\": " + error);
        }
    } else if (!success) {
        world_.warn("GameScene.createFromFileAsync: \"" + load.file.string() + "\" fails by the host's settings");
    }
    auto record = Table::record({{"success", ok}, {"sceneId", scene->id_}});
    world_.host().callBack(load.callback, {Value(record)});
    return true;
}

void SceneLoader::tick() {
    if (hold || world_.shuttingDown()) return;
    const unsigned long frame = world_.host().frameCount();
    // Collected first, as finish and the callbacks change pending_. Weak pointers let a callback
    // release a scene that is due later in the same loop.
    std::vector<std::weak_ptr<FrameScene>> due;
    for (const auto& p : pending_)
        if (p.due <= frame) due.push_back(p.scene);
    for (const auto& weak : due)
        if (auto scene = weak.lock()) finish(scene, std::nullopt);
}

void SceneLoader::cancel(const FrameScene& scene) {
    std::erase_if(pending_, [&](const PendingLoad& p) { return p.scene.expired() || p.scene.lock().get() == &scene; });
}

// ---- SceneWorld

void SceneWorld::warn(const std::string& line) const {
    if (!shuttingDown_) host_.write(line);
}

std::shared_ptr<Events> SceneWorld::events() const { return shuttingDown_ ? nullptr : host_.module<Events>(); }

// Either mark disables it: the buttonState property or an animation state named "disabled", even
// one that has ended. Visibility is left to the callers.
bool SceneWorld::takesClicks(const FrameEntity& e) {
    return e.props_.button && e.props_.buttonState != "disabled" &&
           e.run_.state != std::optional<std::string>("disabled");
}

bool SceneWorld::press(FrameEntity& button, std::string_view caller) {
    auto refuse = [&](const std::string& why) {
        warn("GameScene." + std::string(caller) + ": the button \"" + button.props_.id + "\" " + why);
        return false;
    };
    if (button.released_) return refuse("is released");
    if (!button.props_.button) return refuse("is not a button");
    if (!takesClicks(button)) return refuse("is disabled");
    if (!button.shownOnScreen()) return refuse("is hidden");
    auto bus = events();
    if (!bus) return false;
    bus->pressButton(button.key_, Value(button.eventRecord()));
    return true;
}

void SceneWorld::collectActive(FrameEntity& entity, const TableRef& out) {
    for (const auto& child : entity.children_) {
        // A hidden entity hides its subtree, so the walk stops there. A disabled button is left
        // out, but its children are still visited.
        if (!child->props_.visible) continue;
        if (takesClicks(*child)) out->append(Value(child));
        collectActive(*child, out);
    }
}

// Accepts a file inside the asset root or one that the download cache lists. Links and ".." are
// resolved before the test, and the resolved path is the one returned.
std::optional<std::string> SceneWorld::pictureFile(const std::string& path, std::string& why) const {
    namespace fs = std::filesystem;
    if (path.empty()) {
        why = "no file named";
        return std::nullopt;
    }
    std::error_code ec;
    fs::path given(path);
    fs::path file = given.is_relative() && !loader.assetRoot.empty() ? loader.assetRoot / given : given;
    fs::path real = fs::weakly_canonical(file, ec);
    if (ec || !fs::is_regular_file(real, ec)) {
        why = "no picture file " + file.string();
        return std::nullopt;
    }
    auto inside = [&](const fs::path& root) {
        std::error_code rec;
        fs::path base = fs::weakly_canonical(root, rec);
        if (rec || base.empty()) return false;
        // Compares by path parts, not by text: with the root /app/assets, /app/assets/ui/a.png
        // gives ui/a.png and is inside, while /app/assets2/a.png gives ../assets2/a.png and is
        // not.
        auto rel = real.lexically_relative(base);
        return !rel.empty() && *rel.begin() != "..";
    };
    if (!loader.assetRoot.empty() && inside(loader.assetRoot)) return real.string();
    // A file of the download cache is named after its bundle id.
    if (auto cached = cachedFile(real.filename().string())) {
        // Sharing a bundle's name is not enough; the file must be the cached one itself.
        if (fs::weakly_canonical(*cached, ec) == real) return real.string();
    }
    why = "the file " + file.string() + " is neither the app's nor in the download cache";
    return std::nullopt;
}

std::optional<std::string> SceneWorld::cachedFile(const std::string& bundleId) const {
    auto downloads = host_.module<DownloadManager>();
    if (!downloads || bundleId.empty()) return std::nullopt;
    auto details = downloads->getBundleDetails(bundleId);
    if (!details || details->get("isLoaded") != Value(true)) return std::nullopt;
    return runtime::toText(details->get("path")) + runtime::toText(details->get("targetFileName"));
}

void SceneWorld::shutdown() {
    // Set first: retiring entities then finds no event bus, and warnings and ticks do nothing.
    shuttingDown_ = true;
    registry.clear();
    tree.clear();
    clock.clear();
    loader.clear();
}

}  // namespace host
