/*
 * Runs the desktop scene calls: it makes scenes from files or empty, puts them on screen, and
 * turns button calls and pointer touches into presses and scrolling. Its methods check arguments,
 * log what they refuse through the host, and leave the work to the shared SceneWorld, whose
 * registry, loader, clock and tree hold the state. Two frame tasks drive the clock and the pending
 * loads. A touch runs down, move, up: the down records what was hit, and the later calls do
 * nothing without that record.
 */
#include "host/scene/FrameGameScene.h"

#include <cmath>

#include "host/scene/SceneWorld.h"
#include "runtime/NumberText.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// A touch that moves less than this, in scene points, is still a press.
constexpr double kDragSlop = 8;

// Makes a missing id and an empty one look alike, so callers need only test for empty text.
std::string textOf(const Value& v) { return idText(v).value_or(""); }

// Gives null for a null scene and for a scene of another kind, so one null test covers both.
std::shared_ptr<FrameScene> frameScene(const std::shared_ptr<Scene>& scene) {
    return std::dynamic_pointer_cast<FrameScene>(scene);
}

}  // namespace

// Both frame tasks hold a bare pointer to this object, so they must not run after it is gone;
// registrations_ keeps what the host returned for them.
FrameGameScene::FrameGameScene(Host& host, Journal& journal, std::shared_ptr<const SceneSettings> settings)
    : GameScene(journal), host_(host), world_(std::make_shared<SceneWorld>(host, journal)) {
    world_->loader.settings = std::move(settings);
    registrations_.push_back(
        host_.addFrameTask(Host::FramePhase::SceneClock, [this](double) { world_->clock.tick(); }));
    registrations_.push_back(
        host_.addFrameTask(Host::FramePhase::SceneLoads, [this](double) { world_->loader.tick(); }));
}

// The host may be mid-destruction: the world lets everything go without calling out.
FrameGameScene::~FrameGameScene() { world_->shutdown(); }

std::shared_ptr<Scene> FrameGameScene::doGetSceneById(const Value& sceneId) {
    std::string id = textOf(sceneId);
    return id.empty() ? nullptr : world_->registry.byId(id);
}

// Loads in one go: resolve, read, choose an id, create, fill, register. Nothing reaches the
// registry until the file has been read, so a failed load leaves no scene behind.
std::shared_ptr<Scene> FrameGameScene::doCreateFromFile(const Value& file, const Value& path,
                                                        const Value& /*isBundled*/, const Value& /*isEnvironmentScene*/,
                                                        const Value& sceneId) {
    std::string name = textOf(file);
    if (name.empty()) {
        host_.write("GameScene.createFromFile: no scene file named");
        return nullptr;
    }
    auto resolved = world_->loader.resolve(name, textOf(path));
    std::string error;
    auto parsed = world_->loader.read(resolved, error);
    if (!parsed) {
        host_.write("GameScene.createFromFile: cannot load \"" + resolved.string() + "\": " + error);
        return nullptr;
    }
    std::string id = textOf(sceneId);
    // The caller's id wins, then the file's own, then the file name without its extension:
    // "menus/main.scene" with neither id becomes "main".
    if (id.empty()) id = parsed->id.empty() ? resolved.stem().string() : parsed->id;
    auto scene = world_->registry.create(id, resolved.string());
    world_->loader.fill(*scene, *parsed);
    world_->registry.registerId(scene);
    return scene;
}

std::shared_ptr<Scene> FrameGameScene::doCreateFromFileAsync(const Value& file, const Value& path, const Value& owner,
                                                             const runtime::FunctionRef& callback,
                                                             const Value& /*listenerId*/, const Value& /*isBundled*/,
                                                             const Value& /*isEnvironmentScene*/, const Value& sceneId,
                                                             const Value& /*targetResolution*/) {
    std::string name = textOf(file);
    if (name.empty()) {
        host_.write("GameScene.createFromFileAsync: no scene file named");
        return nullptr;
    }
    auto resolved = world_->loader.resolve(name, textOf(path));
    // The file has not been read yet, so the id here is the caller's or empty; the file's own id
    // can't be used at this point.
    auto scene = world_->registry.create(textOf(sceneId), resolved.string());
    // Must be cleared before the loader takes the scene, since the caller gets it back while the
    // load is still pending.
    scene->loaded_ = false;
    world_->loader.begin({scene, resolved, host_.keepCurrent(owner, callback)}, name);
    return scene;
}

std::shared_ptr<Scene> FrameGameScene::doCreateEmptyScene(const Value& sceneId, const Value& formFactor) {
    auto scene = world_->registry.create(textOf(sceneId), "");
    std::string ff = textOf(formFactor);
    // "1024_768" splits at the first underscore into 1024 by 768. Without an underscore, or when
    // either part is not a number above zero, the scene keeps the target size it was created with.
    if (auto cut = ff.find('_'); cut != std::string::npos) {
        auto w = runtime::toNumber(Value(ff.substr(0, cut))), h = runtime::toNumber(Value(ff.substr(cut + 1)));
        if (w && h && *w > 0 && *h > 0) scene->target_ = Size{*w, *h};
    }
    world_->registry.registerId(scene);
    return scene;
}

void FrameGameScene::doAddToManager(const std::shared_ptr<Scene>& given, const Value& layer) {
    auto scene = frameScene(given);
    // A scene made by another FrameGameScene is refused too: its world is a different object, and
    // this registry must only place its own scenes.
    if (!scene || scene->released() || scene->world_.lock() != world_) {
        host_.write(std::string("GameScene.addToManager: ") +
                    (scene ? "released scene \"" + scene->sceneId() + "\"" : std::string("no scene given")));
        return;
    }
    world_->registry.place(scene, layer);
}

void FrameGameScene::doRemoveFromManager(const std::shared_ptr<Scene>& given) {
    auto scene = frameScene(given);
    if (!scene) {
        host_.write("GameScene.removeFromManager: no scene given");
        return;
    }
    if (!world_->registry.unplace(*scene))
        host_.write("GameScene.removeFromManager: the scene \"" + scene->sceneId() + "\" is not on the manager");
}

std::shared_ptr<Entity> FrameGameScene::doCreatePicHolder(const Value& path) {
    std::string why;
    auto file = world_->pictureFile(path.isString() ? path.asString() : std::string(), why);
    if (!file) {
        host_.write("GameScene.createPicHolder: " + why);
        return nullptr;
    }
    EntityProps props;
    // The file name with its extension serves as the id: "art/hero.png" gives "hero.png".
    props.id = std::filesystem::path(*file).filename().string();
    props.picHolder = true;
    props.picture = *file;
    auto holder = world_->tree.make(nullptr, props);
    holder->refs_ = 1;
    return holder;
}

// Null means there is no usable scene; a live scene gets a table even when no button is active.
TableRef FrameGameScene::doGetActiveButtons(const std::shared_ptr<Scene>& given) {
    auto scene = frameScene(given);
    if (!scene || scene->released()) return nullptr;
    auto out = Table::make();
    world_->collectActive(*scene->root(), out);
    return out;
}

bool FrameGameScene::doPressButton(const Value& sceneArg, const Value& buttonId, const Value& inEntity,
                                   const Value& entity) {
    // Takes either a scene object or a scene id; whichever is given, a failed lookup ends in the
    // same log line and false.
    auto scene = sceneArg.isObject() ? sceneArg.as<FrameScene>() : world_->registry.byId(textOf(sceneArg));
    if (!scene || scene->released()) {
        host_.write("GameScene.pressButton: no scene " + runtime::toText(sceneArg));
        return false;
    }
    std::shared_ptr<FrameEntity> within = scene->root();
    if (inEntity.truthy()) {
        within = entity.as<FrameEntity>();
        // The entity that narrows the search must belong to the scene named, or the press could
        // land in a different one.
        if (!within || within->released() || within->scene() != scene) {
            host_.write("GameScene.pressButton: no entity " + runtime::toText(entity) + " in \"" + scene->sceneId() +
                        "\"");
            return false;
        }
    }
    auto button = within->find(buttonId);
    if (!button) {
        host_.write("GameScene.pressButton: no button \"" + runtime::toText(buttonId) + "\" in \"" +
                    within->entityId() + "\"");
        return false;
    }
    return world_->press(*button, "pressButton");
}

void FrameGameScene::doPrintAllActiveScenes() {
    host_.write("GameScene: active scenes");
    auto placed = world_->registry.onScreen();
    if (placed.empty()) host_.write("  (none)");
    for (const auto& p : placed) {
        // Scenes from createEmptyScene are created with an empty file, so they print without the
        // bracketed part.
        host_.write("  layer " + runtime::toText(p.layer) + ": \"" + p.scene->sceneId() + "\"" +
                    (p.scene->file().empty() ? "" : " (" + p.scene->file() + ")"));
    }
}

void FrameGameScene::setAssetRoot(std::filesystem::path root) { world_->loader.assetRoot = std::move(root); }

const std::filesystem::path& FrameGameScene::assetRoot() const { return world_->loader.assetRoot; }
void FrameGameScene::holdAsyncLoads(bool hold) { world_->loader.hold = hold; }
// Ends a load by hand as a success, and failLoad does the same as a failure; the result is the
// loader's.
bool FrameGameScene::completeLoad(const std::shared_ptr<Scene>& scene) {
    return world_->loader.finish(frameScene(scene), true);
}
bool FrameGameScene::failLoad(const std::shared_ptr<Scene>& scene) {
    return world_->loader.finish(frameScene(scene), false);
}
size_t FrameGameScene::pendingLoads() const { return world_->loader.pending(); }

void FrameGameScene::endState(const std::shared_ptr<Entity>& entity) {
    if (auto e = std::dynamic_pointer_cast<FrameEntity>(entity)) world_->clock.endState(*e);
}

bool FrameGameScene::isOnManager(const std::shared_ptr<Scene>& scene) const {
    auto s = frameScene(scene);
    return s && world_->registry.onManager(*s);
}

size_t FrameGameScene::liveScenes() const { return world_->registry.scenes().size(); }

std::vector<std::shared_ptr<FrameScene>> FrameGameScene::onScreen() const {
    std::vector<std::shared_ptr<FrameScene>> out;
    for (const auto& p : world_->registry.onScreen()) out.push_back(p.scene);
    return out;
}

// The flag picks one of two separate maps; a second call for the same user and flag replaces the
// path.
void FrameGameScene::setUserPicture(const std::string& userId, const std::string& path, bool flag) {
    (flag ? world_->userFlags : world_->userPictures)[userId] = path;
}

// Both loops run backwards, from the last scene and the last drawn entity, so the topmost one
// under the point wins. Each scene has its own display scale, so the point is converted per scene:
// x 300 at scale 2 is 150. The scale goes back with the hit for later moves.
std::optional<FrameGameScene::Hit> FrameGameScene::hitTest(double x, double y) const {
    auto placed = world_->registry.onScreen();
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        DisplayScale scale = it->scene->displayScale();
        double px = x / scale.x, py = y / scale.y;
        auto order = it->scene->drawOrder();
        for (auto e = order.rbegin(); e != order.rend(); ++e) {
            auto area = (*e)->visibleArea();
            if (area && area->contains(px, py)) return Hit{*e, scale};
        }
    }
    return std::nullopt;
}

void FrameGameScene::touchDown(double x, double y) {
    touch_.reset();
    auto hit = hitTest(x, y);
    if (!hit) return;
    Touch t;
    t.scale = hit->scale;
    t.x = x / t.scale.x;
    t.y = y / t.scale.y;
    // Climbs from the entity hit and stops before the top one. The nearest button and the nearest
    // scroller are kept separately, so a button inside a scrolling list records both. An expired
    // pointer here means not found yet.
    for (auto e = hit->entity; e && !e->isTop(); e = e->parent()) {
        if (t.button.expired() && e->props().button) t.button = e;
        if (t.scroller.expired() && e->props().scroll != ScrollAxis::None) {
            t.scroller = e;
            // The starting offset is kept so that each move is worked out from the touch's start,
            // not added to the previous move.
            t.offsetX = e->props().scrollX;
            t.offsetY = e->props().scrollY;
        }
    }
    touch_ = t;
}

void FrameGameScene::touchMove(double x, double y) {
    if (!touch_) return;
    auto scroller = touch_->scroller.lock();
    // Leaving here keeps dragging unset, so without a scroller a touch may wander and still press
    // its button.
    if (!scroller || scroller->released()) return;
    double dx = x / touch_->scale.x - touch_->x, dy = y / touch_->scale.y - touch_->y;
    // A move of 3 and 4 is 5 points, still a press; 6 and 8 is 10, a drag. Once dragging, the
    // touch stays a drag even if it returns to its start.
    if (!touch_->dragging && std::hypot(dx, dy) < kDragSlop) return;
    touch_->dragging = true;
    // The content follows the finger: the offset runs against it, in the scroller's own points.
    Transform t = scroller->toScene();
    // With a starting offset of 40, a move of -30 scene points and a scroller scale of 2, the new
    // offset is 40 + 15 = 55.
    scroller->scrollTo(touch_->offsetX - dx / t.kx, touch_->offsetY - dy / t.ky);
}

bool FrameGameScene::touchUp(double x, double y) {
    if (!touch_) return false;
    // Counts the release point as a last move, so a jump straight from down to a distant up is
    // still seen as a drag.
    touchMove(x, y);
    Touch t = *touch_;
    // Cleared before the press, so the touch is already over by the time the button acts.
    touch_.reset();
    auto button = t.button.lock();
    if (t.dragging || !button || button->released()) return false;
    auto area = button->visibleArea();
    // The area is measured anew because the button may have moved or been hidden since the down;
    // letting go outside it cancels the press.
    if (!area || !area->contains(x / t.scale.x, y / t.scale.y)) return false;
    return world_->press(*button, "touch");
}

}  // namespace host
