#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// Runs one command (`command`, a step {name, params}) and ends on event conditions: any of `complete`
// completes it, any of `error` fails it. A condition is {eventId, dispatcher}; without a dispatcher the id from
// any dispatcher counts. An absent list means the wrapped command's own end event; an empty one means none,
// and with no complete condition but some error condition the wrapped command's completion completes it. With
// both lists empty it completes right after starting the wrapped command, which runs on.
class CompleteConditionCmd : public Command {
public:
    struct Condition {
        Value eventId;
        Value dispatcher;
    };

    std::string_view className() const override { return "CompleteConditionCmd"; }
    void init(const TableRef& params) override;

    void execute(const TableRef& event) override;
    // Each ends the wrapper once; the wrapped command is not stopped.
    void complete(const Value& event = {}) override;
    void error(const Value& event = {}) override;
    // Removes the condition listeners and stops the wrapped command; a killed wrapper never announces.
    void kill() override;
    void removeListeners();

    // Condition listeners; args[0] is the event.
    void onCompleteCondition(runtime::Args args);
    void onErrorCondition(runtime::Args args);

    TableRef commandData;
    // Absent: the default condition on the wrapped command.
    std::optional<std::vector<Condition>> completeConditions;
    std::optional<std::vector<Condition>> errorConditions;
    // The wrapped command while the wrapper runs.
    std::shared_ptr<Command> command;

private:
    bool started_ = false;
    bool ended_ = false;
    std::vector<Condition> completeRegistered_;
    std::vector<Condition> errorRegistered_;
    bool defaultComplete_ = false;
};

}  // namespace orvo
