/*
 * Runs one scenario in the current script state, picked by the module names in the parameter
 * table. moduleInit checks the table, requires the modules, makes an instance of the class that
 * the scenario's module returns and calls its _run under protection. The loader has to run first,
 * since it puts both entry points in the globals.
 */
#include "features/IntegrationTests/IntegrationTestLauncher.h"

#include "features/IntegrationTests/BaseIntegrationTest.h"
#include "features/IntegrationTests/integrationTestsUtils.h"
#include "runtime/Bind.h"
#include "runtime/Class.h"
#include "runtime/ScriptError.h"

namespace orvo {

using namespace integrationTests;

namespace {

// Throws rather than giving null, so callers use the state without a check.
runtime::ScriptState& state() {
    auto* s = runtime::ScriptState::current();
    if (!s) throw runtime::ScriptError("IntegrationTestLauncher: no script state is running");
    return *s;
}

}  // namespace

runtime::Value moduleInit(const runtime::TableRef& params) {
    runtime::ScriptState& s = state();
    s.print("moduleInit");
    if (!params) {
        s.print("moduleInit - the parameters did not reach the script's init");
        throw runtime::ScriptError("1");
    }
    Value addParams = params->get("addParams");
    // A missing addParams is accepted; another type, such as a number, stops the run before any
    // module is required.
    if (!addParams.isNil() && !addParams.isTable()) {
        s.print("Error. addParams are not of type table.");
        throw runtime::ScriptError("1");
    }
    Value utils = params->get("utilsFileName");
    s.print("trying to require utils file: " + runtime::toText(utils));
    // The scenario's module is required last, so that the utilities and the base class are loaded
    // when its body runs.
    s.require(runtime::toText(utils));
    s.require("BaseIntegrationTest");
    Value testFile = params->get("testFileName");
    s.print("trying to require test file: " + runtime::toText(testFile));
    Value loaded = s.require(runtime::toText(testFile));
    auto cls = loaded.as<runtime::Class>();
    ASSERT(Value(cls != nullptr), {"Error. Did you forget to return the class at the end of your test file?"});
    runtime::ObjectRef instance = cls->create(addParams.asTable());
    // The cast gives null for a class that does not derive from BaseIntegrationTest, which is how
    // a missing base is noticed.
    auto scenario = std::dynamic_pointer_cast<BaseIntegrationTest>(instance);
    ASSERT(Value(scenario != nullptr),
           {"Error. Did you forget to inherit from BaseIntegrationTest in you test file ?"});
    if (auto error = runtime::protectedCall([&] { scenario->_run(); }))
        LOG_ERROR({"test run() error. errorMsg: ", *error});
    return "success";
}

void moduleRelease() { state().print("moduleRelease"); }

runtime::Value loadIntegrationTestLauncher(runtime::ScriptState& state, const std::string&) {
    runtime::define(state.globals(), "moduleInit", [](TableRef params) { return moduleInit(params); });
    runtime::define(state.globals(), "moduleRelease", [] { moduleRelease(); });
    return Value(true);
}

}  // namespace orvo
