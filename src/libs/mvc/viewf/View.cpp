/*
 * Keeps a view's loaded, shown and enabled state, the locks that hold it disabled, and its keyed
 * children. The state methods set their flags, then call the matching hook (`setLoaded`,
 * `setShown`, `setEnabled`) and pass back its result. Adding and removing children calls `onAdded`
 * or `onRemoved` on the child, and these may change the child list, so entries are looked up again
 * after such a call.
 */
#include "libs/mvc/viewf/View.h"

#include <algorithm>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "util/globalsBase.h"

namespace orvo {

namespace {
// Nil and false both stand for the default lock, so a `disable` and an `enable` without a lock
// match each other.
Value effectiveLock(const Value& lock) { return lock.truthy() ? lock : View::defaultLock(); }
}  // namespace

void View::init(const TableRef& params) {
    Actor::init(params);
    loaded = false;
    loadComplete = false;
    shown = false;
    enabled = false;
    enableLocks.clear();
    childViews.clear();
}

const Value& View::defaultLock() {
    // An identity of its own, so that it can never equal a lock a caller makes.
    static const Value lock(runtime::Table::make());
    return lock;
}

// The plain hooks report success at once, so a view that keeps them is load-complete as soon as
// `load` returns.
bool View::setLoaded(bool, runtime::Args) { return true; }
bool View::setShown(bool, runtime::Args) { return true; }
bool View::setEnabled(bool, runtime::Args) { return true; }

bool View::load(runtime::Args rest) {
    loaded = true;
    // A hook that returns false leaves the load pending until `onLoadComplete`. The result is
    // stored after the hook, so a hook that finishes at once must return true; a flag set during
    // it would be overwritten.
    loadComplete = setLoaded(true, rest);
    return loadComplete;
}

bool View::unload(runtime::Args rest) {
    loaded = false;
    loadComplete = false;
    return setLoaded(false, rest);
}

bool View::show(runtime::Args rest) {
    shown = true;
    return setShown(true, rest);
}

bool View::hide(runtime::Args rest) {
    shown = false;
    return setShown(false, rest);
}

bool View::holdsLock(const Value& lock) const {
    return std::find(enableLocks.begin(), enableLocks.end(), effectiveLock(lock)) != enableLocks.end();
}

// Releases one lock and enables only when none is left. After disable(a) and disable(b), enable(a)
// returns no value and skips the hook; enable(b) then enables the view. A lock that isn't held is
// no error.
std::optional<bool> View::enable(const Value& lock, runtime::Args rest) {
    auto held = std::find(enableLocks.begin(), enableLocks.end(), effectiveLock(lock));
    if (held != enableLocks.end()) enableLocks.erase(held);
    if (!enableLocks.empty()) return std::nullopt;
    enabled = true;
    return setEnabled(true, rest);
}

bool View::disable(const Value& lock, runtime::Args rest) {
    // A lock is held once however often it is used, so a single `enable` releases it.
    if (!holdsLock(lock)) enableLocks.push_back(effectiveLock(lock));
    enabled = false;
    return setEnabled(false, rest);
}

std::vector<View::ChildEntry>::iterator View::findKey(const Value& key) {
    return std::find_if(childViews.begin(), childViews.end(), [&](const ChildEntry& e) { return e.first == key; });
}

// Returns the child that was replaced; null means either that the key was free or that the call
// was refused.
std::shared_ptr<View> View::addChild(const Value& key, const std::shared_ptr<View>& child) {
    if (!child) {
        logAlert("child " + runtime::toText(key) + " is nil, check your viewConfig.", "View.addChild error");
        return nullptr;
    }
    if (key.isNil()) {
        // Nothing could be found or removed under it later.
        logAlert("child key is nil, check your viewConfig.", "View.addChild error");
        return nullptr;
    }
    auto replaced = removeChildByKey(key);
    // The old child's onRemoved may have taken the key again.
    auto taken = findKey(key);
    if (taken != childViews.end()) {
        // Overwritten in place, so a key stands in the list only once.
        taken->second = child;
    } else {
        childViews.emplace_back(key, child);
    }
    // The context comes first, so that `onAdded` can already use it.
    child->setContext(context());
    child->onAdded(self<View>());
    return replaced;
}

std::shared_ptr<View> View::getChild(const Value& key) const {
    for (const auto& [k, child] : childViews)
        if (k == key) return child;
    return nullptr;
}

void View::onAdded(const std::shared_ptr<View>&) {}
void View::onRemoved(const std::shared_ptr<View>&) {}

std::shared_ptr<View> View::removeChildByKey(const Value& key) {
    auto entry = findKey(key);
    if (entry == childViews.end()) return nullptr;
    // Copied and erased before the hook: `onRemoved` sees a list without this child, and no
    // iterator has to survive it.
    auto child = entry->second;
    childViews.erase(entry);
    child->onRemoved(self<View>());
    return child;
}

std::optional<View::ChildEntry> View::removeChildByValue(const std::shared_ptr<View>& child) {
    if (!child) return std::nullopt;
    auto entry =
        std::find_if(childViews.begin(), childViews.end(), [&](const ChildEntry& e) { return e.second == child; });
    if (entry == childViews.end()) return std::nullopt;
    // Copied because `onRemoved` runs here while the child is still listed, unlike in
    // `removeChildByKey`, and may invalidate the entry.
    Value key = entry->first;
    child->onRemoved(self<View>());
    // onRemoved may have changed the children: clear the key wherever it now stands.
    auto stale = findKey(key);
    if (stale != childViews.end()) childViews.erase(stale);
    return ChildEntry{key, child};
}

TableRef View::getModel() {
    auto context = contextFor("getModel");
    return context ? context->model : nullptr;
}

void View::onLoadComplete() {
    // Posted before the flag is set, so a listener that runs inside this call still sees the old
    // `loadComplete`.
    postEvent(Event::make(LOAD_COMPLETE));
    loadComplete = true;
}

// Resets the flags as `unload` does, but after posting the event and without calling `setLoaded`.
void View::onLoadError(const Value& message) {
    postEvent(Event::make(LOAD_ERROR, {}, Value(runtime::Table::record({{"message", message}}))));
    loaded = false;
    loadComplete = false;
}

}  // namespace orvo
