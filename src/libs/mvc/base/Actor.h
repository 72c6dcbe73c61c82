#pragma once

#include <memory>
#include <string>

#include "libs/mvc/base/BiShortcuts.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/Listener.h"
#include "runtime/Function.h"
#include "runtime/Object.h"

namespace orvo {

class Context;
class View;

// Base of every object that belongs to a context: the controller, commands, views, services. It holds its
// context weakly (the context owns the actors, not the other way round) and offers shortcuts to the
// context's facilities; without a context each shortcut only logs.
class Actor : public runtime::Object, public BiShortcuts<Actor> {
public:
    std::string_view className() const override { return "Actor"; }
    // Takes `context` from the record through the class check; a missing or wrong one alerts.
    void init(const TableRef& params) override;

    std::shared_ptr<Context> context() const {
        auto held = context_.lock();
        return held ? std::shared_ptr<Context>(std::move(held), contextObject_) : nullptr;
    }
    void setContext(const std::shared_ptr<Context>& context);
    // The actor had a context, which has been freed since.
    bool contextFreed() const { return hadContext_ && context_.expired(); }

    void postEvent(const TableRef& event) { postEvent(TableRef(event)); }
    void postEvent(TableRef&& event);
    void pushEvent(const TableRef& event);
    void addListener(const Value& eventId, const Listener& listener);
    void removeListener(const Value& eventId, const Listener& listener);
    virtual TableRef getModel();
    std::shared_ptr<View> getView();
    std::shared_ptr<View> getChildView(const Value& viewId);
    Value runFlow(const Value& flowId, const Value& flowObject, const Value& callBack = {},
                  const Value& callbackSelf = {});

    // Through the context's reporter; without a context only a log line.
    void sendBi(const char* operation, double level, const Value& context, const Value& action, const Value& params,
                const Value& alternativeFeature);

    void playSound(const Value& musicId, const Value& loop = {});
    void playRandomSound(const Value& musicId, const Value& loop = {});
    void stopSound(const Value& musicId);

protected:
    // What init does: the context from the record, or null after the alert; a subclass that needs the context
    // at once takes it from here without locking.
    Context* initContext(const TableRef& params);
    // The context, or nothing after logging "Actor:<shortcut> - bad context".
    std::shared_ptr<Context> contextFor(const char* shortcut);
    // The same for the event shortcuts, silent once the context is freed: its event manager was closed first.
    std::shared_ptr<Context> eventContextFor(const char* shortcut);

private:
    // Held as the object the record gave, so that setting it takes one weak reference and no shared one;
    // contextObject_ is that object as a context, meaningful only while context_ has not expired.
    std::weak_ptr<runtime::Object> context_;
    Context* contextObject_ = nullptr;
    bool hadContext_ = false;
};

}  // namespace orvo
