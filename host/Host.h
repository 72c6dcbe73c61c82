#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/HostModule.h"
#include "host/Journal.h"
#include "runtime/Function.h"
#include "runtime/ScriptState.h"

namespace host {

// A host callback as a module keeps it: the script state it runs in, by id (0: none, the host's own), the owner
// that goes first when given, and the function. Host::callBack calls it only while that state lives.
struct Callback {
    runtime::StateId state = 0;
    runtime::Value owner;
    runtime::FunctionRef function;

    // For the state calling in now.
    static Callback current(runtime::Value owner, runtime::FunctionRef function) {
        auto* state = runtime::ScriptState::current();
        return {state ? state->id() : 0, std::move(owner), std::move(function)};
    }
    bool of(const runtime::ScriptState& s) const { return state == s.id(); }
    // Lets go of the owner and the function, which may hold the module's own handles.
    void drop() {
        owner = {};
        function = nullptr;
    }
};

// A callback a module keeps for later, registered with the host: when its state ends the host lets go of its owner
// and function, for every module in one place, and calls on it are no-ops from then on. Copies share the callback.
// A module keeps these in its records instead of a state-end hook of its own; a record whose callback is no
// longer pending is gone.
class KeptCallback {
public:
    KeptCallback() = default;
    // Still to be called: not dropped, and its state (if any) has not ended.
    bool pending() const { return kept_ && !kept_->dropped; }
    runtime::StateId state() const { return kept_ ? kept_->callback.state : 0; }
    bool of(const runtime::ScriptState& s) const { return kept_ && kept_->callback.of(s); }
    const runtime::Value& owner() const { return kept_ ? kept_->callback.owner : runtime::nil(); }
    // A copy of its own, for a call after the record that keeps it lets go (a dropped one gives nothing).
    Callback copy() const { return pending() ? kept_->callback : Callback{}; }
    // Lets go of the owner and the function now (a cancelled request, a removed listener).
    void drop() {
        if (kept_) kept_->drop();
    }

private:
    friend class Host;
    struct Slot {
        Callback callback;
        bool dropped = false;
        int calling = 0;  // a drop during a call lets go once the call returns
        void drop() {
            dropped = true;
            if (!calling) callback.drop();
        }
    };
    std::shared_ptr<Slot> kept_;
};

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
    // The living state of that id, or null.
    runtime::ScriptState* stateOf(runtime::StateId id) const;

    // A frame task or state-end hook lasts as long as the registration it gave: a module keeps it as a member,
    // so nothing registered reaches a module that is gone. Safe to outlive the host.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& o) noexcept : list_(std::move(o.list_)), id_(o.id_) { o.id_ = 0; }
        Registration& operator=(Registration&& o) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { reset(); }
        void reset();

    private:
        friend class Host;
        struct List;
        Registration(std::weak_ptr<List> list, int id) : list_(std::move(list)), id_(id) {}
        std::weak_ptr<List> list_;
        int id_ = 0;
    };

    // Modules register here to forget what a state registered when it ends.
    using StateEndHook = std::function<void(runtime::ScriptState& state)>;
    [[nodiscard]] Registration onStateEnd(StateEndHook hook);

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
    // The same for a kept callback: nothing happens once its state has ended.
    runtime::Value callBack(const Callback& callback, std::initializer_list<runtime::Value> args);
    // Registers a callback to keep; a state's kept callbacks are dropped when it ends.
    KeptCallback keep(Callback callback);
    // For the state calling in now.
    KeptCallback keepCurrent(runtime::Value owner, runtime::FunctionRef function) {
        return keep(Callback::current(std::move(owner), std::move(function)));
    }
    runtime::Value callBack(const KeptCallback& callback, std::initializer_list<runtime::Value> args);
    // The same with one argument, for a caller that keeps `callback` (or a copy of it) alive until the call
    // returns, as a walk over a list that only shrinks once the walk ends does: the call holds no reference of its
    // own, and the argument is moved in, not copied.
    runtime::Value callBackHeld(const KeptCallback& callback, runtime::Value arg);

    // The frame's phases, in the order every frame runs them, after the clock advanced: timers, tweens and the
    // scene clock; the completions posted before the frame; network transfers and scene loads, which answer
    // there; the packages' updates; teardown tasks, then the teardown asked for meanwhile. Tasks of one phase
    // run in the order they were added.
    enum class FramePhase { Timers, Tweens, SceneClock, Completions, Transfers, SceneLoads, Updates, Teardown };
    static constexpr FramePhase kFrameOrder[] = {FramePhase::Timers,      FramePhase::Tweens,    FramePhase::SceneClock,
                                                 FramePhase::Completions, FramePhase::Transfers, FramePhase::SceneLoads,
                                                 FramePhase::Updates,     FramePhase::Teardown};
    using FrameTask = std::function<void(double dt)>;
    [[nodiscard]] Registration addFrameTask(FramePhase phase, FrameTask task);
    virtual void frame(double dt);
    // The app comes back from the background after `seconds`: the next frame reports them together with its own
    // time as its elapsed time, unclamped, so that what measures suspensions sees the whole of it. A time that is
    // not a positive finite number changes nothing.
    void resumeAfter(double seconds);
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
    struct Completion {
        runtime::StateId state;
        std::function<void()> run;
    };
    // `call(state)` with the slot marked as calling, while its state lives.
    template <class Call>
    runtime::Value callSlot(KeptCallback::Slot& slot, Call&& call);
    // A call into a living state (or none): the boundary's bookkeeping, then the calls deferred to its end.
    template <class F>
    bool callLive(runtime::ScriptState* state, F&& fn);
    template <class F>
    bool callInside(runtime::ScriptState* state, F&& fn);
    runtime::Value invoke(runtime::ScriptState* state, const runtime::FunctionRef& callback, runtime::Args args);
    void runPhase(FramePhase phase, double dt);
    void deliverCompletions();
    void endState(runtime::ScriptState& state);

    Journal journal_;
    std::map<std::string, std::shared_ptr<HostModule>, std::less<>> modules_;
    std::list<std::unique_ptr<runtime::ScriptState>> states_;
    int depthOf(const runtime::ScriptState* state) const;

    std::vector<std::pair<const runtime::ScriptState*, int>> callDepth_;
    std::map<const runtime::ScriptState*, std::vector<std::function<void()>>> afterCalls_;
    std::shared_ptr<Registration::List> registered_;
    // The kept callbacks by state, weakly; those gone are pruned as the lists grow.
    struct KeptList {
        std::vector<std::weak_ptr<KeptCallback::Slot>> callbacks;
        size_t pruneAt = 16;
    };
    std::unordered_map<runtime::StateId, KeptList> kept_;
    std::deque<Completion> completions_;
    std::vector<std::function<void()>> teardown_;
    Output output_;
    double time_ = 0;
    double suspended_ = 0;
    unsigned long frames_ = 0;
};

}  // namespace host
