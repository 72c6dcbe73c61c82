#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/HostModule.h"
#include "host/Journal.h"
#include "runtime/Function.h"
#include "runtime/ScriptState.h"

namespace host {

// The host engine as the system sees it: the named modules, the packages' script states and the log output.
class Host {
public:
    using Output = std::function<void(std::string_view entry)>;

    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Journal& journal() { return journal_; }
    const Journal& journal() const { return journal_; }

    void addModule(std::shared_ptr<HostModule> module);
    void removeModule(std::string_view name);
    std::shared_ptr<HostModule> module(std::string_view name) const;
    // By type: the module under the interface's name, if it is of type T (an interface or an implementation).
    template <class T>
    std::shared_ptr<T> module() const {
        return std::dynamic_pointer_cast<T>(module(T::kName));
    }
    template <class T>
    void removeModule() {
        removeModule(T::kName);
    }

    // A new script state wired to this host: its prints reach the host's output, and bindModule finds the
    // host's modules. The host owns it until destroyState.
    runtime::ScriptState& createState(std::string name);
    // Ends a state: the state-end hooks drop its registrations, timers and pending callbacks. Asked while the
    // state is being called into, it is carried out at the end of the frame.
    void destroyState(runtime::ScriptState& state);
    bool alive(const runtime::ScriptState* state) const;
    // Modules register here to forget what a state registered when it ends.
    using StateEndHook = std::function<void(runtime::ScriptState& state)>;
    void onStateEnd(StateEndHook hook) { stateEndHooks_.push_back(std::move(hook)); }

    // The boundary of every host-to-package call: makes `state` current (none for a callback the host
    // registered itself, null `state`) and catches an escaping ScriptError or std::exception, which is logged
    // as "[ERROR] " and the message; the frame goes on. False on error.
    bool call(runtime::ScriptState* state, const std::function<void()>& fn);
    // The host's callback convention: the owner first when one was given, then the arguments.
    runtime::Value callBack(runtime::ScriptState* state, const runtime::Value& owner,
                            const runtime::FunctionRef& callback, std::initializer_list<runtime::Value> args);
    // Runs `action` once no call into `state` is under way: at once when none is, else when the outermost one
    // returns. Dropped when the state ends first.
    void afterCalls(runtime::ScriptState& state, std::function<void()> action);
    bool inCall(const runtime::ScriptState* state) const { return depthOf(state) > 0; }

    // The frame, in one fixed order: the clock advances, then the phases run in this order.
    enum class FramePhase { Timers, Completions, Updates, Teardown };
    using FrameTask = std::function<void(double dt)>;
    int addFrameTask(FramePhase phase, FrameTask task);
    void removeFrameTask(int id);
    virtual void frame(double dt);
    double time() const { return time_; }
    unsigned long frameCount() const { return frames_; }

    // A completion (an answer, a finished load) for a state, delivered in the next completion phase; dropped
    // when the state ends first. Completions queued during the phase wait for the next frame.
    void post(runtime::ScriptState* state, std::function<void()> completion);
    // Teardown asked for from inside callbacks, carried out at the end of the frame.
    void requestTeardown(std::function<void()> action);

    // Where printed log entries go: standard output unless set.
    void setOutput(Output out) { output_ = std::move(out); }
    void write(std::string_view entry) const;

private:
    struct Task {
        int id;
        FramePhase phase;
        FrameTask run;
    };
    struct Completion {
        runtime::ScriptState* state;
        std::function<void()> run;
    };
    void runPhase(FramePhase phase, double dt);
    bool callInside(runtime::ScriptState* state, const std::function<void()>& fn);
    void endState(runtime::ScriptState& state);

    Journal journal_;
    std::map<std::string, std::shared_ptr<HostModule>, std::less<>> modules_;
    std::list<std::unique_ptr<runtime::ScriptState>> states_;
    int depthOf(const runtime::ScriptState* state) const;

    std::vector<std::pair<const runtime::ScriptState*, int>> callDepth_;
    std::map<const runtime::ScriptState*, std::vector<std::function<void()>>> afterCalls_;
    std::vector<StateEndHook> stateEndHooks_;
    std::vector<std::shared_ptr<Task>> tasks_;
    int nextTaskId_ = 1;
    std::deque<Completion> completions_;
    std::vector<std::function<void()>> teardown_;
    Output output_;
    double time_ = 0;
    unsigned long frames_ = 0;
};

}  // namespace host
