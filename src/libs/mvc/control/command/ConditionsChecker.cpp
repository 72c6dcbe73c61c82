#include "libs/mvc/control/command/ConditionsChecker.h"

#include <cstdio>

#include "runtime/ScriptState.h"
#include "util/globalsBase.h"

namespace orvo {

namespace {
// The runtime's print, not a log level: these lines show in every build.
void print(const std::string& line) {
    if (auto* state = runtime::ScriptState::current()) {
        state->print(line);
    } else {
        std::puts(line.c_str());
    }
}
}  // namespace

void ConditionsChecker::init(const runtime::TableRef& params) {
    Object::init(params);
    print("ConditionsChecker:init");
    numOfConditions = params ? runtime::toNumber(params->get("numOfConditions")).value_or(0) : 0;
    callback = params ? params->get("callback").asFunction() : nullptr;
    reference = params ? params->get("reference") : runtime::Value();
    numOfDone = 0;
}

void ConditionsChecker::fulfill() {
    numOfDone += 1;
    print("ConditionsChecker:fulfill - number " + runtime::toText(numOfDone) + " out of " +
          runtime::toText(numOfConditions));
    if (numOfDone < numOfConditions) return;
    // Copies: the callback may drop the checker, and with it these members, while it runs.
    auto call = callback;
    runtime::Value ref = reference;
    if (call) {
        (*call)({ref});
    } else {
        logError("ConditionsChecker:fulfill - no callback");
    }
}

}  // namespace orvo
