#pragma once

#include <string>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace orvo {

// A countdown, no command: once `numOfConditions` fulfilments have been counted, every further fulfilment
// calls `callback` with `reference` as well. The count never resets.
class ConditionsChecker : public runtime::Object {
public:
    std::string_view className() const override { return "ConditionsChecker"; }
    // numOfConditions (number), callback (function), reference (any value, handed to the callback).
    void init(const runtime::TableRef& params) override;
    void fulfill();

    double numOfConditions = 0;
    runtime::FunctionRef callback;
    runtime::Value reference;
    double numOfDone = 0;
};

}  // namespace orvo
