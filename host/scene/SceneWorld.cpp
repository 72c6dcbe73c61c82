#include "host/scene/SceneWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/core/FrameTweener.h"
#include "host/modules/Events.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {
// Frame times are sums of float frame lengths: ten frames of 0.1 s reach a one-second state end.
constexpr double kTolerance = 1e-9;
}  // namespace

void SceneWorld::record(std::string_view module, std::string_view call, runtime::Values args) {
    journal_.record(module, call, std::move(args));
}

void SceneWorld::warn(const std::string& line) const {
    if (!shuttingDown_) host_.write(line);
}

std::shared_ptr<Events> SceneWorld::events() const { return shuttingDown_ ? nullptr : host_.module<Events>("Events"); }

std::shared_ptr<Scene> SceneWorld::newScene(std::string id, std::string file) {
    auto scene = std::make_shared<Scene>();
    scene->world_ = weak_from_this();
    scene->id_ = std::move(id);
    scene->file_ = std::move(file);
    auto root = std::make_shared<Entity>();
    root->world_ = weak_from_this();
    root->scene_ = scene;
    root->id_ = scene->id_;
    root->root_ = true;
    root->refs_ = 1;
    root->key_ = "entity#" + std::to_string(nextSerial_++);
    scene->root_ = root;
    scene->made_.push_back(root);
    scenes_.push_back(scene);
    return scene;
}

void SceneWorld::fill(Scene& scene, const SceneFile& file) {
    scene.w_ = file.w;
    scene.h_ = file.h;
    scene.sounds_.insert(file.sounds.begin(), file.sounds.end());
    scene.templates_ = file.templates;
    for (const auto& def : file.entities) {
        auto entity = build(scene, def);
        entity->layer_ = def.layer;
        attach(*scene.root_, entity);
    }
    scene.loaded_ = true;
}

std::shared_ptr<Entity> SceneWorld::build(Scene& scene, const EntityDef& def) {
    auto e = std::make_shared<Entity>();
    e->world_ = weak_from_this();
    e->scene_ = scene.self<Scene>();
    e->key_ = "entity#" + std::to_string(nextSerial_++);
    e->id_ = def.id;
    e->layer_ = def.layer;
    e->x_ = def.x;
    e->y_ = def.y;
    e->w_ = def.w;
    e->h_ = def.h;
    e->scaleW_ = def.scaleW;
    e->scaleH_ = def.scaleH;
    e->alpha_ = def.alpha;
    e->visible_ = def.visible;
    e->button_ = def.button;
    e->buttonState_ = def.buttonState;
    e->text_ = def.text;
    e->charSpacing_ = e->fileCharSpacing_ = def.charSpacing;
    e->charWidth_ = def.charWidth;
    e->multiLine_ = def.multiLine;
    e->picHolder_ = def.picHolder;
    e->states_ = def.states;
    for (const auto& childDef : def.children) {
        auto child = build(scene, childDef);
        child->parent_ = e;
        child->refs_ = 1;
        e->children_.push_back(std::move(child));
    }
    prune(scene);
    scene.made_.push_back(e);
    if (def.state) e->startState(*def.state);
    return e;
}

void SceneWorld::prune(Scene& scene) {
    if (scene.made_.size() < scene.pruneAt_) return;
    std::erase_if(scene.made_, [](const std::weak_ptr<Entity>& w) { return w.expired(); });
    scene.pruneAt_ = std::max<size_t>(64, 2 * scene.made_.size());
}

void SceneWorld::registerScene(const std::shared_ptr<Scene>& scene) {
    if (scene->id_.empty()) return;
    auto& slot = byId_[scene->id_];
    auto old = slot.lock();
    if (old && old != scene && !old->released_)
        warn("GameScene: the scene id \"" + scene->id_ + "\" now names another scene");
    slot = scene;
}

std::shared_ptr<Scene> SceneWorld::sceneById(const std::string& id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return nullptr;
    auto scene = it->second.lock();
    return scene && !scene->released_ ? scene : nullptr;
}

void SceneWorld::dropRef(Scene& scene) {
    if (--scene.refs_ <= 0) freeScene(scene);
}

void SceneWorld::freeScene(Scene& scene) {
    if (scene.released_) return;
    auto keep = scene.self<Scene>();
    scene.released_ = true;
    std::erase_if(manager_, [&](const Placement& p) { return p.scene.get() == &scene; });
    std::erase_if(pending_, [&](const PendingLoad& p) { return p.scene.expired() || p.scene.lock().get() == &scene; });
    if (auto it = byId_.find(scene.id_); it != byId_.end() && it->second.lock().get() == &scene) byId_.erase(it);
    // Strong references first: retiring a parent lets go of its children.
    std::vector<std::shared_ptr<Entity>> entities;
    for (const auto& weak : scene.made_)
        if (auto e = weak.lock(); e && e->scene_.lock().get() == &scene) entities.push_back(std::move(e));
    for (const auto& e : entities) retire(*e);
    scene.made_.clear();
    scene.looping_.clear();
    scene.bgMusic_.reset();
    std::erase_if(scenes_, [&](const std::shared_ptr<Scene>& s) { return s.get() == &scene; });
}

std::filesystem::path SceneWorld::resolve(const std::string& file, const std::string& path) const {
    std::filesystem::path p = path.empty() ? std::filesystem::path(file) : std::filesystem::path(path) / file;
    if (p.is_relative() && !assetRoot.empty()) p = assetRoot / p;
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) {
        auto json = p;
        json += ".json";
        if (std::filesystem::exists(json, ec)) return json;
    }
    return p;
}

std::optional<SceneFile> SceneWorld::load(const std::filesystem::path& file, std::string& error) {
    std::vector<std::string> warnings;
    auto scene = readSceneFile(file, error, warnings);
    for (const auto& w : warnings) warn("GameScene: " + file.string() + ": " + w);
    return scene;
}

void SceneWorld::attach(Entity& parent, const std::shared_ptr<Entity>& child) {
    if (auto scene = parent.scene_.lock(); scene && child->scene_.lock() != scene) moveToScene(*child, *scene);
    if (auto old = child->parent_.lock()) {
        std::erase_if(old->children_, [&](const std::shared_ptr<Entity>& c) { return c == child; });
    } else {
        ++child->refs_;
    }
    child->parent_ = parent.self<Entity>();
    parent.children_.push_back(child);
}

void SceneWorld::detach(Entity& child) {
    if (auto parent = child.parent_.lock())
        std::erase_if(parent->children_, [&](const std::shared_ptr<Entity>& c) { return c.get() == &child; });
    child.parent_.reset();
}

void SceneWorld::moveToScene(Entity& entity, Scene& scene) {
    entity.scene_ = scene.self<Scene>();
    prune(scene);
    scene.made_.push_back(entity.self<Entity>());
    for (const auto& child : entity.children_) moveToScene(*child, scene);
}

void SceneWorld::dropRef(Entity& entity) {
    if (--entity.refs_ <= 0) freeEntity(entity);
}

void SceneWorld::freeEntity(Entity& entity) {
    if (entity.released_) return;
    auto keep = entity.self<Entity>();
    detach(entity);
    auto children = std::move(entity.children_);
    entity.children_.clear();
    retire(entity);
    for (const auto& child : children) {
        child->parent_.reset();
        dropRef(*child);
    }
}

void SceneWorld::retire(Entity& entity) {
    entity.released_ = true;
    entity.stateEnd_.reset();
    entity.stateRunning_ = false;
    entity.numberTween_.reset();
    if (auto bus = events()) bus->removeButtonListeners(entity.key_);
    entity.children_.clear();
    entity.parent_.reset();
}

bool SceneWorld::onManager(const Scene& scene) const {
    return std::any_of(manager_.begin(), manager_.end(), [&](const Placement& p) { return p.scene.get() == &scene; });
}

void SceneWorld::place(const std::shared_ptr<Scene>& scene, const Value& layer) {
    Value at = layer.isNil() ? Value(0) : layer;
    for (auto& p : manager_) {
        if (p.scene == scene) {
            p.layer = at;
            return;
        }
    }
    manager_.push_back({scene, at});
}

void SceneWorld::unplace(Scene& scene) {
    auto keep = scene.self<Scene>();
    std::erase_if(manager_, [&](const Placement& p) { return p.scene.get() == &scene; });
    dropRef(scene);
}

bool SceneWorld::awaitsTime(const Entity& e) {
    if (e.released_ || !e.stateRunning_ || !e.state_) return false;
    auto found = e.states_.find(*e.state_);
    // A holding state whose cue points have all been raised needs no more frames.
    return found != e.states_.end() && (found->second.duration || e.nextCue_ < found->second.cuePoints.size());
}

bool SceneWorld::disabled(const Entity& e) {
    return e.buttonState_ == "disabled" || e.state_ == std::optional<std::string>("disabled");
}

bool SceneWorld::activeButton(const Entity& entity) { return entity.button_ && !disabled(entity); }

bool SceneWorld::press(Entity& button, std::string_view caller) {
    auto refuse = [&](const std::string& why) {
        warn("GameScene." + std::string(caller) + ": the button \"" + button.id_ + "\" " + why);
        return false;
    };
    if (button.released_) return refuse("is released");
    if (!button.button_) return refuse("is not a button");
    if (disabled(button)) return refuse("is disabled");
    for (auto e = button.self<Entity>(); e; e = e->parent_.lock())
        if (!e->visible_) return refuse("is hidden");
    auto bus = events();
    if (!bus) return false;
    bus->pressButton(button.key_, Value(button.eventRecord()));
    return true;
}

void SceneWorld::collectActive(Entity& entity, const TableRef& out) {
    for (const auto& child : entity.children_) {
        if (!child->visible_) continue;
        if (activeButton(*child)) out->append(Value(child));
        collectActive(*child, out);
    }
}

void SceneWorld::startState(Entity& entity) {
    if (entity.ticking_) return;
    entity.ticking_ = true;
    running_.push_back(entity.self<Entity>());
}

void SceneWorld::startNumberTween(Entity& entity) {
    if (entity.counting_) return;
    entity.counting_ = true;
    counting_.push_back(entity.self<Entity>());
}

void SceneWorld::tick() {
    if (shuttingDown_) return;
    ++ticks_;
    const double now = host_.time();
    auto running = running_;
    for (const auto& weak : running)
        if (auto e = weak.lock(); e && e->startTick_ != ticks_) advanceState(*e, now);
    std::erase_if(running_, [](const std::weak_ptr<Entity>& weak) {
        auto e = weak.lock();
        if (e && awaitsTime(*e)) return false;
        if (e) e->ticking_ = false;
        return true;
    });
    auto counting = counting_;
    for (const auto& weak : counting)
        if (auto e = weak.lock()) advanceNumber(*e, now);
    std::erase_if(counting_, [](const std::weak_ptr<Entity>& weak) {
        auto e = weak.lock();
        if (e && !e->released_ && e->numberTween_) return false;
        if (e) e->counting_ = false;
        return true;
    });
}

void SceneWorld::advanceState(Entity& e, double now) {
    if (e.released_ || !e.stateRunning_ || !e.state_) return;
    auto found = e.states_.find(*e.state_);
    if (found == e.states_.end()) return;
    const StateDef& def = found->second;
    const std::string stateId = *e.state_;
    const unsigned long serial = e.stateSerial_;
    const double elapsed = now - e.stateStartedAt_;
    while (e.nextCue_ < def.cuePoints.size() && def.cuePoints[e.nextCue_].time <= elapsed + kTolerance) {
        const std::string cue = def.cuePoints[e.nextCue_++].name;
        auto record = e.eventRecord();
        record->set("stateId", stateId);
        if (auto bus = events()) bus->dispatch(cue, Value(record));
        // A listener may have released the entity or moved it to another state.
        if (e.released_ || e.stateSerial_ != serial) return;
    }
    if (def.duration && elapsed + kTolerance >= *def.duration) endNow(e);
}

void SceneWorld::endNow(Entity& e) {
    e.stateRunning_ = false;
    if (!e.stateEnd_) return;
    auto listener = *e.stateEnd_;
    auto record = e.eventRecord();
    record->set("stateId", *e.state_);
    host_.callBack(listener.state, listener.owner, listener.callback, {Value(record)});
}

void SceneWorld::endState(Entity& e) {
    if (e.released_ || !e.stateRunning_ || !e.state_) return;
    auto keep = e.self<Entity>();
    const unsigned long serial = e.stateSerial_;
    auto found = e.states_.find(*e.state_);
    const double until = found->second.duration.value_or(std::numeric_limits<double>::infinity());
    advanceState(e, e.stateStartedAt_ + until);
    if (!e.released_ && e.stateSerial_ == serial && e.stateRunning_) endNow(e);
}

void SceneWorld::advanceNumber(Entity& e, double now) {
    if (e.released_ || !e.numberTween_) return;
    const auto tween = *e.numberTween_;
    double progress = (now - tween.start) / tween.seconds;
    if (progress + kTolerance >= 1) {
        e.numberTween_.reset();
        e.showNumber(tween.to);
    } else {
        e.showNumber(std::round(tween.from + (tween.to - tween.from) * std::max(0.0, progress)));
    }
}

bool SceneWorld::pressIn(Scene& scene, const Value& buttonId, Entity* within, std::string_view caller) {
    Entity& root = within ? *within : *scene.root_;
    auto button = root.find(buttonId);
    if (!button) {
        warn("GameScene." + std::string(caller) + ": no button \"" + runtime::toText(buttonId) + "\" in \"" + root.id_ +
             "\"");
        return false;
    }
    return press(*button, caller);
}

void SceneWorld::wireAlpha() {
    auto tweener = host_.module<FrameTweener>("Tweener");
    if (!tweener || tweener == tweener_.lock()) return;
    tweener_ = tweener;
    std::weak_ptr<SceneWorld> weak = weak_from_this();
    tweener->setAlphaSetter([weak](const Value& entity, double alpha) {
        if (auto world = weak.lock()) world->applyAlpha(entity, alpha);
    });
}

void SceneWorld::applyAlpha(const Value& entity, double alpha) {
    if (auto e = entity.as<Entity>(); e && !e->released_) e->alpha_ = alpha;
}

void SceneWorld::addPending(PendingLoad load) { pending_.push_back(std::move(load)); }

bool SceneWorld::finishLoad(const std::shared_ptr<Scene>& scene, std::optional<bool> success) {
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [&](const PendingLoad& p) { return p.scene.lock() == scene; });
    if (!scene || it == pending_.end()) return false;
    PendingLoad load = std::move(*it);
    pending_.erase(it);
    if (scene->released_) return false;
    bool ok = false;
    if (success.value_or(true)) {
        std::string error;
        if (auto file = this->load(load.file, error)) {
            if (scene->id_.empty())
                scene->id_ = scene->root_->id_ = file->id.empty() ? load.file.stem().string() : file->id;
            fill(*scene, *file);
            registerScene(scene);
            ok = true;
        } else {
            warn("GameScene.createFromFileAsync: cannot load \"" + load.file.string() + "\": " + error);
        }
    }
    auto record = Table::record({{"success", ok}, {"sceneId", scene->id_}});
    host_.callBack(load.state, load.owner, load.callback, {Value(record)});
    return true;
}

void SceneWorld::dropState(runtime::ScriptState& state) {
    for (const auto& scene : scenes_) {
        for (const auto& weak : scene->made_) {
            auto e = weak.lock();
            if (e && e->stateEnd_ && e->stateEnd_->state == &state) e->stateEnd_.reset();
        }
    }
    std::erase_if(pending_, [&](const PendingLoad& p) { return p.state == &state; });
}

void SceneWorld::shutdown() {
    shuttingDown_ = true;
    auto scenes = scenes_;
    for (const auto& scene : scenes) freeScene(*scene);
    manager_.clear();
    pending_.clear();
    running_.clear();
    counting_.clear();
    byId_.clear();
    scenes_.clear();
}

}  // namespace host
