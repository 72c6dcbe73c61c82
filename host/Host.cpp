#include "host/Host.h"

#include <algorithm>
#include <cstdio>

#include "host/core/FrameTimer.h"
#include "host/core/FrameTweener.h"
#include "host/modules/Events.h"

namespace host {

Host::Host() { addModule(std::make_shared<Events>(*this, journal_)); }

Host::~Host() {
    // States end before the modules they were bound to.
    while (!states_.empty()) endState(*states_.front());
}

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

runtime::ScriptState& Host::createState(std::string name) {
    auto state = std::make_unique<runtime::ScriptState>(std::move(name));
    state->setPrintSink([this](std::string_view entry) { write(entry); });
    state->setModuleBinder([this](std::string_view moduleName) -> runtime::ObjectRef {
        journal_.record("Host", "bindModule", {runtime::Value(moduleName)});
        return module(moduleName);
    });
    states_.push_back(std::move(state));
    return *states_.back();
}

bool Host::alive(const runtime::ScriptState* state) const {
    return std::any_of(states_.begin(), states_.end(), [&](const auto& s) { return s.get() == state; });
}

void Host::destroyState(runtime::ScriptState& state) {
    if (!alive(&state)) return;
    if (depthOf(&state) > 0) {
        // Never free a state under its own callbacks: by pointer check at the end of the frame.
        runtime::ScriptState* target = &state;
        requestTeardown([this, target] {
            if (alive(target)) endState(*target);
        });
        return;
    }
    endState(state);
}

void Host::endState(runtime::ScriptState& state) {
    for (auto& hook : std::vector<StateEndHook>(stateEndHooks_)) hook(state);
    std::erase_if(completions_, [&](const Completion& c) { return c.state == &state; });
    std::erase_if(callDepth_, [&](const auto& d) { return d.first == &state; });
    afterCalls_.erase(&state);
    states_.remove_if([&](const auto& s) { return s.get() == &state; });
}

bool Host::call(runtime::ScriptState* state, const std::function<void()>& fn) {
    if (state && !alive(state)) return false;
    bool ok = callInside(state, fn);
    if (state && !afterCalls_.empty() && depthOf(state) == 0) {
        auto pending = afterCalls_.find(state);
        if (pending != afterCalls_.end()) {
            auto actions = std::move(pending->second);
            afterCalls_.erase(pending);
            for (auto& action : actions) action();
        }
    }
    return ok;
}

void Host::afterCalls(runtime::ScriptState& state, std::function<void()> action) {
    if (!alive(&state)) return;
    if (!inCall(&state)) {
        action();
        return;
    }
    afterCalls_[&state].push_back(std::move(action));
}

bool Host::callInside(runtime::ScriptState* state, const std::function<void()>& fn) {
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
            auto it = std::find_if(depths.rbegin(), depths.rend(), [&](const auto& e) { return e.first == state; });
            if (it != depths.rend() && --it->second <= 0) depths.erase(std::next(it).base());
        }
    } depth(callDepth_, state);
    // The host's own callbacks (no state) must not run as whichever package happens to be calling.
    runtime::CurrentState current(state);
    auto error = runtime::protectedCall(fn);
    if (!error) return true;
    std::string line = "[ERROR] " + *error;
    if (state) {
        state->print(line);
    } else {
        write(line);
    }
    return false;
}

runtime::Value Host::callBack(runtime::ScriptState* state, const runtime::Value& owner,
                              const runtime::FunctionRef& callback, std::initializer_list<runtime::Value> args) {
    if (!callback) return {};
    // The common few arguments on the stack; the call's state in one place, so the function wrapper holds a
    // single reference and needs no allocation.
    constexpr size_t kInline = 4;
    runtime::Value inlineArgs[kInline];
    runtime::Values spilled;
    size_t count = args.size() + (owner.isNil() ? 0 : 1);
    runtime::Value* full = inlineArgs;
    if (count > kInline) {
        spilled.resize(count);
        full = spilled.data();
    }
    size_t i = 0;
    if (!owner.isNil()) full[i++] = owner;
    for (const auto& a : args) full[i++] = a;
    struct Pending {
        const runtime::FunctionRef& callback;
        runtime::Args args;
        runtime::Value result;
    } pending{callback, runtime::Args(full, count), {}};
    call(state, [&pending] { pending.result = pending.callback->call(pending.args); });
    return std::move(pending.result);
}

int Host::addFrameTask(FramePhase phase, FrameTask task) {
    int id = nextTaskId_++;
    tasks_.push_back(std::make_shared<Task>(Task{id, phase, std::move(task)}));
    return id;
}

int Host::depthOf(const runtime::ScriptState* state) const {
    for (const auto& [s, depth] : callDepth_)
        if (s == state) return depth;
    return 0;
}

void Host::removeFrameTask(int id) {
    std::erase_if(tasks_, [&](const auto& t) { return t->id == id; });
}

void Host::runPhase(FramePhase phase, double dt) {
    auto snapshot = tasks_;
    for (const auto& task : snapshot) {
        if (task->phase != phase) continue;
        // A task removed by an earlier one in this pass is not run.
        if (std::find(tasks_.begin(), tasks_.end(), task) == tasks_.end()) continue;
        task->run(dt);
    }
}

void Host::post(runtime::ScriptState* state, std::function<void()> completion) {
    completions_.push_back({state, std::move(completion)});
}

void Host::requestTeardown(std::function<void()> action) { teardown_.push_back(std::move(action)); }

void Host::frame(double dt) {
    if (dt > 0) time_ += dt;
    ++frames_;
    runPhase(FramePhase::Timers, dt);

    size_t pending = completions_.size();
    for (size_t i = 0; i < pending && !completions_.empty(); ++i) {
        Completion c = std::move(completions_.front());
        completions_.pop_front();
        if (c.state && !alive(c.state)) continue;
        call(c.state, c.run);
    }
    runPhase(FramePhase::Completions, dt);
    runPhase(FramePhase::Updates, dt);
    runPhase(FramePhase::Teardown, dt);

    // Teardown asked for during teardown is carried out too, but never endlessly.
    for (int round = 0; round < 8 && !teardown_.empty(); ++round) {
        auto actions = std::move(teardown_);
        teardown_.clear();
        for (auto& action : actions) action();
    }
}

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
