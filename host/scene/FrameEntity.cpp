/*
 * Carries out what scripts ask of a scene entity: its place in the tree, its look, states, button
 * listeners, texts, pictures, masks, scrolling and tweens. A typical call passes the `live` guard,
 * turns its script values into numbers, ids or entities, and then changes `props_` or hands the
 * work on. Parents and references go through the world's tree, states and tweens through its
 * clock, and click listeners through Events. Positions are kept in scene points: `unit` multiplies
 * them on the way in and divides them on the way out. The geometry methods store nothing; they
 * work out scene places from `props_` along the parent chain each time they are asked.
 */
#include "host/scene/FrameEntity.h"

#include <algorithm>
#include <cmath>

#include "host/modules/DownloadManager.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/scene/FrameScene.h"
#include "host/scene/SceneWorld.h"
#include "runtime/NumberText.h"
#include "runtime/Text.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// Groups digits for whole numbers alone: 1234 becomes "1,234", while 1234.5 and non-finite values
// keep their plain text. The finite test comes first because an infinity equals its own truncation
// and would otherwise pass as whole.
std::string numberShown(double n) {
    if (!std::isfinite(n) || n != std::trunc(n)) return runtime::numberText(n);
    return runtime::groupDigits(runtime::numberText(n));
}

// UTF-8 characters, not bytes.
size_t characters(const std::string& text) {
    size_t n = 0;
    // UTF-8 continuation bytes have the top bits 10, so counting the bytes that lack them counts
    // one per character. "é" is the two bytes C3 A9: C3 counts, A9 does not.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

TableRef xy(double x, double y) { return Table::record({{"x", x}, {"y", y}}); }
TableRef wh(double w, double h) { return Table::record({{"w", w}, {"h", h}}); }

}  // namespace

// Fractions run from the top left, so y grows downwards: "bottom" is (0.5, 1). Names are matched
// exactly, and for an unknown name `fx` and `fy` keep what the caller had in them.
bool namedPoint(const std::string& name, double& fx, double& fy) {
    static const std::map<std::string, std::pair<double, double>> kPoints = {
        {"center", {0.5, 0.5}}, {"left", {0, 0.5}},     {"right", {1, 0.5}},
        {"top", {0.5, 0}},      {"bottom", {0.5, 1}},   {"topLeft", {0, 0}},
        {"topRight", {1, 0}},   {"bottomLeft", {0, 1}}, {"bottomRight", {1, 1}},
    };
    auto it = kPoints.find(name);
    if (it == kPoints.end()) return false;
    fx = it->second.first;
    fy = it->second.second;
    return true;
}

// ---- plumbing

Journal* FrameEntity::handleJournal() const {
    auto w = world();
    return w ? &w->journal() : nullptr;
}

// The guard for script calls. A missing world gives a silent false, as there is nothing left to
// log to; a released entity gets a log line under the name of the call. Code after a true result
// may use `world()` without testing it again.
bool FrameEntity::live(std::string_view call) {
    if (!world()) return false;
    if (released_) {
        complain(call, "released entity");
        return false;
    }
    return true;
}

void FrameEntity::complain(std::string_view call, const std::string& problem) const {
    if (auto w = world()) w->warn("Entity." + std::string(call) + " on \"" + props_.id + "\": " + problem);
}

// Converts N arguments as a unit: one value that is not a finite number rejects them all, so a
// caller never applies half a position. The complaint quotes a lone value as it is and lists
// several in brackets, and the caller has only to return on an empty result.
template <size_t N>
std::optional<std::array<double, N>> FrameEntity::numbers(std::string_view call, const std::array<Value, N>& args,
                                                          std::string_view what) {
    std::array<double, N> out{};
    for (size_t i = 0; i < N; ++i) {
        auto n = runtime::toNumber(args[i]);
        if (!n || !std::isfinite(*n)) {
            std::string given;
            for (size_t j = 0; j < N; ++j) given += (j ? ", " : "") + runtime::toText(args[j]);
            complain(call, (N == 1 ? quoted(args[0]) : "(" + given + ")") + " is not " + std::string(what));
            return std::nullopt;
        }
        out[i] = *n;
    }
    return out;
}

// Looks the entity up and logs the failure itself, so callers just return on null. `what` is the
// noun for the log line, such as "button" or "child".
std::shared_ptr<FrameEntity> FrameEntity::named(std::string_view call, const Value& id, std::string_view what) {
    auto found = findSelfOrBelow(id);
    if (!found) complain(call, "no " + std::string(what) + " " + quoted(id));
    return found;
}

// Depth first: a child is tested before its own descendants, and those before the next sibling.
// With children A and B, where A holds an "icon" and B is itself called "icon", the one inside A
// is found. A value that gives no id text finds nothing.
std::shared_ptr<FrameEntity> FrameEntity::find(const Value& id) {
    auto wanted = idText(id);
    if (!wanted) return nullptr;
    for (const auto& child : children_) {
        if (child->props_.id == *wanted) return child;
        if (auto below = child->find(id)) return below;
    }
    return nullptr;
}

// The entities below are searched before this one, so a descendant with the same id wins over the
// entity itself. An id that cannot be read is an empty optional, which equals no string, so it
// does not match here either.
std::shared_ptr<FrameEntity> FrameEntity::findSelfOrBelow(const Value& id) {
    if (auto below = find(id)) return below;
    return idText(id) == props_.id ? self<FrameEntity>() : nullptr;
}

TableRef FrameEntity::eventRecord() const {
    auto record = Table::make();
    record->set("dispatcherId", props_.id);
    auto parent = parent_.lock();
    record->set("parentId", parent && !parent->root_ ? Value(parent->props_.id) : Value());
    return record;
}

// Scene points per script unit along each axis. In a normalized scene with an 800 by 600 target, a
// script x of 0.5 is stored as 400 and reads back as 0.5. Sizes that are not positive count as 1,
// since callers divide by the result.
Size FrameEntity::unit() const {
    auto scene = scene_.lock();
    if (!scene || !scene->normalized_) return {1, 1};
    Size t = scene->target();
    return {t.w > 0 ? t.w : 1, t.h > 0 ? t.h : 1};
}

// ---- geometry

Transform FrameEntity::toScene() const {
    // Collected from the entity upwards but composed from the outermost parent inwards, so each
    // step is placed within what its parents already give. The root is left out and adds no offset
    // or scale.
    std::vector<const FrameEntity*> chain;
    for (const FrameEntity* e = this; e && !e->root_; e = e->parent_.lock().get()) chain.push_back(e);
    Transform t;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const FrameEntity& e = **it;
        const EntityProps& p = e.props_;
        // A scrolling parent shifts its children by its offset. The shift is applied here and not
        // stored in the children, so their `x` and `y` stay the same while the parent scrolls.
        double sx = 0, sy = 0;
        if (auto parent = e.parent_.lock(); parent && parent->props_.scroll != ScrollAxis::None) {
            sx = parent->props_.scrollX;
            sy = parent->props_.scrollY;
        }
        // `x` and `y` place the pivot, not the corner, so the scaled pivot distance is taken off
        // to get the top left. With x 100, width 40, pivot 0.5 and scale 2 the left edge is at 100
        // - 2 * 0.5 * 40 = 60.
        t = t.after({p.x - sx - p.scaleW * p.pivotX * p.w, p.y - sy - p.scaleH * p.pivotY * p.h, p.scaleW, p.scaleH});
    }
    return t;
}

Rect FrameEntity::bounds() const { return toScene().map({0, 0, props_.w, props_.h}); }

// Starts from the entity's own box and cuts it down on the way up to the root. An empty result
// means that nothing of the entity remains, and the walk stops there.
std::optional<Rect> FrameEntity::visibleArea() const {
    std::optional<Rect> area = bounds();
    for (const FrameEntity* e = this; e && !e->root_ && area; e = e->parent_.lock().get()) {
        // Clipping and scrolling cut what lies below an entity, not the entity itself, hence the
        // test against `this`. A mask, in the next line, cuts its own entity as well as those
        // below it, and is ignored once it has been released.
        if (e != this && (e->props_.clip || e->props_.scroll != ScrollAxis::None)) area = area->intersect(e->bounds());
        if (auto mask = e->mask_.lock(); mask && !mask->released_ && area) area = area->intersect(mask->bounds());
    }
    return area;
}

// Unlike the geometry walks this one includes the root, so hiding the top of a scene hides
// everything in it. It looks at the visible flags alone: alpha, clipping and masks play no part.
bool FrameEntity::shownOnScreen() const {
    for (const FrameEntity* e = this; e; e = e->parent_.lock().get())
        if (!e->props_.visible) return false;
    return true;
}

// Sorts a copy, because the order of `children_` is what `find` and `collect` search by and must
// not follow z. Layers count just among the children of a root; after that z decides, then
// `placed_`, and the stable sort keeps child order for full ties.
std::vector<std::shared_ptr<FrameEntity>> FrameEntity::drawOrder() const {
    auto out = children_;
    const bool top = root_;
    std::stable_sort(out.begin(), out.end(), [top](const auto& a, const auto& b) {
        if (top && a->props_.layer != b->props_.layer) return a->props_.layer < b->props_.layer;
        if (a->props_.z != b->props_.z) return a->props_.z < b->props_.z;
        return a->placed_ < b->placed_;
    });
    return out;
}

// The extent that scrolling may cover: the entity's own size, widened by direct children that
// reach past its right or bottom edge. A parent 100 wide with an unscaled child of width 50 at x
// 80, pivot 0, gives 130. Deeper descendants and parts left of or above the origin do not widen
// it.
Size FrameEntity::contentSize() const {
    Size s{props_.w, props_.h};
    for (const auto& c : children_) {
        const EntityProps& p = c->props_;
        double left = p.x - p.scaleW * p.pivotX * p.w, top = p.y - p.scaleH * p.pivotY * p.h;
        s.w = std::max(s.w, left + p.scaleW * p.w);
        s.h = std::max(s.h, top + p.scaleH * p.h);
    }
    return s;
}

void FrameEntity::applyAnchor() {
    if (props_.anchor) anchorAt(*props_.anchor);
}

// Turns an anchor into plain `x` and `y` once; a later change of the parent's size moves nothing
// until the anchor is applied again. An entity at the top of its scene is anchored to the scene's
// target size instead of a parent's.
void FrameEntity::anchorAt(const Anchor& a) {
    Size ref;
    auto parent = parent_.lock();
    if (parent && !parent->root_) {
        ref = {parent->props_.w, parent->props_.h};
    } else if (auto scene = scene_.lock()) {
        ref = scene->target();
    }
    // A percentage offset is a fraction of the reference size: with a parent 200 wide, -0.1 means
    // -20 points.
    double tx = a.fx * ref.w + (a.percent ? a.dx * ref.w : a.dx);
    double ty = a.fy * ref.h + (a.percent ? a.dy * ref.h : a.dy);
    // Moves from the named point back to the pivot, which is what `x` holds. Anchored "right" with
    // offset -10 in a parent 200 wide, the target is 190; for width 50, scale 1 and pivot 0.5, x
    // becomes 190 - 0.5 * 50 = 165, and the right edge lies at 190.
    props_.x = tx - props_.scaleW * (a.fx - props_.pivotX) * props_.w;
    props_.y = ty - props_.scaleH * (a.fy - props_.pivotY) * props_.h;
}

// ---- identity and references

bool FrameEntity::doIsValid() { return world() && !released_; }

// Skips the `live` guard, so the id can still be read from a released entity, without a log line.
Value FrameEntity::doId() { return props_.id; }

Value FrameEntity::doParentId() {
    if (!live("parentId")) return {};
    return eventRecord()->get("parentId");
}

std::shared_ptr<Scene> FrameEntity::doGetScene() {
    if (!live("getScene")) return nullptr;
    return scene_.lock();
}

std::shared_ptr<Entity> FrameEntity::doGet(const Value& childId) {
    if (!live("get")) return nullptr;
    return find(childId);
}

TableRef FrameEntity::doGetAll(const Value& prefix) { return live("getAll") ? collect(prefix) : nullptr; }

// Shared search behind `getAll`. The entity itself is never in the result, and an empty result is
// turned into null, so callers need not test for an empty table.
TableRef FrameEntity::collect(const Value& prefix) {
    auto wanted = idText(prefix);
    if (!wanted) return nullptr;
    auto out = Table::make();
    std::vector<FrameEntity*> todo{this};
    // Depth first in child order, without recursion.
    while (!todo.empty()) {
        FrameEntity* e = todo.back();
        todo.pop_back();
        if (e != this && e->props_.id.starts_with(*wanted)) out->append(Value(e->self<Entity>()));
        // Pushed in reverse so that the first child is on top of the stack and is visited next;
        // pushing in child order would give the results back to front.
        for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it) todo.push_back(it->get());
    }
    return out->empty() ? nullptr : out;
}

void FrameEntity::doAddChild(const std::shared_ptr<Entity>& given) {
    if (!live("addChild")) return;
    auto child = std::dynamic_pointer_cast<FrameEntity>(given);
    // A child must be live, belong to the same world and not be the top of a scene. The root test
    // matters because the upward walks in this class take a root as the end of the tree.
    if (!child || child->released_ || child->world_.lock() != world() || child->root_) {
        complain("addChild", given ? "the child is released" : "no child given");
        return;
    }
    // Walks from this entity to the top and refuses a child met on the way, the entity itself
    // included. A loop in the tree would leave the recursive `find` and the walks up the parents
    // without an end.
    for (auto p = self<FrameEntity>(); p; p = p->parent_.lock()) {
        if (p == child) {
            complain("addChild", "an entity cannot hold itself or a parent of its own");
            return;
        }
    }
    world()->tree.attach(*this, child);
}

void FrameEntity::doRemoveChild(const std::shared_ptr<Entity>& given) {
    if (!live("removeChild")) return;
    auto child = std::dynamic_pointer_cast<FrameEntity>(given);
    // Direct children only: a deeper descendant is refused, although `get` would find it.
    if (!child || child->parent_.lock().get() != this) {
        complain("removeChild", "not a child of this entity");
        return;
    }
    auto w = world();
    // Detaching takes the child out of the tree and `dropRef` then gives up the reference its
    // parent held. If that was the last one the child is released; `child` keeps the object itself
    // in memory until the call returns.
    w->tree.detach(*child);
    w->tree.dropRef(*child);
}

void FrameEntity::doRemoveFromParent() {
    if (!live("removeFromParent")) return;
    if (parent_.expired()) {
        complain("removeFromParent", "no parent");
        return;
    }
    // The parent's list may hold the last shared pointer to this entity, so `keep` holds one until
    // both steps are done; otherwise `*this` could be destroyed while `dropRef` still needs it.
    auto keep = self<FrameEntity>();
    auto w = world();
    w->tree.detach(*this);
    w->tree.dropRef(*this);
}

void FrameEntity::doAddRef() {
    // `refs_` is the count scripts see and is separate from the shared pointers: an object can
    // stay in memory after this count has released it, which is why `released_` is tested
    // throughout.
    if (live("addRef")) ++refs_;
}

void FrameEntity::doRelease() {
    if (!live("release")) return;
    if (root_) {
        complain("release", "the top of a scene goes with its scene");
        return;
    }
    // Keeps the object in memory while dropping the reference may let go of the other pointers to
    // it.
    auto keep = self<FrameEntity>();
    world()->tree.dropRef(*this);
}

// ---- look and place

bool FrameEntity::doVisible() { return live("visible") && props_.visible; }

// Takes the script's notion of truth, so the argument need not be a boolean. Just this entity's
// flag changes; `shownOnScreen` combines it with those of the parents.
void FrameEntity::doSetVisible(const Value& shown) {
    if (live("visible")) props_.visible = shown.truthy();
}

double FrameEntity::doAlpha() { return live("alpha") ? props_.alpha : 0; }

void FrameEntity::doSetAlpha(const Value& value) {
    if (!live("alpha")) return;
    if (auto n = numbers<1>("alpha", {value}, "a number")) {
        // A running tween would write its own value over this one, so it is stopped first. That
        // happens after the argument has been checked: a bad value leaves the tween running. The
        // value is stored as given, without a clamp.
        world()->clock.stopTween(*this, SceneClock::kAlpha);
        props_.alpha = (*n)[0];
    }
}

double FrameEntity::doX() { return live("x") ? props_.x / unit().w : 0; }

void FrameEntity::doSetX(const Value& value) {
    if (!live("x")) return;
    if (auto n = numbers<1>("x", {value}, "a number")) {
        // The position tween drives both axes, so setting x alone also ends the movement in y,
        // which stays where it has got to.
        world()->clock.stopTween(*this, SceneClock::kPosition);
        props_.x = (*n)[0] * unit().w;
    }
}

double FrameEntity::doY() { return live("y") ? props_.y / unit().h : 0; }

void FrameEntity::doSetY(const Value& value) {
    if (!live("y")) return;
    if (auto n = numbers<1>("y", {value}, "a number")) {
        world()->clock.stopTween(*this, SceneClock::kPosition);
        props_.y = (*n)[0] * unit().h;
    }
}

TableRef FrameEntity::doPosition() {
    if (!live("position")) return nullptr;
    return xy(props_.x / unit().w, props_.y / unit().h);
}

void FrameEntity::doSetPosition(const Value& x, const Value& y) {
    if (!live("position")) return;
    if (auto n = numbers<2>("position", {x, y}, "a position")) {
        world()->clock.stopTween(*this, SceneClock::kPosition);
        props_.x = (*n)[0] * unit().w;
        props_.y = (*n)[1] * unit().h;
    }
}

TableRef FrameEntity::doGetAbsolutePosition() {
    if (!live("getAbsolutePosition")) return nullptr;
    // Starts from the pivot in the entity's own coordinates, as that is the point `x` and `y`
    // describe. Sent through `toScene` it also takes in the scales and scroll offsets of the
    // parents, so it equals a plain sum of positions just when those are 1 and 0.
    double px = props_.pivotX * props_.w, py = props_.pivotY * props_.h;
    toScene().apply(px, py);
    return xy(px / unit().w, py / unit().h);
}

// Sizes are given in scene points before scaling, in a normalized scene too, whereas `getBounds`
// returns a scaled size in script units.
TableRef FrameEntity::doSize() {
    if (!live("size")) return nullptr;
    return wh(props_.w, props_.h);
}

// The position and any stored anchor stay untouched, so the box grows or shrinks around its pivot.
void FrameEntity::doSetSize(const Value& w, const Value& h) {
    if (!live("setSize")) return;
    if (auto n = numbers<2>("setSize", {w, h}, "a size")) {
        props_.w = (*n)[0];
        props_.h = (*n)[1];
    }
}

double FrameEntity::doWidth() { return live("width") ? props_.w : 0; }
double FrameEntity::doHeight() { return live("height") ? props_.h : 0; }

TableRef FrameEntity::doScale() {
    if (!live("scale")) return nullptr;
    return wh(props_.scaleW, props_.scaleH);
}

void FrameEntity::doSetScale(const Value& w, const Value& h) {
    if (!live("scale")) return;
    // With one value given it serves for both ways, so `scale(2)` stores 2 and 2.
    if (auto n = numbers<2>("scale", {w, h.isNil() ? w : h}, "a scale")) {
        world()->clock.stopTween(*this, SceneClock::kScale);
        props_.scaleW = (*n)[0];
        props_.scaleH = (*n)[1];
    }
}

TableRef FrameEntity::doPivot() {
    if (!live("pivot")) return nullptr;
    return xy(props_.pivotX, props_.pivotY);
}

// `x` and `y` are not adjusted, so the picture of the entity shifts: going from pivot 0 to 0.5 on
// an unscaled width of 40 moves the left edge 20 points to the left.
void FrameEntity::doSetPivot(const Value& x, const Value& y) {
    if (!live("setPivot")) return;
    if (auto n = numbers<2>("setPivot", {x, y}, "a pivot")) {
        props_.pivotX = (*n)[0];
        props_.pivotY = (*n)[1];
    }
}

TableRef FrameEntity::doGetBounds() {
    if (!live("getBounds")) return nullptr;
    // The box comes back in scene points, scaled by the entity and its parents; here all four
    // numbers are converted, sizes included.
    Rect r = bounds();
    Size u = unit();
    return Table::record({{"x", r.x / u.w}, {"y", r.y / u.h}, {"w", r.w / u.w}, {"h", r.h / u.h}});
}

double FrameEntity::doGetZOrder() { return live("getZOrder") ? props_.z : 0; }

// Nothing is re-sorted here, as `drawOrder` reads z whenever it is asked.
void FrameEntity::doSetZOrder(const Value& z) {
    if (!live("setZOrder")) return;
    if (auto n = numbers<1>("setZOrder", {z}, "a number")) props_.z = (*n)[0];
}

double FrameEntity::doGetLayer() { return live("getLayer") ? props_.layer : 0; }

// Common part of the two anchor calls. The point and both offsets are checked before anything
// changes, so a bad argument leaves the place and a running position tween alone. The anchor is
// applied once and not stored, so `applyAnchor` goes on using the one already in `props_`.
void FrameEntity::anchorTo(std::string_view call, const Value& point, const Value& dx, const Value& dy, bool percent) {
    if (!live(call)) return;
    Anchor a;
    if (!point.isString() || !namedPoint(point.asString(), a.fx, a.fy)) {
        complain(call, quoted(point) + " names no point of an entity");
        return;
    }
    auto n = numbers<2>(call, {dx, dy}, "an offset");
    if (!n) return;
    a.dx = (*n)[0];
    a.dy = (*n)[1];
    a.percent = percent;
    world()->clock.stopTween(*this, SceneClock::kPosition);
    anchorAt(a);
}

void FrameEntity::doAnchorToPointWithPercentageOffset(const Value& point, const Value& dx, const Value& dy,
                                                      const Value& /*flag*/) {
    anchorTo("anchorToPointWithPercentageOffset", point, dx, dy, true);
}

void FrameEntity::doAnchorToPointWithPixelOffset(const Value& point, const Value& dx, const Value& dy,
                                                 const Value& /*flag*/) {
    anchorTo("anchorToPointWithPixelOffset", point, dx, dy, false);
}

void FrameEntity::doAnchorTemplateChildren() {
    if (!live("anchorTemplateChildren")) return;
    // Parents first: a child's anchor reads its parent's size, not its place.
    std::vector<FrameEntity*> todo{this};
    while (!todo.empty()) {
        FrameEntity* e = todo.back();
        todo.pop_back();
        // The entity the call is made on keeps its place; those below move if they carry an anchor
        // of their own. Sibling order does not matter, so the children are pushed as they come.
        if (e != this) e->applyAnchor();
        for (const auto& c : e->children_) todo.push_back(c.get());
    }
}

// ---- states

void FrameEntity::setStateNow(const std::string& stateId) { world()->clock.startState(*this, stateId); }

void FrameEntity::doSetState(const Value& stateId) {
    if (live("setState") && !trySetState(stateId)) complain("setState", "no state " + quoted(stateId));
}

Value FrameEntity::doGetState() {
    if (!live("getState") || !run_.state) return {};
    return *run_.state;
}

bool FrameEntity::doHasState(const Value& stateId) {
    if (!live("hasState")) return false;
    auto wanted = idText(stateId);
    return wanted && states_ && states_->count(*wanted) > 0;
}

void FrameEntity::doAddStateEndEventListener(const Value& owner, const runtime::FunctionRef& callback) {
    if (!live("addStateEndEventListener")) return;
    // A missing callback is refused before the assignment, so a listener registered earlier stays
    // in force.
    if (!callback) {
        complain("addStateEndEventListener", "no callback");
        return;
    }
    auto w = world();
    stateEnd_ = w ? w->host().keepCurrent(owner, callback) : KeptCallback();
}

void FrameEntity::doRemoveStateEndEventListener() {
    if (live("removeStateEndEventListener")) stateEnd_ = {};
}

void FrameEntity::doPlayAnimations(const Value& animationId, const Value& /*findBeforePlaying*/) {
    if (!live("playAnimations")) return;
    auto wanted = idText(animationId);
    // The players are gathered first and started afterwards, with shared pointers held meanwhile,
    // so whatever starting a state does to the tree cannot disturb the walk or destroy an entity
    // still waiting.
    std::vector<std::shared_ptr<FrameEntity>> players;
    std::vector<std::shared_ptr<FrameEntity>> todo{self<FrameEntity>()};
    while (wanted && !todo.empty()) {
        auto e = todo.back();
        todo.pop_back();
        if (e->states_ && e->states_->count(*wanted)) players.push_back(e);
        todo.insert(todo.end(), e->children_.rbegin(), e->children_.rend());
    }
    if (players.empty()) complain("playAnimations", "no animation " + quoted(animationId));
    // `*wanted` is read without a test because an unreadable id skips the walk and leaves
    // `players` empty.
    for (const auto& e : players) e->setStateNow(*wanted);
}

// Reports failure by its result and does not log, so that `setState` and `setChildState` can each
// word the complaint for their own arguments.
bool FrameEntity::trySetState(const Value& stateId) {
    auto wanted = idText(stateId);
    if (!wanted || !states_ || !states_->count(*wanted)) return false;
    setStateNow(*wanted);
    return true;
}

void FrameEntity::doSetChildState(const Value& childId, const Value& stateId) {
    if (!live("setChildState")) return;
    // A missing child is logged by `named` and a missing state by the line below, so a call gives
    // one of the two messages. The id may also be that of this entity.
    auto child = named("setChildState", childId, "child");
    if (child && !child->trySetState(stateId))
        complain("setChildState", quoted(childId) + " has no state " + quoted(stateId));
}

Value FrameEntity::doGetChildState(const Value& childId) {
    if (!live("getChildState")) return {};
    auto child = named("getChildState", childId, "child");
    return child && child->run_.state ? Value(*child->run_.state) : Value();
}

void FrameEntity::doSetChildVisible(const Value& childId, const Value& shown) {
    if (!live("setChildVisible")) return;
    if (auto child = named("setChildVisible", childId, "child")) child->props_.visible = shown.truthy();
}

// ---- buttons

void FrameEntity::doAddEventListener(const Value& buttonId, const Value& owner, const runtime::FunctionRef& callback,
                                     const Value& listenerId) {
    if (!live("addEventListener")) return;
    auto button = named("addEventListener", buttonId, "button");
    if (!button) return;
    if (!callback) {
        complain("addEventListener", "no callback");
        return;
    }
    // Only a warning: the listener is still registered for an entity that is not a button.
    if (!button->props_.button) complain("addEventListener", quoted(buttonId) + " is not a button: it takes no clicks");
    // Registered under the button's key, not its id, as ids may repeat in a tree. Removal uses the
    // same key and so reaches the listeners of that one entity.
    if (auto events = world()->events()) events->listenToButton(button->key_, owner, callback, listenerId);
}

void FrameEntity::doRemoveButtonClickEventListener(const Value& buttonId) {
    if (!live("removeButtonClickEventListener")) return;
    auto button = buttonId.isNil() ? self<FrameEntity>() : named("removeButtonClickEventListener", buttonId, "button");
    if (!button) return;
    if (auto events = world()->events()) events->removeButtonListeners(button->key_);
}

void FrameEntity::doSetButtonLabel(const Value& buttonId, const Value& label) {
    if (!live("setButtonLabel")) return;
    if (auto button = named("setButtonLabel", buttonId, "button")) {
        button->props_.text = runtime::toText(label);
        button->props_.number.reset();
    }
}

void FrameEntity::doSetButtonState(const Value& stateOrButtonId, const Value& state) {
    if (!live("setButtonState")) return;
    // With one argument the first value is the state and the entity is its own button; with two it
    // is the id. `setButtonState("pressed")` changes this entity, `setButtonState("ok",
    // "pressed")` the one called "ok". The state name is not compared with a list of known ones.
    auto button = state.isNil() ? self<FrameEntity>() : named("setButtonState", stateOrButtonId, "button");
    auto wanted = idText(state.isNil() ? stateOrButtonId : state);
    if (!button) return;
    if (!wanted) {
        complain("setButtonState", "no button state given");
        return;
    }
    button->props_.buttonState = *wanted;
}

Value FrameEntity::doGetButtonState() { return live("getButtonState") ? Value(props_.buttonState) : Value(); }

// ---- texts

void FrameEntity::doSetStringWithParams(const Value& text, const Value& /*flag*/, const Value& charSpacing) {
    if (!live("setStringWithParams")) return;
    if (text.isNil()) {
        complain("setStringWithParams", "no text given");
        return;
    }
    // A number tween still running would overwrite the new text with its next number.
    world()->clock.stopTween(*this, SceneClock::kNumber);
    props_.text = runtime::toText(text);
    props_.number.reset();
    // Only a real number changes the spacing; anything else, nil included, keeps the current one
    // without a complaint.
    if (charSpacing.isNumber()) props_.charSpacing = charSpacing.asNumber();
}

// Sets the number and its text together, so the two agree. Code that puts in other text clears
// `number` for the same reason.
void FrameEntity::showNumber(double n) {
    props_.number = n;
    props_.text = numberShown(n);
}

void FrameEntity::doSetNumberWithParams(const Value& number, const Value& /*flag*/, const Value& charSpacing,
                                        const Value& /*flag2*/) {
    if (!live("setNumberWithParams")) return;
    // Checked before the tween is stopped, so a value that is no number leaves the display
    // counting as it was.
    auto n = numbers<1>("setNumberWithParams", {number}, "a number");
    if (!n) return;
    world()->clock.stopTween(*this, SceneClock::kNumber);
    showNumber((*n)[0]);
    if (charSpacing.isNumber()) props_.charSpacing = charSpacing.asNumber();
}

void FrameEntity::doSetNumberWithTween(const Value& target, const Value& seconds, const Value& params) {
    if (!live("setNumberWithTween")) return;
    // The second target value is unused for this kind. An `easeFunc` in `params` names the curve;
    // without one the number runs linearly.
    tween("setNumberWithTween", SceneClock::kNumber, target, {}, seconds, runtime::field(params, "easeFunc"));
}

void FrameEntity::doSetMultiLine(const Value& on) {
    if (live("setMultiLine")) props_.multiLine = on.truthy();
}

void FrameEntity::doSetChildLabel(const Value& childId, const Value& text) {
    if (!live("setChildLabel")) return;
    // Uses `find` and not `named`, so the entity itself does not answer to its own id here.
    auto child = find(childId);
    if (!child) {
        complain("setChildLabel", "no child " + quoted(childId));
        return;
    }
    world()->clock.stopTween(*child, SceneClock::kNumber);
    child->props_.text = runtime::toText(text);
    child->props_.number.reset();
}

Value FrameEntity::doGetText() {
    if (!live("getText") || !props_.text) return {};
    return *props_.text;
}

double FrameEntity::doGetCharSpacing() { return live("getCharSpacing") ? props_.charSpacing : 0; }

void FrameEntity::doSetCharSpacing(const Value& spacing) {
    if (!live("setCharSpacing")) return;
    if (auto n = numbers<1>("setCharSpacing", {spacing}, "a number")) props_.charSpacing = (*n)[0];
}

// Gives `fileCharSpacing`, not the current spacing, so calls that change the spacing do not show
// in it. An unknown id gives 0 without a log line.
double FrameEntity::doGetCharSpacingByEntity(const Value& entityId) {
    if (!live("getCharSpacingByEntity")) return 0;
    auto entity = findSelfOrBelow(entityId);
    return entity ? entity->props_.fileCharSpacing : 0;
}

double FrameEntity::doGetTextWidth() {
    if (!live("getTextWidth") || !props_.text) return 0;
    double n = static_cast<double>(characters(*props_.text));
    // Spacing lies between characters, so there is one gap fewer than characters: "1,234" has 5,
    // and with width 10 and spacing 2 it measures 5 * 10 + 4 * 2 = 58. The test on `n` keeps an
    // empty text at 0 instead of taking a gap off.
    return n * props_.charWidth + (n > 1 ? (n - 1) * props_.charSpacing : 0);
}

// ---- pictures

bool FrameEntity::doIsPicHolder() { return live("isPicHolder") && props_.picHolder; }

// Common end of the picture calls. No file means false and the picture shown before stays. A file
// picture clears the address, and `tryImageUrl` does the reverse, so at most one of the two is
// set.
bool FrameEntity::showPicture(const std::optional<std::string>& file) {
    if (!file) return false;
    props_.picture = *file;
    props_.pictureUrl.reset();
    return true;
}

bool FrameEntity::doSetPicture(const Value& path) {
    if (!live("setPicture")) return false;
    std::string why;
    // `pictureFile` gives the reason for a refusal in `why`, which becomes the log line;
    // `showPicture` then turns the empty result into false.
    auto file = world()->pictureFile(path.isString() ? path.asString() : std::string(), why);
    if (!file) complain("setPicture", why);
    return showPicture(file);
}

bool FrameEntity::doCreateFromCache(const Value& path, const Value& /*flag*/) {
    if (!live("createFromCache")) return false;
    std::string why;
    auto file = world()->pictureFile(path.isString() ? path.asString() : std::string(), why);
    if (!file) complain("createFromCache", why);
    return showPicture(file);
}

void FrameEntity::doRemovePicture() {
    if (!live("removePicture")) return;
    props_.picture.reset();
    props_.pictureUrl.reset();
}

Value FrameEntity::doGetPicture() {
    if (!live("getPicture") || !props_.picture) return {};
    return *props_.picture;
}

// Without a world or a GameScene module the answer is yes; only a module that is there can say no.
bool FrameEntity::offersPicHolderCopy() {
    auto w = world();
    auto scenes = w ? w->host().module<GameScene>() : nullptr;
    return !scenes || scenes->offers(GameScene::kSetPicHolderFromPicHolder);
}

bool FrameEntity::doSetPicHolderFromPicHolder(const std::shared_ptr<Entity>& given) {
    if (!live("setPicHolderFromPicHolder")) return false;
    auto holder = std::dynamic_pointer_cast<FrameEntity>(given);
    // The holder must show a file: one that shows an address has no `picture` and is refused. The
    // file name is copied, so later changes to the other holder do not carry over.
    if (!holder || holder->released_ || !holder->props_.picture) {
        complain("setPicHolderFromPicHolder",
                 holder && !holder->released_ ? "the holder shows no picture" : "no live picture holder given");
        return false;
    }
    return showPicture(holder->props_.picture);
}

bool FrameEntity::doSetPicHolderUserImage(const Value& holderId, const Value& userId, const Value& flag) {
    if (!live("setPicHolderUserImage")) return false;
    auto holder = named("setPicHolderUserImage", holderId, "picture holder");
    if (!holder) return false;
    auto w = world();
    // `flag` picks which of the world's two maps is searched, the users' flags or their pictures.
    // An unreadable user id is treated like an unknown user.
    const auto& known = flag.truthy() ? w->userFlags : w->userPictures;
    auto user = idText(userId);
    auto found = user ? known.find(*user) : known.end();
    if (found == known.end()) {
        complain("setPicHolderUserImage",
                 std::string("no ") + (flag.truthy() ? "flag" : "picture") + " of the user " + quoted(userId));
        return false;
    }
    std::string why;
    auto file = w->pictureFile(found->second, why);
    if (!file) complain("setPicHolderUserImage", why);
    return holder->showPicture(file);
}

// Checks the start of the address, in lower case as written, and nothing more; no download begins
// here. A refused address leaves the current picture in place, and the caller does the logging.
bool FrameEntity::tryImageUrl(const Value& url) {
    std::string address = url.isString() ? url.asString() : std::string();
    if (!address.starts_with("http://") && !address.starts_with("https://")) return false;
    props_.picture.reset();
    props_.pictureUrl = address;
    return true;
}

bool FrameEntity::doSetImageUrl(const Value& holderId, const Value& url) {
    if (!live("setImageUrl")) return false;
    auto holder = named("setImageUrl", holderId, "picture holder");
    if (!holder) return false;
    if (holder->tryImageUrl(url)) return true;
    complain("setImageUrl", quoted(url) + " is not an http or https address");
    return false;
}

bool FrameEntity::doAttachUserImageByBundleId(const Value& bundleId, const Value& /*userId*/) {
    if (!live("attachUserImageByBundleId")) return false;
    auto id = idText(bundleId);
    auto file = id ? world()->cachedFile(*id) : std::nullopt;
    if (!file) complain("attachUserImageByBundleId", "the download cache has no bundle " + quoted(bundleId));
    return showPicture(file);
}

bool FrameEntity::doAttachUserImageFromCacheByUrl(const Value& url) {
    if (!live("attachUserImageFromCacheByUrl")) return false;
    auto w = world();
    auto downloads = w->host().module<DownloadManager>();
    // The address is first turned into a bundle id, which is what the cache is searched by. A
    // missing module, a value that is no string and an address without a bundle all end as a plain
    // false.
    auto bundle = downloads && url.isString() ? downloads->hashResourceURL(url.asString()) : std::nullopt;
    // Not yet downloaded is an ordinary answer, not a fault.
    return showPicture(bundle ? w->cachedFile(*bundle) : std::nullopt);
}

void FrameEntity::doSetCenterTexture(const Value& on) {
    if (live("setCenterTexture")) props_.centerTexture = on.truthy();
}

// ---- masks and scrolling

void FrameEntity::doSetClipping(const Value& on) {
    if (live("setClipping")) props_.clip = on.truthy();
}

bool FrameEntity::doIsClipping() { return live("isClipping") && props_.clip; }

void FrameEntity::doSetMask(const Value& maskEntity) {
    if (!live("setMask")) return;
    if (maskEntity.isNil()) {
        mask_.reset();
        return;
    }
    // The mask must be live and of the same world; a refused one leaves the present mask in force.
    // It is held weakly, so masking does not keep an entity alive.
    auto mask = maskEntity.as<FrameEntity>();
    if (!mask || mask->released_ || mask->world_.lock() != world()) {
        complain("setMask", "no live entity given");
        return;
    }
    mask_ = mask;
}

std::shared_ptr<Entity> FrameEntity::doGetMask() {
    if (!live("getMask")) return nullptr;
    auto mask = mask_.lock();
    // A released mask may still exist as an object, so it is reported as none, in line with
    // `visibleArea`, which no longer cuts by it.
    return mask && !mask->released_ ? mask : nullptr;
}

void FrameEntity::doSetScrollOffset(const Value& x, const Value& y) {
    if (!live("setScrollOffset")) return;
    if (props_.scroll == ScrollAxis::None) {
        complain("setScrollOffset", "the entity does not scroll");
        return;
    }
    if (auto n = numbers<2>("setScrollOffset", {x, y}, "an offset")) scrollTo((*n)[0], (*n)[1]);
}

void FrameEntity::scrollTo(double x, double y) {
    // Keeps the offset within the content: with content 300 wide in an entity of 100, x may run
    // from 0 to 200, so 250 becomes 200. Content that fits leaves no room and gives 0, as does an
    // axis that does not scroll.
    Size content = contentSize();
    bool alongX = props_.scroll == ScrollAxis::X || props_.scroll == ScrollAxis::Both;
    bool alongY = props_.scroll == ScrollAxis::Y || props_.scroll == ScrollAxis::Both;
    props_.scrollX = alongX ? std::clamp(x, 0.0, std::max(0.0, content.w - props_.w)) : 0;
    props_.scrollY = alongY ? std::clamp(y, 0.0, std::max(0.0, content.h - props_.h)) : 0;
}

TableRef FrameEntity::doGetScrollOffset() {
    if (!live("getScrollOffset")) return nullptr;
    return xy(props_.scrollX, props_.scrollY);
}

TableRef FrameEntity::doGetContentSize() {
    if (!live("getContentSize")) return nullptr;
    Size s = contentSize();
    return wh(s.w, s.h);
}

// ---- tweens

void FrameEntity::tween(std::string_view call, int kind, const Value& a, const Value& b, const Value& seconds,
                        const Value& ease) {
    const bool pair = kind == SceneClock::kPosition || kind == SceneClock::kScale;
    // Common form for both shapes of tween: two targets and a duration. Kinds with one target get
    // 0 as the second, so the start call below is the same for each.
    std::optional<std::array<double, 3>> n;
    if (pair) {
        n = numbers<3>(call, {a, b, seconds},
                       kind == SceneClock::kPosition ? "a position and a duration" : "a scale and a duration");
    } else if (auto one = numbers<2>(call, {a, seconds}, "a number and a duration")) {
        n = std::array<double, 3>{(*one)[0], 0, (*one)[1]};
    }
    // `numbers` has already logged the bad argument, and no running tween has been touched yet.
    if (!n) return;
    double span = (*n)[2];
    if (span < 0) {
        complain(call, "a negative duration counts as 0");
        span = 0;
    }
    Ease curve = linearEase;
    if (!ease.isNil()) {
        auto named = ease.isString() ? easeNamed(ease.asString()) : std::nullopt;
        // An unknown ease is logged but does not stop the tween, which then runs linearly; the
        // same goes for a negative duration, which counts as 0.
        if (named) {
            curve = *named;
        } else {
            complain(call, "unknown ease " + quoted(ease) + ", using linear");
        }
    }
    // Only positions come in script units, so only they are converted to points. In a normalized
    // scene with a target 800 wide, a tween to x 0.5 aims at 400.
    Size u = kind == SceneClock::kPosition ? unit() : Size{1, 1};
    world()->clock.startTween(*this, static_cast<SceneClock::Kind>(kind), (*n)[0] * u.w, (*n)[1] * u.h, span, curve);
}

void FrameEntity::doTweenPosition(const Value& x, const Value& y, const Value& seconds, const Value& ease) {
    if (live("tweenPosition")) tween("tweenPosition", SceneClock::kPosition, x, y, seconds, ease);
}

void FrameEntity::doTweenScale(const Value& w, const Value& h, const Value& seconds, const Value& ease) {
    if (live("tweenScale")) tween("tweenScale", SceneClock::kScale, w, h, seconds, ease);
}

void FrameEntity::doTweenAlpha(const Value& alpha, const Value& seconds, const Value& ease) {
    if (live("tweenAlpha")) tween("tweenAlpha", SceneClock::kAlpha, alpha, {}, seconds, ease);
}

void FrameEntity::doStopTweens() {
    if (live("stopTweens")) world()->clock.stopTweens(*this);
}

void FrameEntity::setAlphaFromTween(double alpha) {
    // A released entity is skipped without the log line that a script call would give.
    if (!released_) props_.alpha = alpha;
}

}  // namespace host
