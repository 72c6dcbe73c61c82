#pragma once

#include <string>

#include "runtime/Object.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo {

// The base class of scenarios: a scenario derives from it and overrides setup, test and teardown. `_run` runs
// them in order, each under protection; the first that fails ends the run (its error logged and raised again).
// A "FAIL_TEST_EVENT" recorded while the phases ran fails the run after them.
class BaseIntegrationTest : public runtime::Object {
public:
    std::string_view className() const override { return "BaseIntegrationTest"; }
    // A copy of each field of the construction parameter (records in it stay shared); absent without one.
    void init(const runtime::TableRef& params) override;

    std::string _run();
    virtual void setup();
    virtual void test();
    virtual void teardown();

    runtime::TableRef addParams;
};

runtime::Value loadBaseIntegrationTest(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
