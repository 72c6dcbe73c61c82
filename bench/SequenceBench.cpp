/*
 * Compares two sequence commands over the same ten steps, one that finishes inside execute and one
 * that is carried on by events over frames. SequenceState prepares a script state, a context and
 * the step commands once; each iteration then makes a new sequence from them, executes it and
 * empties the context's event queue before the next one starts.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "host/test/TestHost.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/command/ImmSequenceCmd.h"
#include "libs/mvc/control/command/SequenceCmd.h"
#include "runtime/Class.h"
#include "util/registerUtil.h"

using runtime::Table;
using runtime::Value;

namespace {

// Reads its params the way real commands do and completes inside execute.
struct NowCommand : orvo::Command {
    std::string_view className() const override { return "NowCommand"; }
    void init(const runtime::TableRef& params) override {
        Command::init(params);
        tag = params ? params->get("tag") : Value();
    }
    void execute(const runtime::TableRef&) override {
        benchmark::DoNotOptimize(tag);
        complete();
    }
    Value tag;
};

struct BenchContext : orvo::Context {
    std::string_view className() const override { return "BenchContext"; }
    void init(const runtime::TableRef& params) override {
        // Set before Context::init, so the base class runs with the feature in place.
        feature = "bench";
        Context::init(params);
    }
};

constexpr int kSteps = 10;

struct SequenceState {
    SequenceState() : state(host.createState("bench")), guard(state) {
        host.setOutput([](std::string_view) {});
        orvo::registerUtil(state);
        state.require("globals");
        // The entries below name their class as a string, so the class is made available to the
        // state under that same name.
        state.preload("NowCommand", [](runtime::ScriptState&, const std::string&) {
            return Value(runtime::Class::of<NowCommand>("NowCommand"));
        });
        context = runtime::make<BenchContext>(Table::make());
        auto entries = Table::make();
        steps = Table::make();
        for (int i = 0; i < kSteps; ++i) {
            std::string name = "step" + std::to_string(i);
            entries->append(Value(Table::record(
                {{"name", name}, {"class", "NowCommand"}, {"params", Value(Table::record({{"tag", name}}))}})));
            // A step holds just a name, which matches the entry of that name given to the factory:
            // step0 to step9.
            steps->append(Value(Table::record({{"name", name}})));
        }
        context->factory->addDynamicCommandsFromTable(Value(entries));
    }
    // Runs before the members go, so the context is destroyed while its script state still exists
    // and is current.
    ~SequenceState() { context->destroy(); }

    template <class T>
    std::shared_ptr<T> make() {
        return runtime::make<T>(Table::record({{"context", Value(context)}, {"commands", Value(steps)}}));
    }

    // The order matters: members are built from the top, and state comes from host, guard from
    // state. They go in reverse, so context and steps are released before the guard and the host.
    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
    std::shared_ptr<BenchContext> context;
    runtime::TableRef steps;
};

// Ten steps that end at once: the whole sequence runs inside execute.
void BM_SameFrameSequence(benchmark::State& st) {
    SequenceState s;
    auto event = orvo::Event::make("START");
    for (auto _ : st) {
        auto sequence = s.make<orvo::ImmSequenceCmd>();
        sequence->execute(event);
        // Without this pass the queue would grow from one iteration to the next.
        s.context->eventManager->processEvents();  // its own completion event
    }
    st.SetItemsProcessed(st.iterations() * kSteps);
}
BENCHMARK(BM_SameFrameSequence);

// The same ten steps event-driven: one frame per step.
void BM_EventDrivenSequenceOverFrames(benchmark::State& st) {
    SequenceState s;
    auto event = orvo::Event::make("START");
    for (auto _ : st) {
        auto sequence = s.make<orvo::SequenceCmd>();
        sequence->execute(event);
        while (s.context->eventManager->queuedEvents() > 0) s.context->update(0.016, 0.016, 0);
        // The loop above ends when the queue is empty. A sequence still running then has stalled,
        // and its time would cover only part of the ten steps.
        if (sequence->running()) st.SkipWithError("the sequence did not complete");
    }
    st.SetItemsProcessed(st.iterations() * kSteps);
}
BENCHMARK(BM_EventDrivenSequenceOverFrames);

}  // namespace
