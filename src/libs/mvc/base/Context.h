#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libs/mvc/base/BiShortcuts.h"
#include "libs/mvc/base/Event.h"
#include "runtime/Function.h"
#include "runtime/Object.h"

namespace orvo {

class AnalyticsReporter;
class Command;
class Controller;
class EventManager;
class Factory;
class View;

// An object the context updates once per frame, with the frame values its caller gave: the two extras are
// absent when the caller gives only the elapsed time.
class Updateable {
public:
    virtual ~Updateable() = default;
    virtual void update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) = 0;
};

// What the sound shortcuts of actors route to when a context sets one (a resource stack does).
class SoundRouter {
public:
    virtual ~SoundRouter() = default;
    virtual void playSound(const Value& id, const Value& loop) = 0;
    virtual void playRandomSound(const Value& id, const Value& loop) = 0;
    virtual void stopSound(const Value& id) = 0;
};

// A scripted flow, made by a flow module's class (`flowIDToFlow`); the flow engine itself is outside.
class Flow : public runtime::Object {
public:
    Value context;
    virtual void setParams(const Value& params) = 0;
    virtual void setEndCallback(const Value& callbackSelf, const Value& callback) = 0;
    virtual void start() = 0;
};

// The hub of one package: owns its event manager, analytics reporter, factory, model, root view and
// controller; runs the per-frame updates; bridges host events into its event queue.
class Context : public runtime::Object, public Updateable, public BiShortcuts<Context> {
public:
    ~Context() override;

    std::string_view className() const override { return "Context"; }

    // Builds the context from a ContextInitParams record; the four hooks have run when it returns.
    // Subclasses set `feature` (and `listenerId`) before calling it.
    void init(const TableRef& params) override;
    void initParamsForAnalytics(const Value& biParams);
    // Closes the event manager (its listeners, waits included, and its queue go; later posts are dropped) and
    // kills the commands still running for the context, so that nothing pending keeps the context alive.
    virtual void destroy();

    TableRef getModel() const { return model; }
    std::shared_ptr<View> getView() const { return view; }

    // A command made for the context joins the ones that destroy kills; not held, so a finished one just goes
    // (and leaves the list as it goes).
    void addCommand(Command& command);

    void addUpdateable(const runtime::ObjectRef& updateable);
    void removeUpdateable(const runtime::ObjectRef& updateable);
    void update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) override;

    virtual void initModel() {}
    virtual void initView() {}
    virtual void initController() {}
    virtual void initServices() {}

    std::string getListenerId(const std::string& eventId) const;
    void listenToExternalEvent(const std::string& eventId, const Value& commandId = {});
    void onExternalEvent(const TableRef& hostEvent);
    void removeExternalEventListeners();

    void waitForEvent(const std::string& eventId, const Value& selfRef, const Value& callbackRef);
    void setEvent(const std::string& eventId);

    // Hands the report to the context's reporter.
    void sendBi(const char* operation, double level, const Value& context, const Value& action, const Value& params,
                const Value& alternativeFeature);

    Value runFlow(const Value& flowId, const Value& flowObject, const Value& callBack = {},
                  const Value& callbackSelf = {});
    Value runFlowFromParams(const TableRef& params);

    // Set by subclasses before the base init.
    std::string feature;
    std::optional<std::string> listenerId;

    Value biLevel;
    std::shared_ptr<EventManager> eventManager;
    std::shared_ptr<AnalyticsReporter> analyticsReporter;
    std::shared_ptr<Factory> factory;
    Value assetVer;
    Value basePath;
    TableRef model;
    std::shared_ptr<View> view;
    std::shared_ptr<Controller> controller;
    std::optional<std::vector<std::string>> externalEventsIds;
    bool isDestroyed = false;
    bool alreadyInitiatedFlowFiles = false;
    Value FlowClass;
    // Optional routes of the actors' sound shortcuts: a table of functions, or a resource stack.
    Value SoundManager;
    std::shared_ptr<SoundRouter> scenesStack;

    // A member of the updateables: updated each frame while active, passed over once its removal is pending.
    struct Member {
        runtime::ObjectRef object;
        Updateable* target;  // the object as an updateable, cast once when it joins; null when it is none
        bool active;
    };
    // The members, in the order they joined.
    const std::vector<Member>& updateables() const { return updateables_; }

private:
    // The frame's walk over the members, when there are any or some leave.
    void updateMembers(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime);
    // The host event posted into the queue, `context` being this context's own value.
    void postExternalEvent(const Value& context, const Value& hostEvent, const EventIdRef& id = {});

    std::vector<Member> updateables_;
    int updating_ = 0;
    bool clearAfterWalk_ = false;
    std::vector<runtime::ObjectRef> updateablesToRemove_;
    friend class Command;
    void removeCommand(Command& command);
    // Empties the list; gives the listed commands still held somewhere, oldest first.
    std::vector<std::shared_ptr<Command>> detachCommands();
    // The commands listed, oldest first, linked through their own Listing.
    Command* firstCommand_ = nullptr;
    Command* lastCommand_ = nullptr;
};

}  // namespace orvo
