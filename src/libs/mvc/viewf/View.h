#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libs/mvc/base/Actor.h"
#include "runtime/Function.h"

namespace orvo {

// Base of the framework's views. It draws nothing: it keeps three independent conditions (loaded, shown,
// enabled) and the child views under keys. Each driver sets its flags and then calls a hook, in which
// subclasses do the real work. A parent's drivers never reach its children.
class View : public Actor {
public:
    static constexpr const char* LOAD_COMPLETE = "VIEW_LOAD_COMPLETE";
    static constexpr const char* LOAD_ERROR = "VIEW_LOAD_ERROR";
    // For subclasses; the base never posts it.
    static constexpr const char* SHOW_COMPLETE = "VIEW_SHOW_COMPLETE";

    using ChildEntry = std::pair<Value, std::shared_ptr<View>>;

    std::string_view className() const override { return "View"; }
    void init(const TableRef& params) override;

    // The hooks get the driver's further arguments unchanged; the base ones accept everything.
    virtual bool setLoaded(bool loaded, runtime::Args rest);
    virtual bool setShown(bool shown, runtime::Args rest);
    virtual bool setEnabled(bool enabled, runtime::Args rest);

    // A subclass whose loading goes on after its hook returns answers false there, then calls
    // onLoadComplete or onLoadError.
    virtual bool load(runtime::Args rest = {});
    virtual bool unload(runtime::Args rest = {});
    virtual bool show(runtime::Args rest = {});
    virtual bool hide(runtime::Args rest = {});
    // Without a lock (or with false) both use the one default lock. enable gives nothing, and leaves the view
    // disabled, while another lock is still held.
    virtual std::optional<bool> enable(const Value& lock = {}, runtime::Args rest = {});
    virtual bool disable(const Value& lock = {}, runtime::Args rest = {});

    // Gives the child that was replaced under the key. The child takes the parent's context.
    virtual std::shared_ptr<View> addChild(const Value& key, const std::shared_ptr<View>& child);
    virtual std::shared_ptr<View> getChild(const Value& key) const;
    virtual void onAdded(const std::shared_ptr<View>& parent);
    // The entry is gone when the child's onRemoved runs.
    virtual std::shared_ptr<View> removeChildByKey(const Value& key);
    // One entry per call for a child held under several keys; the entry is still there when its onRemoved runs.
    virtual std::optional<ChildEntry> removeChildByValue(const std::shared_ptr<View>& child);
    virtual void onRemoved(const std::shared_ptr<View>& parent);

    TableRef getModel() override;
    virtual void onLoadComplete();
    virtual void onLoadError(const Value& message);

    // The lock shared by every view for calls without one of their own.
    static const Value& defaultLock();
    bool holdsLock(const Value& lock) const;

    bool loaded = false;
    bool loadComplete = false;
    bool shown = false;
    bool enabled = false;
    std::vector<Value> enableLocks;
    // In the order the keys were taken; a key held once.
    std::vector<ChildEntry> childViews;

private:
    std::vector<ChildEntry>::iterator findKey(const Value& key);
};

}  // namespace orvo
