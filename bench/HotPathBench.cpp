// The per-frame hot paths in the shapes of ../shared/bench-peers, so that their figures can be set side by side:
// 32 event ids of 21 characters taken round-robin, listeners as object + method, 64 contexts for the idle frame,
// 50 configured command names. Each benchmark reports its unit cost in ns as the counter `ns_per_call`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/modules/Events.h"
#include "host/test/TestHost.h"
#include "libs/mvc/base/Actor.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/command/Command.h"
#include "runtime/Class.h"
#include "util/registerUtil.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

constexpr int kIds = 32;

std::string eventId(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "BENCH_EVENT_NUMBER_%02d", i % kIds + 1);
    return buf;
}

// Time per unit in ns: a rate counter inverted, scaled so that the figure is in ns rather than s.
benchmark::Counter nsPer(double unitsPerIteration) {
    return benchmark::Counter(unitsPerIteration * 1e-9,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Sink : runtime::Object {
    long count = 0;
    void onEvent(const TableRef&) { ++count; }
};

struct BenchContext : orvo::Context {
    void init(const TableRef& params) override {
        feature = "bench";
        Context::init(params);
    }
};

// A script state with the utilities, current for the benchmark's lifetime, journal off as in the desktop runner.
struct BenchState {
    BenchState() : state(host.createState("bench")), guard(state) {
        host.journal().setEnabled(false);
        orvo::registerUtil(state);
        state.require("globals");
    }
    std::shared_ptr<BenchContext> context() {
        auto ctx = runtime::make<BenchContext>(Table::make());
        contexts.push_back(ctx);
        return ctx;
    }
    ~BenchState() {
        for (auto& c : contexts) c->destroy();
    }

    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
    std::vector<std::shared_ptr<BenchContext>> contexts;
};

// L sinks on each of the 32 ids.
std::vector<std::shared_ptr<Sink>> addSinks(orvo::EventManager& em, int listeners) {
    std::vector<std::shared_ptr<Sink>> sinks;
    for (int id = 0; id < kIds; ++id) {
        for (int l = 0; l < listeners; ++l) {
            auto sink = std::make_shared<Sink>();
            em.addListener(eventId(id), orvo::Listener::method<&Sink::onEvent>(sink));
            sinks.push_back(sink);
        }
    }
    return sinks;
}

void checkDelivered(benchmark::State& st, const std::vector<std::shared_ptr<Sink>>& sinks, long expected) {
    long delivered = 0;
    for (const auto& s : sinks) delivered += s->count;
    if (delivered != expected) st.SkipWithError("not every call was delivered");
}

// E pre-built events posted, then one processing pass; unit: one delivered listener call.
void BM_EventDelivery(benchmark::State& st) {
    const int events = static_cast<int>(st.range(0)), listeners = static_cast<int>(st.range(1));
    auto em = runtime::make<orvo::EventManager>();
    auto sinks = addSinks(*em, listeners);
    auto dispatcher = std::make_shared<Sink>();
    std::vector<TableRef> prebuilt;
    for (int e = 0; e < events; ++e) prebuilt.push_back(orvo::Event::make(eventId(e), Value(dispatcher)));
    for (auto _ : st) {
        for (const auto& event : prebuilt) em->postEvent(event);
        em->processEvents(0.016);
    }
    checkDelivered(st, sinks, static_cast<long>(st.iterations()) * events * listeners);
    st.counters["ns_per_call"] = nsPer(events * listeners);
}
BENCHMARK(BM_EventDelivery)->ArgNames({"E", "L"})->Args({100, 4})->Args({1000, 1});

// The same frame with each event made and posted by an actor, as commands and views post.
void BM_EventDeliveryMadePerPost(benchmark::State& st) {
    const int events = static_cast<int>(st.range(0)), listeners = static_cast<int>(st.range(1));
    BenchState bench;
    auto ctx = bench.context();
    auto sinks = addSinks(*ctx->eventManager, listeners);
    auto actor = runtime::make<orvo::Actor>(Table::record({{"context", Value(ctx)}}));
    std::vector<Value> ids;
    for (int e = 0; e < events; ++e) ids.emplace_back(eventId(e));
    for (auto _ : st) {
        for (const auto& id : ids) actor->postEvent(orvo::Event::make(id));
        ctx->eventManager->processEvents(0.016);
    }
    checkDelivered(st, sinks, static_cast<long>(st.iterations()) * events * listeners);
    st.counters["ns_per_call"] = nsPer(events * listeners);
}
BENCHMARK(BM_EventDeliveryMadePerPost)->ArgNames({"E", "L"})->Args({100, 4})->Args({1000, 1});

// A context frame with nothing to update and nothing queued, 64 contexts visited in turn (a real frame enters
// each anew); unit: one context frame.
void BM_IdleContextFrame(benchmark::State& st) {
    constexpr int kContexts = 64;
    BenchState bench;
    std::vector<std::shared_ptr<BenchContext>> contexts;
    for (int k = 0; k < kContexts; ++k) contexts.push_back(bench.context());
    for (auto _ : st)
        for (const auto& ctx : contexts) ctx->update(0.016, 0.016, 0);
    st.counters["ns_per_call"] = nsPer(kContexts);
}
BENCHMARK(BM_IdleContextFrame);

struct Ticker : runtime::Object, orvo::Updateable {
    double elapsed = 0;
    void update(double dt, std::optional<double>, std::optional<double>) override { elapsed += dt; }
};

// A context frame with N updateables, its idle pass included; unit: one update call.
void BM_UpdateableCall(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    BenchState bench;
    auto ctx = bench.context();
    std::vector<std::shared_ptr<Ticker>> tickers;
    for (int i = 0; i < count; ++i) {
        tickers.push_back(std::make_shared<Ticker>());
        ctx->addUpdateable(tickers.back());
    }
    for (auto _ : st) ctx->update(1, 1, 0);
    for (const auto& t : tickers)
        if (t->elapsed != static_cast<double>(st.iterations())) st.SkipWithError("an update was missed");
    st.counters["ns_per_call"] = nsPer(count);
}
BENCHMARK(BM_UpdateableCall)->ArgName("N")->Arg(100);

// Three levels deep, as a package's commands are: BenchCmd, Command, Actor.
struct BenchCmd : orvo::Command {
    void init(const TableRef& params) override {
        Command::init(params);
        value = runtime::field(params, "value");
    }
    Value value;
};

// One command made by configured name, with the configured params; unit: one getCommand.
void BM_GetCommand(benchmark::State& st) {
    constexpr int kNames = 50;
    BenchState bench;
    auto ctx = bench.context();
    auto cls = Value(runtime::Class::of<BenchCmd>("BenchCmd"));
    std::vector<Value> names;
    for (int i = 0; i < kNames; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "benchCommandNumber%02d", i + 1);
        names.emplace_back(buf);
        ctx->factory->commands[buf] = orvo::Component{cls, Table::record({{"value", i + 1}})};
    }
    Value context(ctx);
    size_t k = 0;
    runtime::ObjectRef last;
    for (auto _ : st) {
        last = ctx->factory->getCommand(names[k], context);
        k = (k + 1) % kNames;
    }
    auto made = std::dynamic_pointer_cast<BenchCmd>(last);
    if (!made || made->context() != ctx || made->value.isNil()) st.SkipWithError("the command was not made");
    st.counters["ns_per_call"] = nsPer(1);
}
BENCHMARK(BM_GetCommand);

// E host events through the bus into a context that listens to each id and has one listener on it, then the
// context's frame; unit: one host event.
void BM_HostBusFrame(benchmark::State& st) {
    const int events = static_cast<int>(st.range(0));
    BenchState bench;
    auto ctx = bench.context();
    auto sinks = addSinks(*ctx->eventManager, 1);
    for (int id = 0; id < kIds; ++id) ctx->listenToExternalEvent(eventId(id));
    auto bus = bench.host.module<host::Events>();
    std::vector<std::string> ids;
    for (int e = 0; e < events; ++e) ids.push_back(eventId(e));
    auto payload = Table::record({{"value", 1}});
    for (auto _ : st) {
        for (const auto& id : ids) bus->dispatch(id, Value(payload));
        ctx->update(0.016, 0.016, 0);
    }
    checkDelivered(st, sinks, static_cast<long>(st.iterations()) * events);
    ctx->removeExternalEventListeners();
    st.counters["ns_per_call"] = nsPer(events);
}
BENCHMARK(BM_HostBusFrame)->ArgName("E")->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
