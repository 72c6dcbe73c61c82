/*
 * Applies one cheat before the test body, which logs in, pauses and then checks a single
 * parameter.
 */
#include "demo/DemoScenario.h"

#include "features/IntegrationTests/integrationTestsUtils.h"
#include "host/modules/ScriptUtils.h"
#include "util/hostModule.h"

namespace orvo::demo {

using namespace integrationTests;

void DemoScenario::setup() {
    LOG_INFO({"DemoScenario setup"});
    // The lambda is called on the spot, so the cheat receives a finished list holding the one
    // number 500.
    applyCheat("setCoin", [] {
        auto values = runtime::Table::make();
        values->append(500);
        return runtime::Value(values);
    }());
}

void DemoScenario::test() {
    login();
    if (auto utils = orvo::hostModule<host::ScriptUtils>()) utils->sleep(250);
    // A `fail` entry with any non-nil value, even false, fails the scenario.
    ASSERT(runtime::Value(runtime::field(addParams, "fail").isNil()), {"DemoScenario asked to fail"});
    LOG_INFO({"DemoScenario test done"});
}

void DemoScenario::teardown() { LOG_INFO({"DemoScenario teardown"}); }

}  // namespace orvo::demo
