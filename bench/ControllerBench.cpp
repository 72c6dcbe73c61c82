/*
 * Measures what one pushed event costs when 1 or 8 configured commands are mapped to its id.
 * BenchState sets up the host, the script state and a context, and mapCommands then fills that
 * context's controller and factory. The timed loop pushes the same event object each time, so
 * making the event is not measured.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "host/test/TestHost.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/Command.h"
#include "runtime/Class.h"
#include "util/registerUtil.h"

using runtime::Table;
using runtime::Value;

namespace {

// Reads its params the way real commands do, and ends without announcing.
struct IdleCommand : orvo::Command {
    std::string_view className() const override { return "IdleCommand"; }
    void init(const runtime::TableRef& params) override {
        Command::init(params);
        tag = params ? params->get("tag") : Value();
    }
    // Using the tag here keeps the compiler from dropping it as unused work.
    void execute(const runtime::TableRef&) override { benchmark::DoNotOptimize(tag); }
    Value tag;
};

struct BenchContext : orvo::Context {
    std::string_view className() const override { return "BenchContext"; }
    void init(const runtime::TableRef& params) override {
        feature = "bench";
        Context::init(params);
    }
};

struct BenchState {
    BenchState() : state(host.createState("bench")), guard(state) {
        orvo::registerUtil(state);
        state.require("globals");
        // The entries made in mapCommands name their class "IdleCommand", and this loader supplies
        // it without a script file.
        state.preload("IdleCommand", [](runtime::ScriptState&, const std::string&) {
            return Value(runtime::Class::of<IdleCommand>("IdleCommand"));
        });
        context = runtime::make<BenchContext>(Table::make());
    }
    // The body runs before the members are destroyed, so the context ends while the state is still
    // alive and current.
    ~BenchState() { context->destroy(); }

    // `count` configured commands, all mapped to "E".
    void mapCommands(int count) {
        auto entries = Table::make();
        for (int i = 0; i < count; ++i) {
            std::string name = "cmd" + std::to_string(i);
            entries->append(Value(Table::record(
                {{"name", name}, {"class", "IdleCommand"}, {"params", Value(Table::record({{"tag", name}}))}})));
            // The mapping and the factory entry have to share one name: a count of 8 gives cmd0 to
            // cmd7 in both.
            context->controller->mapCommand("E", name);
        }
        context->factory->addDynamicCommandsFromTable(Value(entries));
    }

    // The order of these members matters: state is a reference obtained from host, and guard is
    // built on state.
    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
    std::shared_ptr<BenchContext> context;
};

// One pushed event of a mapped id: the controller's walk, a factory request and execute per mapping.
void BM_ControllerMappedEvent(benchmark::State& st) {
    BenchState b;
    b.mapCommands(static_cast<int>(st.range(0)));
    auto event = orvo::Event::make("E");
    for (auto _ : st) b.context->eventManager->pushEvent(event);
    // Items are commands, not events: with 8 mappings, one push counts as 8.
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_ControllerMappedEvent)->Arg(1)->Arg(8);

}  // namespace
