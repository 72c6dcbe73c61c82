// The library's module body: its globals, the host modules it binds for itself and for scenarios, the cheat table.
#include "features/IntegrationTests/integrationTestsUtils.h"

#include "host/modules/GameScene.h"
#include "runtime/Bind.h"
#include "util/hostModule.h"

namespace orvo::integrationTests {

using runtime::argAt;
using runtime::Args;
using runtime::Table;

namespace {

// Calls through the globals come from no C++ caller the library can name: they show the library's own position.
Position here(CallerLocation at = CallerLocation::current()) { return positionOf(at); }

}  // namespace

// Binds the host modules, fills the globals and then loads the cheat table. Scenarios reach the
// functions through the globals, as the module's own value is just true. Most entries are thin
// wrappers that unpack script arguments and call the C++ function of the same name; those that log
// or fail directly use here() for their position.
Value loadIntegrationTestsUtils(runtime::ScriptState& state, const std::string& name) {
    // The first statement: the library's own file name, by which hosts that name a module by its first line find it.
    state.print("integrationTestsUtils" + std::string(kModuleExtension));
    // Binding comes first, because the alias below can only be made from a module that is already
    // bound.
    for (const char* module : {"ScriptUtils", "Users", "IntegrationTests", "PortalManager", "Http",
                               "UserActivityLogger", "SlotsGame", "GameFrame", "GamesMenu", "Events", "Popup"})
        state.bindModule(module);
    // Gives ScriptUtils the second name "Utils". If the host doesn't offer the module, the global
    // is left unset and loading goes on.
    if (auto utils = state.boundModule("ScriptUtils")) state.setGlobal("Utils", Value(utils));

    const TableRef& g = state.globals();
    // Makes one logging global per level. The closure keeps the level as a bare pointer, so
    // callers must pass string literals, which outlive it; the reference to the globals is used
    // only while loading.
    auto level = [&g](const char* fn, const char* lvl) {
        g->set(fn, Value(runtime::Function::closure(
                       [lvl](Args a) -> Value {
                           // The position is that of this source, whose path contains the
                           // library's name, so lines logged by scripts show
                           // "integrationTestsUtils.lua" and not the script's own file.
                           logAt(lvl, here(), a);
                           return {};
                       },
                       fn)));
    };
    level("LOG_INFO", "INFO");
    level("LOG_WARN", "WARN");
    level("LOG_DEBUG", "DEBUG");
    // No return value is needed, as errorAt always throws.
    g->set("LOG_ERROR", Value(runtime::Function::closure([](Args a) -> Value { errorAt(here(), a); }, "LOG_ERROR")));
    g->set("ASSERT", Value(runtime::Function::closure(
                         [](Args a) -> Value {
                             // The first argument is the condition and the rest the message. The
                             // empty check is needed because subspan(1) is not allowed on an empty
                             // span.
                             assertAt(argAt(a, 0), here(), a.empty() ? a : a.subspan(1));
                             return {};
                         },
                         "ASSERT")));
    g->set("LOGWRAP", Value(runtime::Function::closure(
                          [](Args a) -> Value {
                              // The first argument is the level, and the message starts at the
                              // second. A script can't supply a position: the file and line come
                              // from here().
                              LOGWRAP(runtime::toText(argAt(a, 0)), here(), a.empty() ? a : a.subspan(1));
                              return {};
                          },
                          "LOGWRAP")));
    runtime::define(g, "createErrorMsgAux", [](Args a) { return createErrorMsgAux(here(), a); });
    runtime::define(g, "getFileNameFromPath", [](std::string s) { return getFileNameFromPath(s); });
    runtime::define(g, "addExtentionToFileName", [](std::string s) { return addExtentionToFileName(s); });
    runtime::define(g, "PROTECTED_RETRIEVE",
                    [](Value r, std::string f, Value e) { return PROTECTED_RETRIEVE(r, f, e); });
    runtime::define(g, "waitForEventWrapper", [](std::string n, Value o) { return waitForEventWrapper(n, o); });
    runtime::define(g, "pressButtonWrapper", [](Value s, Value b) { pressButtonWrapper(s, b); });
    runtime::define(g, "getActiveButtonsWrapper", [](Value s, Value p) { return getActiveButtonsWrapper(s, p); });
    runtime::define(g, "printActiveButtons", [](Value s) { return printActiveButtons(s); });
    runtime::define(g, "printAllButtons", [](Value b) { printAllButtons(b); });
    runtime::define(g, "checkButtonIsActive", [](Value s, Value b) { return checkButtonIsActive(s, b); });
    runtime::define(g, "pressButtonInsideEntity",
                    [](Value s, Value e, Value b, Value n) { pressButtonInsideEntity(s, e, b, n); });
    // An absent prefix becomes an empty string instead of the printed form of nil, which would
    // otherwise stand at the start of each line.
    runtime::define(g, "recursive_log",
                    [](Value v, Value p) { recursive_log(v, p.isNil() ? std::string() : runtime::toText(p)); });
    runtime::define(g, "printTable",
                    [](Value v, Value i) { printTable(v, i.isNil() ? std::string() : runtime::toText(i)); });
    runtime::define(g, "listenToThreeFingersPress", [] { listenToThreeFingersPress(); });
    // The default handler that listenToThreeFingersPress finds by this global name. It checks for
    // the state and the scene module itself and does nothing without them, where the library's
    // other operations would raise.
    runtime::define(g, "onThreeFingersPressed", [] {
        if (auto* s = runtime::ScriptState::current()) s->print("onThreeFingersPressed");
        if (auto scenes = orvo::hostModule<host::GameScene>()) scenes->printAllActiveScenes();
    });

    runtime::define(g, "applyCheat", [](Value n, Value v) { applyCheat(n, v); });
    runtime::define(g, "buildUrlWithParams",
                    [](std::string b, Value id, Value n, Value v) { return buildUrlWithParams(b, id, n, v); });
    runtime::define(g, "onCompleteActivateCheatRequestIntegTest",
                    [](Value r) { onCompleteActivateCheatRequestIntegTest(r); });
    runtime::define(g, "printAllCheats", [] { printAllCheats(); });
    runtime::define(g, "login", [] { login(); });
    runtime::define(g, "closePopups", [](Value w) { closePopups(w); });
    runtime::define(g, "runSpinSequence", [](Value o) { return runSpinSequence(o); });
    // handleFSM and handleReSpin write into the result, so a null one is replaced by a fresh
    // table. What they write there is lost to the calling script, which has to pass its own table
    // to see it. handleRegularSpin doesn't touch its argument and takes it as it comes.
    runtime::define(g, "handleFSM", [](TableRef r, Value n) { handleFSM(r ? r : Table::make(), n); });
    runtime::define(g, "handleReSpin", [](TableRef r) { handleReSpin(r ? r : Table::make()); });
    runtime::define(g, "handleRegularSpin", [](TableRef r) { handleRegularSpin(r); });
    runtime::define(g, "handleBalloonWrapper", [](Value a, Value t) { handleBalloonWrapper(a, t); });
    runtime::define(g, "popTreatWrapper", [](Value t, Value u) { popTreatWrapper(t, u); });
    // One body under two global names, so a change to the arguments affects both.
    auto venue = [](Value n, Value e, Value w) { enterVenue(n, e, w); };
    runtime::define(g, "enterVenue", venue);
    runtime::define(g, "_enterVenueAux", venue);
    runtime::define(g, "pickASeat", [](Value n) { pickASeat(n); });
    runtime::define(g, "clickGamesMenuWrapper", [](Value m) { clickGamesMenuWrapper(m); });
    runtime::define(g, "enterMachineFromGamesMenu", [](Value m) { enterMachineFromGamesMenu(m); });
    runtime::define(g, "clearGamesButtonEvents", [] { clearGamesButtonEvents(); });
    runtime::define(g, "isTimeRewardReady", [] { return isTimeRewardReady(); });
    runtime::define(g, "changeBetLeftOrRight", [](Value d, Value n, Value s) { changeBetLeftOrRight(d, n, s); });
    runtime::define(g, "leaveMachine", [] { leaveMachine(); });

    // applyCheat and printAllCheats read the global cheatsTable, so the table has to be loaded
    // before a scenario calls them.
    state.require("cheatsTable");
    (void)name;
    return Value(true);
}

// Builds the table of cheats by name, publishes it as a global, adds the name-to-id map and
// returns the same table as the module's value. applyCheat needs both the entry and the map.
Value loadCheatsTable(runtime::ScriptState& state, const std::string&) {
    // The two lists run in parallel: the default at a position belongs to the parameter at that
    // position, so they must have the same length. For "spin" this gives stoppoint=FSM and
    // fsmtype=LUCKY_SPIN.
    struct Cheat {
        const char* name;
        int id;
        const char* usage;
        std::vector<const char*> params;
        std::vector<Value> defaults;
    };
    // Each name is a key of the table, so a repeated name would replace the earlier entry, and
    // "nameKeyToIDMap" is taken by the map itself.
    const Cheat cheats[] = {
        {"spin", 100, "spin", {"stoppoint", "fsmtype"}, {"FSM", "LUCKY_SPIN"}},
        {"setCoin", 1001, "set coin", {"amount"}, {100}},
        {"setLevel", 1005, "set level", {"level"}, {5}},
        {"grantDaily", 1006, "grant daily", {"param"}, {0}},
        {"reset", 1008, "reset user", {}, {}},
        {"setNearLevel", 1009, "set level to level up on next spin", {"level"}, {2}},
        {"entitleTimeReward", 1010, "make sure user is entitled for time reward", {}, {}},
        {"setNearLevelWithMultiplier", 1011, "set level to level up on next spin with new daily multplier", {}, {}},
        {"decreaseDays", 1012, "decrease the days in app", {"param"}, {5}},
        {"grantBalloonXP", 1013, "grants a balloon of type XP", {}, {}},
        {"grantBalloonCOINS", 1016, "grants a balloon of type COINS", {}, {}},
        {"grantBalloonLP", 1017, "grants a balloon of type LP", {}, {}},
        {"addLp", 1015, "add 100 LP to balance", {}, {}},
        {"fillWall", 1018, "fill dravels wall to 23 balls", {}, {}},
    };
    auto table = Table::make();
    for (const auto& c : cheats) {
        auto entry = Table::record({{"id", c.id}, {"usage", c.usage}});
        // A cheat without parameters gets neither field, and applyCheat counts the missing list as
        // zero expected values.
        if (!c.params.empty()) {
            auto params = Table::make();
            for (const char* p : c.params) params->append(p);
            auto defaults = Table::make();
            for (const auto& d : c.defaults) defaults->append(d);
            entry->set("params", params);
            entry->set("defaultValues", defaults);
        }
        table->set(c.name, entry);
    }
    state.setGlobal("cheatsTable", Value(table));
    // Fills nameKeyToIDMap from every other field; running it again gives the same map.
    auto createNameKeyToIDMap = runtime::Function::closure(
        [](Args) -> Value {
            // Works on whatever the global holds at the time of the call and captures nothing, so
            // a script that changes or replaces cheatsTable can call this again to refresh the
            // ids.
            auto* s = runtime::ScriptState::current();
            const TableRef& t = s ? s->global("cheatsTable").asTable() : nullptr;
            if (!t) return {};
            // Collected in a separate table and stored after the walk, so no field is added to
            // cheatsTable while it is being iterated. The entry for "spin", for example, becomes
            // spin = 100.
            auto map = Table::make();
            t->forEach([&](const Value& k, const Value& v) {
                // On a second run the earlier map is itself a field of the table, and without this
                // test it would be taken for a cheat.
                if (k != Value("nameKeyToIDMap")) map->set(k, runtime::field(v, "id"));
            });
            t->set("nameKeyToIDMap", map);
            return {};
        },
        "createNameKeyToIDMap");
    state.setGlobal("createNameKeyToIDMap", Value(createNameKeyToIDMap));
    // The closure asks for the current state, so this one is made current for the call. Otherwise
    // it could return early and leave the map unset, and applyCheat would find no cheat.
    runtime::CurrentState current(state);
    (*createNameKeyToIDMap)({});
    return Value(table);
}

}  // namespace orvo::integrationTests
