/*
 * Runs a scenario as three virtual phases, each inside its own protected call, so that an error
 * comes back as a value to log. After the phases it asks the harness for a recorded failure event.
 * The base versions of the phases only log an error, so a scenario has to override all three, even
 * one it has no use for.
 */
#include "features/IntegrationTests/BaseIntegrationTest.h"

#include <memory>

#include "features/IntegrationTests/integrationTestsUtils.h"
#include "host/modules/IntegrationTests.h"
#include "runtime/Class.h"
#include "util/hostModule.h"

namespace orvo {

using namespace integrationTests;

// addParams is a new table, so fields a scenario sets in it do not reach the caller's table.
// Without params it stays null.
void BaseIntegrationTest::init(const runtime::TableRef& params) {
    runtime::Object::init(params);
    if (!params) return;
    addParams = runtime::Table::make();
    params->forEach([&](const Value& k, const Value& v) { addParams->set(k, v); });
}

void BaseIntegrationTest::setup() { LOG_ERROR({"ERROR! Attempt to call an undefined abstract method: 'setup()'"}); }
void BaseIntegrationTest::test() { LOG_ERROR({"ERROR! Attempt to call an undefined abstract method: 'test()'"}); }
void BaseIntegrationTest::teardown() {
    LOG_ERROR({"ERROR! Attempt to call an undefined abstract method: 'teardown()'"});
}

std::string BaseIntegrationTest::_run() {
    if (auto error = runtime::protectedCall([&] { setup(); })) LOG_ERROR({"test setup() error. errorMsg: ", *error});
    if (auto error = runtime::protectedCall([&] { test(); })) LOG_ERROR({"test test() error. errorMsg: ", *error});
    if (auto error = runtime::protectedCall([&] { teardown(); }))
        LOG_ERROR({"test teardown() error. errorMsg: ", *error});
    auto harness = orvo::hostModule<host::IntegrationTests>();
    // The map is asked first, so the wait is entered only for an event already in it; without a
    // harness the check is skipped.
    if (harness && harness->isInEventsMap("FAIL_TEST_EVENT")) {
        TableRef failure = waitForEventWrapper("FAIL_TEST_EVENT");
        Value key = PROTECTED_RETRIEVE(Value(failure), "errorKey");
        LOG_ERROR({"FAIL_TEST_EVENT occurred. errorKey=", runtime::toText(key)});
    }
    return "success";
}

runtime::Value loadBaseIntegrationTest(runtime::ScriptState& state, const std::string&) {
    auto cls = runtime::Class::of<BaseIntegrationTest>("BaseIntegrationTest");
    state.setGlobal("BaseIntegrationTest", Value(cls));
    return Value(cls);
}

}  // namespace orvo
