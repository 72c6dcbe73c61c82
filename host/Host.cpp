/*
 * Owns the script states and the modules they bind to, and drives them frame by frame. frame walks
 * the phases in kFrameOrder, delivers posted completions, runs registered tasks and carries out
 * teardown last. Callbacks go through callLive and callInside, which count the nesting depth per
 * state, make the state current and turn exceptions into printed error lines; destroyState and
 * afterCalls use that depth to put work off until a state is idle. Callbacks and completions hold
 * a state's id, so they fall silent once endState has run.
 */
#include "host/Host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "host/core/FrameTimer.h"
#include "host/core/FrameTweener.h"
#include "host/core/LogicServiceUtils.h"
#include "host/modules/Events.h"

namespace host {

struct Host::Registration::List {
    struct Task {
        int id;
        FramePhase phase;
        FrameTask run;
    };
    struct Hook {
        int id;
        StateEndHook run;
    };
    // Shared, so that a pass over a snapshot can tell whether an entry is still registered.
    std::vector<std::shared_ptr<Task>> tasks;
    std::vector<std::shared_ptr<Hook>> hooks;
    // Tasks and hooks draw from one counter, so an id names a single entry across both lists and
    // reset need not know which kind it removes. Ids start at 1; 0 means no entry.
    int nextId = 1;

    template <class Entries>
    static bool has(const Entries& entries, const typename Entries::value_type& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
};

// Lets go of the entry held so far before taking over the other's, which is left with id 0 and so
// removes nothing.
Host::Registration& Host::Registration::operator=(Registration&& o) noexcept {
    if (this != &o) {
        reset();
        list_ = std::move(o.list_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

// Does nothing when the host's list is gone or on a second call. A task or hook may reset its own
// registration while it runs, because the pass's snapshot still holds the entry.
void Host::Registration::reset() {
    if (auto list = list_.lock()) {
        std::erase_if(list->tasks, [&](const auto& t) { return t->id == id_; });
        std::erase_if(list->hooks, [&](const auto& h) { return h->id == id_; });
    }
    list_.reset();
    id_ = 0;
}

Host::Host() : registered_(std::make_shared<Registration::List>()) {
    addModule(std::make_shared<Events>(*this, journal_));
}

// endState takes the state out of the list, which is what ends this loop.
Host::~Host() {
    // States end before the modules they were bound to.
    while (!states_.empty()) endState(*states_.front());
}

// A module with the same name is replaced. The name is copied first because the module is moved
// from.
void Host::addModule(std::shared_ptr<HostModule> module) {
    std::string name(module->moduleName());
    modules_[name] = std::move(module);
}

void Host::removeModule(std::string_view name) {
    if (auto it = modules_.find(name); it != modules_.end()) modules_.erase(it);
}

std::shared_ptr<HostModule> Host::module(std::string_view name) const {
    auto it = modules_.find(name);
    return it == modules_.end() ? nullptr : it->second;
}

// The host owns the state, and the reference holds until endState. The sink and the binder capture
// this host.
runtime::ScriptState& Host::createState(std::string name) {
    auto state = std::make_unique<runtime::ScriptState>(std::move(name));
    state->setPrintSink([this](std::string_view entry) { write(entry); });
    state->setModuleBinder([this](std::string_view moduleName) -> runtime::ObjectRef {
        // Recorded before the lookup, so a request for a module that does not exist shows in the
        // journal too.
        journal_.record("Host", "bindModule", {runtime::Value(moduleName)});
        return module(moduleName);
    });
    // The host's own script module, found by name in every package.
    state->preload("logicServiceUtils", logicServiceUtils::loadLogicServiceUtils);
    states_.push_back(std::move(state));
    return *states_.back();
}

// Compares the address without following it, so it can be asked about a state that has ended. A
// later state may get the same address, so work kept over time goes by id and stateOf.
bool Host::alive(const runtime::ScriptState* state) const {
    return std::any_of(states_.begin(), states_.end(), [&](const auto& s) { return s.get() == state; });
}

runtime::ScriptState* Host::stateOf(runtime::StateId id) const {
    auto it = std::find_if(states_.begin(), states_.end(), [&](const auto& s) { return s->id() == id; });
    return it == states_.end() ? nullptr : it->get();
}

// Ends the state at once when none of its calls is running, otherwise at the end of the frame.
// Asking twice is harmless: the second teardown finds no state with that id.
void Host::destroyState(runtime::ScriptState& state) {
    if (!alive(&state)) return;
    if (depthOf(&state) > 0) {
        // Never free a state under its own callbacks: by id, at the end of the frame.
        requestTeardown([this, id = state.id()] {
            if (auto* target = stateOf(id)) endState(*target);
        });
        return;
    }
    endState(state);
}

Host::Registration Host::onStateEnd(StateEndHook hook) {
    int id = registered_->nextId++;
    registered_->hooks.push_back(
        std::make_shared<Registration::List::Hook>(Registration::List::Hook{id, std::move(hook)}));
    return Registration(registered_, id);
}

// Drops the state's callbacks first, then runs the hooks while the state still exists, then clears
// what the host keeps for it and frees it.
void Host::endState(runtime::ScriptState& state) {
    // Every module's pending callbacks of the state, in one place.
    if (auto it = kept_.find(state.id()); it != kept_.end()) {
        // Taken out of kept_ first, so that whatever a drop sets off cannot change the list being
        // walked.
        auto list = std::move(it->second.callbacks);
        kept_.erase(it);
        for (const auto& weak : list) {
            if (auto slot = weak.lock()) slot->drop();
        }
    }
    // A hook may add or remove hooks, so a copy is walked; one removed by an earlier hook is
    // skipped.
    auto hooks = registered_->hooks;
    for (const auto& hook : hooks)
        if (Registration::List::has(registered_->hooks, hook)) hook->run(state);
    std::erase_if(completions_, [&](const Completion& c) { return c.state == state.id(); });
    std::erase_if(callDepth_, [&](const auto& d) { return d.first == &state; });
    afterCalls_.erase(&state);
    // Frees the state, so the reference is dead from here on and this step must stay last.
    states_.remove_if([&](const auto& s) { return s.get() == &state; });
}

// False means either that the state is gone or that fn threw. A null state stands for the host's
// own calls.
bool Host::call(runtime::ScriptState* state, const std::function<void()>& fn) {
    if (state && !alive(state)) return false;
    return callLive(state, fn);
}

// Runs fn and then, once the state's outermost call has returned, the actions queued by
// afterCalls. A nested call returns with the depth still at 1 and leaves them waiting. They run
// after a failed call too.
template <class F>
bool Host::callLive(runtime::ScriptState* state, F&& fn) {
    bool ok = callInside(state, fn);
    if (state && !afterCalls_.empty() && depthOf(state) == 0) {
        auto pending = afterCalls_.find(state);
        if (pending != afterCalls_.end()) {
            // Moved out and erased before running: an action may call into the state again, and
            // that call must not find the same actions a second time.
            auto actions = std::move(pending->second);
            afterCalls_.erase(pending);
            for (auto& action : actions) action();
        }
    }
    return ok;
}

// Runs the action now if the state is idle, queues it if a call is running, and discards it if the
// state has ended.
void Host::afterCalls(runtime::ScriptState& state, std::function<void()> action) {
    if (!alive(&state)) return;
    if (!inCall(&state)) {
        action();
        return;
    }
    afterCalls_[&state].push_back(std::move(action));
}

template <class F>
bool Host::callInside(runtime::ScriptState* state, F&& fn) {
    // Calls nest, so the state's entry is nearly always the last one; a flat list makes no node per call.
    struct Depth {
        std::vector<std::pair<const runtime::ScriptState*, int>>& depths;
        const runtime::ScriptState* state;
        Depth(std::vector<std::pair<const runtime::ScriptState*, int>>& d, const runtime::ScriptState* s)
            : depths(d), state(s) {
            if (!state) return;
            auto it = std::find_if(depths.rbegin(), depths.rend(), [&](const auto& e) { return e.first == state; });
            if (it == depths.rend()) {
                depths.emplace_back(state, 1);
            } else {
                ++it->second;
            }
        }
        ~Depth() {
            if (!state) return;
            // Searched again because the entry may have moved or, if the state was ended during
            // the call, be gone.
            auto it = std::find_if(depths.rbegin(), depths.rend(), [&](const auto& e) { return e.first == state; });
            // A reverse iterator's base() is one place past its element, so std::next(it).base()
            // points at the element itself.
            if (it != depths.rend() && --it->second <= 0) depths.erase(std::next(it).base());
        }
    } depth(callDepth_, state);
    // The host's own callbacks (no state) must not run as whichever package happens to be calling.
    runtime::CurrentState current(state);
    // As runtime::protectedCall, without wrapping every callback in a std::function.
    std::string line;
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        line = "[ERROR] " + std::string(e.what());
    }
    // Still inside the depth guard, so a destroyState set off by the printing would be put off as
    // well.
    if (state) {
        state->print(line);
    } else {
        write(line);
    }
    return false;
}

namespace {

// A call's arguments: the owner first when there is one, the common few on the stack.
class CallArgs {
public:
    // count leaves the owner out. An owner with three arguments fills the four inline places; an
    // owner with four makes five values and spills to the vector. Without an owner nothing is
    // reserved, so no more than kInline values may be added.
    CallArgs(const runtime::Value& owner, size_t count) {
        if (owner.isNil()) return;
        if (count + 1 > kInline) spilled_.reserve(count + 1);
        add(owner);
    }
    // Copying would duplicate the raw bytes of the inline values, which would then be destroyed
    // twice.
    CallArgs(const CallArgs&) = delete;
    CallArgs& operator=(const CallArgs&) = delete;
    ~CallArgs() {
        // Covers the inline values; made_ stays 0 when the vector is in use, and the vector cleans
        // up after itself.
        for (size_t i = 0; i < made_; ++i) data()[i].~Value();
    }
    template <class V>
    void add(V&& v) {
        // The reserved capacity is the sign of spilling, since the vector is still empty when the
        // owner is added.
        if (spilled_.capacity() > 0) {
            spilled_.emplace_back(std::forward<V>(v));
        } else {
            new (bytes_ + made_++ * sizeof(runtime::Value)) runtime::Value(std::forward<V>(v));
        }
    }
    runtime::Args args() const {
        return spilled_.capacity() > 0 ? runtime::Args(spilled_) : runtime::Args(data(), made_);
    }

private:
    static constexpr size_t kInline = 4;
    const runtime::Value* data() const { return std::launder(reinterpret_cast<const runtime::Value*>(bytes_)); }
    runtime::Value* data() { return std::launder(reinterpret_cast<runtime::Value*>(bytes_)); }
    alignas(runtime::Value) unsigned char bytes_[kInline * sizeof(runtime::Value)];
    size_t made_ = 0;
    runtime::Values spilled_;
};

}  // namespace

// Puts a non-nil owner in front: owner o with arguments 1 and 2 calls the function with o, 1, 2. A
// missing function or an ended state gives an empty value.
runtime::Value Host::callBack(runtime::ScriptState* state, const runtime::Value& owner,
                              const runtime::FunctionRef& callback, std::initializer_list<runtime::Value> args) {
    if (!callback || (state && !alive(state))) return {};
    if (owner.isNil()) return invoke(state, callback, runtime::Args(args.begin(), args.size()));
    CallArgs full(owner, args.size());
    for (const auto& a : args) full.add(a);
    return invoke(state, callback, full.args());
}

// Leaves the checks of callback and state to its callers. The result stays empty if the call
// throws.
runtime::Value Host::invoke(runtime::ScriptState* state, const runtime::FunctionRef& callback, runtime::Args args) {
    runtime::Value result;
    callLive(state, [&] { result = callback->call(args); });
    return result;
}

// A nonzero id with no state behind it means the state has ended, and nothing is called.
runtime::Value Host::callBack(const Callback& callback, std::initializer_list<runtime::Value> args) {
    runtime::ScriptState* state = callback.state ? stateOf(callback.state) : nullptr;
    if (callback.state && !state) return {};
    return callBack(state, callback.owner, callback.function, args);
}

KeptCallback Host::keep(Callback callback) {
    KeptCallback out;
    out.kept_ = std::make_shared<KeptCallback::Slot>(KeptCallback::Slot{std::move(callback)});
    runtime::StateId state = out.state();
    // The host's own callbacks (no state) are never dropped; those of a state that is gone already are.
    if (!state) return out;
    if (!stateOf(state)) {
        out.drop();
        return out;
    }
    auto& list = kept_[state];
    // Expired entries are cleared only when the list reaches its mark, which is then set to twice
    // the survivors, at least 16: 3 left give 16, 10 left give 20. This keeps the cost per keep
    // low.
    if (list.callbacks.size() >= list.pruneAt) {
        std::erase_if(list.callbacks, [](const auto& w) { return w.expired(); });
        list.pruneAt = std::max<size_t>(16, 2 * list.callbacks.size());
    }
    list.callbacks.push_back(out.kept_);
    return out;
}

runtime::Value Host::callBack(const KeptCallback& callback, std::initializer_list<runtime::Value> args) {
    if (!callback.pending()) return {};
    // Held while it runs: the call may let go of the record that keeps the callback.
    std::shared_ptr<KeptCallback::Slot> slot = callback.kept_;
    const Callback& kept = slot->callback;
    return callSlot(*slot,
                    [&](runtime::ScriptState* state) { return callBack(state, kept.owner, kept.function, args); });
}

// Unlike callBack, this takes no share in the slot, so the caller must see to it that something
// else keeps the slot alive until the call returns.
runtime::Value Host::callBackHeld(const KeptCallback& callback, runtime::Value arg) {
    if (!callback.pending()) return {};
    // `callback` itself may move during the call (its record's list may grow); the slot does not.
    KeptCallback::Slot& slot = *callback.kept_;
    const Callback& kept = slot.callback;
    if (!kept.function) return {};
    CallArgs full(kept.owner, 1);
    full.add(std::move(arg));
    return callSlot(slot, [&](runtime::ScriptState* state) { return invoke(state, kept.function, full.args()); });
}

template <class Call>
runtime::Value Host::callSlot(KeptCallback::Slot& slot, Call&& call) {
    runtime::StateId id = slot.callback.state;
    runtime::ScriptState* state = id ? stateOf(id) : nullptr;
    if (id && !state) return {};
    // A drop during the call lets go of the owner and function once it returns.
    ++slot.calling;
    runtime::Value result = call(state);
    // Calls can nest on one slot: an inner one brings the count from 2 to 1 and leaves the drop to
    // the outer one, which still uses the owner and function.
    if (--slot.calling == 0 && slot.dropped) slot.callback.drop();
    return result;
}

int Host::depthOf(const runtime::ScriptState* state) const {
    for (const auto& [s, depth] : callDepth_)
        if (s == state) return depth;
    return 0;
}

// The task stays until the returned registration is reset.
Host::Registration Host::addFrameTask(FramePhase phase, FrameTask task) {
    int id = registered_->nextId++;
    registered_->tasks.push_back(
        std::make_shared<Registration::List::Task>(Registration::List::Task{id, phase, std::move(task)}));
    return Registration(registered_, id);
}

void Host::runPhase(FramePhase phase, double dt) {
    // Tasks added during the pass are not in the copy and wait for the next run of their phase.
    auto snapshot = registered_->tasks;
    for (const auto& task : snapshot) {
        if (task->phase != phase) continue;
        // A task removed by an earlier one in this pass is not run.
        if (!Registration::List::has(registered_->tasks, task)) continue;
        task->run(dt);
    }
}

void Host::post(runtime::ScriptState* state, std::function<void()> completion) {
    // Stored by id, with 0 for the host's own, so a completion can outlast its state and be
    // skipped later.
    completions_.push_back({state ? state->id() : 0, std::move(completion)});
}

void Host::deliverCompletions() {
    size_t pending = completions_.size();
    // The count is fixed at the start, so completions that post further ones cannot keep the loop
    // going. The check for empty is needed because a completion may end a state, which erases
    // entries.
    for (size_t i = 0; i < pending && !completions_.empty(); ++i) {
        Completion c = std::move(completions_.front());
        completions_.pop_front();
        runtime::ScriptState* state = c.state ? stateOf(c.state) : nullptr;
        if (c.state && !state) continue;
        call(state, c.run);
    }
}

void Host::requestTeardown(std::function<void()> action) { teardown_.push_back(std::move(action)); }

void Host::resumeAfter(double seconds) {
    // Zero, negative, NaN and infinite values are ignored. The rest adds up until the next frame:
    // 5 seconds followed by frame(0.016) gives a step of 5.016.
    if (seconds > 0 && std::isfinite(seconds)) suspended_ += seconds;
}

void Host::frame(double dt) {
    dt += suspended_;
    suspended_ = 0;
    // The clock does not run backwards; the phases still run when the step is zero or negative.
    if (dt > 0) time_ += dt;
    ++frames_;
    for (FramePhase phase : kFrameOrder) {
        // Delivered ahead of the tasks registered for the same phase.
        if (phase == FramePhase::Completions) deliverCompletions();
        runPhase(phase, dt);
    }

    // Teardown asked for during teardown is carried out too, but never endlessly.
    for (int round = 0; round < 8 && !teardown_.empty(); ++round) {
        // Moved out so that requests made by these actions collect in a new list for the next
        // round. What is left after eight rounds waits for the next frame.
        auto actions = std::move(teardown_);
        teardown_.clear();
        for (auto& action : actions) action();
    }
}

// An output function gets the entry as it is; on standard output a line end is added and the
// stream is flushed at once.
void Host::write(std::string_view entry) const {
    if (output_) {
        output_(entry);
        return;
    }
    std::fwrite(entry.data(), 1, entry.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace host
