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
    std::string name = module->moduleName();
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
    if (callDepth_[&state] > 0) {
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
    callDepth_.erase(&state);
    states_.remove_if([&](const auto& s) { return s.get() == &state; });
}

bool Host::call(runtime::ScriptState* state, const std::function<void()>& fn) {
    if (state && !alive(state)) return false;
    struct Depth {
        std::map<const runtime::ScriptState*, int>& depths;
        const runtime::ScriptState* state;
        Depth(std::map<const runtime::ScriptState*, int>& d, const runtime::ScriptState* s) : depths(d), state(s) {
            if (state) ++depths[state];
        }
        ~Depth() {
            if (!state) return;
            auto it = depths.find(state);
            if (it != depths.end() && --it->second <= 0) depths.erase(it);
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
    runtime::Values full;
    full.reserve(args.size() + 1);
    if (!owner.isNil()) full.push_back(owner);
    full.insert(full.end(), args.begin(), args.end());
    runtime::Value result;
    call(state, [&] { result = callback->call(full); });
    return result;
}

int Host::addFrameTask(FramePhase phase, FrameTask task) {
    int id = nextTaskId_++;
    tasks_.push_back(std::make_shared<Task>(Task{id, phase, std::move(task)}));
    return id;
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
