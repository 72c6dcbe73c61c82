#pragma once

#include <string>

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// Stands in for a wait: logs the seconds it would wait (`seconds`, else the triggering event's payload
// `seconds`) and completes at once.
class MockWaitCmd : public Command {
public:
    std::string_view className() const override { return "MockWaitCmd"; }
    void init(const TableRef& params) override;
    void execute(const TableRef& event) override;

private:
    Value seconds_;
};

}  // namespace orvo
