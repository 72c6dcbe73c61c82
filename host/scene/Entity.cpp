/*
 * Carries out the calls scripts make on a node of the scene tree: lookup, re-parenting, reference
 * counts, placement, states, button listeners and shown text. Nearly every such call passes
 * through `enter` first, which records it and refuses it once the world is gone or the entity is
 * released; bad arguments are then reported through `complain`. Helpers such as `find`,
 * `startState` and `showNumber` skip that gate, so they add no record of their own. Work that
 * takes time is only set up here: the start time goes into the entity, and SceneWorld is told to
 * run the state or number tween.
 */
#include "host/scene/Entity.h"

#include <cmath>

#include "host/modules/Events.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneWorld.h"
#include "runtime/NumberText.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// Groups whole numbers by thousands: a comma goes in wherever a multiple of three digits is left,
// so 1234567 gives "1,234,567". The sign is taken off first and put back last; counted as a digit,
// it would turn -123 into "-,123". Fractions, infinities and NaN come out ungrouped.
std::string numberShown(double n) {
    if (!std::isfinite(n) || n != std::trunc(n)) return runtime::numberText(n);
    std::string digits = runtime::numberText(std::fabs(n));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

// UTF-8 characters, not bytes.
size_t characters(const std::string& text) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character already counted, so a two-byte "é" adds one.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

// The record is written before the released check, so refused calls on a released entity are
// recorded too, with the entity itself as first argument. A true result means the world was there,
// and callers rely on it when they use `world_.lock()` without a test.
bool Entity::enter(std::string_view call, runtime::Values args) {
    auto world = world_.lock();
    if (!world) return false;
    args.insert(args.begin(), Value(self<Entity>()));
    world->record("Entity", call, std::move(args));
    if (released_) {
        complain(call, "released entity");
        return false;
    }
    return true;
}

void Entity::complain(std::string_view call, const std::string& problem) const {
    if (auto world = world_.lock()) world->warn("Entity." + std::string(call) + " on \"" + id_ + "\": " + problem);
}

// Depth first: a child is tested, then everything below it, then its next sibling, and the first
// match wins when ids repeat. The entity itself is not a candidate.
std::shared_ptr<Entity> Entity::find(const Value& id) {
    auto wanted = idText(id);
    if (!wanted) return nullptr;
    for (const auto& child : children_) {
        if (child->id_ == *wanted) return child;
        if (auto below = child->find(id)) return below;
    }
    return nullptr;
}

// A descendant with the same id is preferred to the entity itself.
std::shared_ptr<Entity> Entity::findSelfOrBelow(const Value& id) {
    if (auto below = find(id)) return below;
    return idText(id) == id_ ? self<Entity>() : nullptr;
}

// Parents come before their children in the list, and a match does not end the descent, so matches
// nested in a match are listed as well. An empty prefix takes every descendant.
void Entity::collect(const std::string& prefix, const TableRef& out) {
    for (const auto& child : children_) {
        if (child->id_.compare(0, prefix.size(), prefix) == 0) out->append(Value(child));
        child->collect(prefix, out);
    }
}

Value Entity::parentIdValue() const {
    auto parent = parent_.lock();
    // A child of the root reports nil, as an entity without a parent does, so the root's id does
    // not reach scripts this way.
    return parent && !parent->root_ ? Value(parent->id_) : Value();
}

TableRef Entity::eventRecord() const {
    auto record = Table::make();
    record->set("dispatcherId", id_);
    record->set("parentId", parentIdValue());
    return record;
}

// Does not use `enter`: asking this of a released entity is a proper question and must not log a
// complaint.
bool Entity::isValid() {
    auto world = world_.lock();
    if (world) world->record("Entity", "isValid", {Value(self<Entity>())});
    return world && !released_;
}

// Still answers after release, and even when the world is gone; only the record is then left out.
Value Entity::id() {
    if (auto world = world_.lock()) world->record("Entity", "id", {Value(self<Entity>())});
    return id_;
}

Value Entity::parentId() {
    if (!enter("parentId")) return {};
    return parentIdValue();
}

std::shared_ptr<Scene> Entity::getScene() {
    if (!enter("getScene")) return nullptr;
    return scene_.lock();
}

std::shared_ptr<Entity> Entity::get(const Value& childId) {
    if (!enter("get", {childId})) return nullptr;
    return find(childId);
}

TableRef Entity::getAll(const Value& prefix) {
    if (!enter("getAll", {prefix})) return nullptr;
    auto wanted = idText(prefix);
    if (!wanted) return nullptr;
    auto out = Table::make();
    collect(*wanted, out);
    // No match gives null, not an empty list.
    return out->empty() ? nullptr : out;
}

void Entity::addChild(const std::shared_ptr<Entity>& child) {
    if (!enter("addChild", {Value(child)})) return;
    if (!child || child->released_) {
        complain("addChild", child ? "the child is released" : "no child given");
        return;
    }
    // Climbs from this entity to the top of its tree. Attaching one of those entities below this
    // one would close a loop, and recursive walks such as `find` would never end.
    for (auto p = self<Entity>(); p; p = p->parent_.lock()) {
        if (p == child) {
            complain("addChild", "an entity cannot hold itself or a parent of its own");
            return;
        }
    }
    world_.lock()->attach(*this, child);
}

void Entity::removeChild(const std::shared_ptr<Entity>& child) {
    if (!enter("removeChild", {Value(child)})) return;
    if (!child || child->parent_.lock().get() != this) {
        complain("removeChild", "not a child of this entity");
        return;
    }
    auto world = world_.lock();
    world->detach(*child);
    // Removal also gives up a reference, through the same `dropRef` that `release` uses.
    world->dropRef(*child);
}

void Entity::removeFromParent() {
    if (!enter("removeFromParent")) return;
    if (parent_.expired()) {
        complain("removeFromParent", "no parent");
        return;
    }
    // Detaching may take away the last shared pointer to this entity; `keep` holds it alive until
    // `dropRef` and the method are done.
    auto keep = self<Entity>();
    auto world = world_.lock();
    world->detach(*this);
    world->dropRef(*this);
}

void Entity::addRef() {
    if (enter("addRef")) ++refs_;
}

void Entity::release() {
    if (!enter("release")) return;
    auto keep = self<Entity>();
    world_.lock()->dropRef(*this);
}

// A refused getter returns false, 0, nil or null, which the caller cannot tell from a real value
// of that kind.
bool Entity::visible() { return enter("visible") && visible_; }

void Entity::visible(const Value& shown) {
    if (enter("visible", {shown})) visible_ = shown.truthy();
}

double Entity::alpha() { return enter("alpha") ? alpha_ : 0; }

// The number is stored as given, with no clamping; a value that does not convert leaves the old
// alpha in place.
void Entity::alpha(const Value& value) {
    if (!enter("alpha", {value})) return;
    if (auto n = runtime::toNumber(value)) {
        alpha_ = *n;
    } else {
        complain("alpha", quoted(value) + " is not a number");
    }
}

double Entity::x() { return enter("x") ? x_ : 0; }

void Entity::x(const Value& value) {
    if (!enter("x", {value})) return;
    if (auto n = runtime::toNumber(value)) {
        x_ = *n;
    } else {
        complain("x", quoted(value) + " is not a number");
    }
}

double Entity::y() { return enter("y") ? y_ : 0; }

void Entity::y(const Value& value) {
    if (!enter("y", {value})) return;
    if (auto n = runtime::toNumber(value)) {
        y_ = *n;
    } else {
        complain("y", quoted(value) + " is not a number");
    }
}

TableRef Entity::position() {
    if (!enter("position")) return nullptr;
    return Table::record({{"x", x_}, {"y", y_}});
}

void Entity::position(const Value& x, const Value& y) {
    if (!enter("position", {x, y})) return;
    auto nx = runtime::toNumber(x);
    auto ny = runtime::toNumber(y);
    // Both coordinates are checked before either is stored, so a bad y cannot leave the entity
    // half moved.
    if (!nx || !ny) {
        complain("position", "(" + runtime::toText(x) + ", " + runtime::toText(y) + ") is not a position");
        return;
    }
    x_ = *nx;
    y_ = *ny;
}

TableRef Entity::getAbsolutePosition() {
    if (!enter("getAbsolutePosition")) return nullptr;
    double ax = 0, ay = 0;
    // Adds up the offsets from here to below the root; scales play no part. An entity at (5, 5) in
    // a parent at (100, 20) directly under the root gives (105, 25).
    for (auto p = self<Entity>(); p && !p->root_; p = p->parent_.lock()) {
        ax += p->x_;
        ay += p->y_;
    }
    return Table::record({{"x", ax}, {"y", ay}});
}

TableRef Entity::size() {
    if (!enter("size")) return nullptr;
    return Table::record({{"w", w_}, {"h", h_}});
}

double Entity::width() { return enter("width") ? w_ : 0; }
double Entity::height() { return enter("height") ? h_ : 0; }

TableRef Entity::scale() {
    if (!enter("scale")) return nullptr;
    return Table::record({{"w", scaleW_}, {"h", scaleH_}});
}

void Entity::scale(const Value& w, const Value& h) {
    if (!enter("scale", {w, h})) return;
    auto nw = runtime::toNumber(w);
    // A nil height repeats the width, so (2, nil) scales both ways by 2.
    auto nh = h.isNil() ? nw : runtime::toNumber(h);
    if (!nw || !nh) {
        complain("scale", "(" + runtime::toText(w) + ", " + runtime::toText(h) + ") is not a scale");
        return;
    }
    scaleW_ = *nw;
    scaleH_ = *nh;
}

// Does not check that the state exists: callers look it up in `states_` first. Starting the state
// already running begins it again from its first cue, and the serial goes up each time, which sets
// one run apart from the next. The fields are filled in before the world is told.
void Entity::startState(const std::string& stateId) {
    state_ = stateId;
    nextCue_ = 0;
    stateRunning_ = true;
    ++stateSerial_;
    if (auto world = world_.lock()) {
        stateStartedAt_ = world->now();
        startTick_ = world->ticks();
        world->startState(*this);
    }
}

void Entity::setState(const Value& stateId) {
    if (!enter("setState", {stateId})) return;
    auto wanted = idText(stateId);
    if (!wanted || !states_.count(*wanted)) {
        complain("setState", "no state " + quoted(stateId));
        return;
    }
    startState(*wanted);
}

Value Entity::getState() {
    if (!enter("getState") || !state_) return {};
    return *state_;
}

bool Entity::hasState(const Value& stateId) {
    if (!enter("hasState", {stateId})) return false;
    auto wanted = idText(stateId);
    return wanted && states_.count(*wanted) > 0;
}

void Entity::addStateEndEventListener(const Value& owner, const runtime::FunctionRef& callback) {
    if (!enter("addStateEndEventListener", {owner, Value(callback)})) return;
    if (!callback) {
        complain("addStateEndEventListener", "no callback");
        return;
    }
    // There is one slot, so a new listener replaces the earlier one. The current script state is
    // kept with the callback.
    stateEnd_ = StateEndListener{owner, callback, runtime::ScriptState::current()};
}

void Entity::removeStateEndEventListener() {
    if (enter("removeStateEndEventListener")) stateEnd_.reset();
}

// Starts the state of that name on this entity and on every descendant that has it.
// `findBeforePlaying` is recorded but has no effect on the search.
void Entity::playAnimations(const Value& animationId, const Value& findBeforePlaying) {
    if (!enter("playAnimations", {animationId, findBeforePlaying})) return;
    auto wanted = idText(animationId);
    if (!wanted) {
        complain("playAnimations", "no animation " + quoted(animationId));
        return;
    }
    std::vector<std::shared_ptr<Entity>> players;
    std::vector<std::shared_ptr<Entity>> todo{self<Entity>()};
    while (!todo.empty()) {
        auto e = todo.back();
        todo.pop_back();
        if (e->states_.count(*wanted)) players.push_back(e);
        // Children are pushed in reverse because the stack is taken from the back; they are then
        // visited in their own order, each with its subtree before the next.
        todo.insert(todo.end(), e->children_.rbegin(), e->children_.rend());
    }
    if (players.empty()) complain("playAnimations", "no animation " + quoted(animationId));
    // Starting waits until the walk is over, and `players` holds shared pointers, so whatever a
    // start sets off cannot disturb the search.
    for (const auto& e : players) e->startState(*wanted);
}

void Entity::addEventListener(const Value& buttonId, const Value& owner, const runtime::FunctionRef& callback,
                              const Value& listenerId) {
    if (!enter("addEventListener", {buttonId, owner, Value(callback), listenerId})) return;
    auto button = findSelfOrBelow(buttonId);
    if (!button) {
        complain("addEventListener", "no button " + quoted(buttonId));
        return;
    }
    if (!callback) {
        complain("addEventListener", "no callback");
        return;
    }
    // Only a warning: the listener is still registered.
    if (!button->button_) complain("addEventListener", quoted(buttonId) + " is not a button: it takes no clicks");
    // Filed under the button's `key_`, not the id the script passed; removal uses the same key.
    // Without an events module nothing is registered.
    if (auto events = world_.lock()->events()) events->listenToButton(button->key_, owner, callback, listenerId);
}

void Entity::removeButtonClickEventListener(const Value& buttonId) {
    if (!enter("removeButtonClickEventListener", {buttonId})) return;
    // Nil stands for this entity itself.
    auto button = buttonId.isNil() ? self<Entity>() : findSelfOrBelow(buttonId);
    if (!button) {
        complain("removeButtonClickEventListener", "no button " + quoted(buttonId));
        return;
    }
    if (auto events = world_.lock()->events()) events->removeButtonListeners(button->key_);
}

void Entity::setButtonLabel(const Value& buttonId, const Value& label) {
    if (!enter("setButtonLabel", {buttonId, label})) return;
    auto button = findSelfOrBelow(buttonId);
    if (!button) {
        complain("setButtonLabel", "no button " + quoted(buttonId));
        return;
    }
    button->text_ = runtime::toText(label);
    button->number_.reset();
}

void Entity::setButtonState(const Value& stateOrButtonId, const Value& state) {
    if (!enter("setButtonState", {stateOrButtonId, state})) return;
    // With one argument the call sets this entity's own button state; with two, the first names
    // the button, here or below, and the second is its state.
    if (state.isNil()) {
        if (auto own = idText(stateOrButtonId)) {
            buttonState_ = *own;
        } else {
            complain("setButtonState", "no button state given");
        }
        return;
    }
    auto button = findSelfOrBelow(stateOrButtonId);
    auto wanted = idText(state);
    if (!button || !wanted) {
        complain("setButtonState", button ? "no button state given" : "no button " + quoted(stateOrButtonId));
        return;
    }
    button->buttonState_ = *wanted;
}

Value Entity::getButtonState() { return enter("getButtonState") ? Value(buttonState_) : Value(); }

void Entity::setStringWithParams(const Value& text, const Value& flag, const Value& charSpacing) {
    if (!enter("setStringWithParams", {text, flag, charSpacing})) return;
    if (text.isNil()) {
        complain("setStringWithParams", "no text given");
        return;
    }
    text_ = runtime::toText(text);
    // Dropping the number makes a later number tween start from 0, and dropping the tween keeps it
    // from replacing this text.
    number_.reset();
    numberTween_.reset();
    // Spacing must already be a number, since no conversion is tried; otherwise the previous
    // spacing stays.
    if (charSpacing.isNumber()) charSpacing_ = charSpacing.asNumber();
}

// Keeps the value beside its text, because `setNumberWithTween` starts from the value and the
// grouped text is only for display.
void Entity::showNumber(double n) {
    number_ = n;
    text_ = numberShown(n);
}

void Entity::setNumberWithParams(const Value& number, const Value& flag, const Value& charSpacing, const Value& flag2) {
    if (!enter("setNumberWithParams", {number, flag, charSpacing, flag2})) return;
    auto n = runtime::toNumber(number);
    if (!n) {
        complain("setNumberWithParams", quoted(number) + " is not a number");
        return;
    }
    numberTween_.reset();
    showNumber(*n);
    if (charSpacing.isNumber()) charSpacing_ = charSpacing.asNumber();
}

void Entity::setNumberWithTween(const Value& target, const Value& seconds, const Value& params) {
    if (!enter("setNumberWithTween", {target, seconds, params})) return;
    auto to = runtime::toNumber(target);
    auto span = runtime::toNumber(seconds);
    if (!to || !span || !std::isfinite(*span)) {
        complain("setNumberWithTween",
                 "(" + runtime::toText(target) + ", " + runtime::toText(seconds) + ") is not a number and a duration");
        return;
    }
    auto world = world_.lock();
    // A zero or negative duration shows the target at once, with no tween.
    if (*span <= 0) {
        numberTween_.reset();
        showNumber(*to);
        return;
    }
    // Runs from the number held now, or from 0 when plain text was shown. Holding 100 with a
    // target of 250 over 2 seconds stores 100, 250, the present time and 2.
    numberTween_ = NumberTween{number_.value_or(0), *to, world->now(), *span};
    world->startNumberTween(*this);
}

void Entity::setMultiLine(const Value& on) {
    if (enter("setMultiLine", {on})) multiLine_ = on.truthy();
}

void Entity::setChildLabel(const Value& childId, const Value& text) {
    if (!enter("setChildLabel", {childId, text})) return;
    // Searches all levels below but not this entity, unlike `setButtonLabel`, which may also mean
    // the entity itself.
    auto child = find(childId);
    if (!child) {
        complain("setChildLabel", "no child " + quoted(childId));
        return;
    }
    child->text_ = runtime::toText(text);
    child->number_.reset();
    child->numberTween_.reset();
}

Value Entity::getText() {
    if (!enter("getText") || !text_) return {};
    return *text_;
}

double Entity::getCharSpacing() { return enter("getCharSpacing") ? charSpacing_ : 0; }

double Entity::getTextWidth() {
    if (!enter("getTextWidth") || !text_) return 0;
    double n = static_cast<double>(characters(*text_));
    // Spacing counts only between characters: 4 characters of width 10 with spacing 2 give 40 + 6
    // = 46. The test on `n` keeps an empty text from counting minus one gap. Line breaks count as
    // characters, whatever `multiLine_` says.
    return n * charWidth_ + (n > 1 ? (n - 1) * charSpacing_ : 0);
}

bool Entity::isPicHolder() { return enter("isPicHolder") && picHolder_; }

}  // namespace host
