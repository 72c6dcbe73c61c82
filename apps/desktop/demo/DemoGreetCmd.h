#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo::demo {

// Logs its configured text with the event that started it, then completes.
class DemoGreetCmd : public Command {
public:
    std::string_view className() const override { return "DemoGreetCmd"; }
    void init(const TableRef& params) override;
    void execute(const TableRef& event) override;

private:
    Value text_;
};

}  // namespace orvo::demo
