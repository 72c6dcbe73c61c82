#pragma once

#include <memory>
#include <string>

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// Runs one of its cases, chosen by a value of the context's model read when it executes: `path` leads from the
// model to the value, `commands` maps case keys to steps {name, params}, `default` runs when no case matches.
// A boolean value selects the case "trueCmd" or "falseCmd"; other keys match by value and type. It ends as the
// chosen command ends (heard through that command's end events), and at once when nothing was chosen or made.
class SwitchCmd : public Command {
public:
    std::string_view className() const override { return "SwitchCmd"; }
    void init(const TableRef& params) override;

    void execute(const TableRef& event) override;
    // Stops the chosen command; a killed switch never announces.
    void kill() override;
    void complete(const Value& event = {}) override;
    void error(const Value& event = {}) override;

    // The chosen command's end events; args[0] is the event.
    void onCommandComplete(runtime::Args args);
    void onCommandError(runtime::Args args);

    // The case key of a model value: "trueCmd"/"falseCmd" for booleans, nothing for values no case can match.
    static Value caseKey(const Value& value);

    // The chosen command while it runs.
    const std::shared_ptr<Command>& chosen() const { return chosen_; }

private:
    Value readModel() const;
    // Detaches from the chosen command and lets go of it.
    std::shared_ptr<Command> release();

    TableRef path_;
    TableRef commands_;
    TableRef default_;
    std::shared_ptr<Command> chosen_;
    bool ended_ = false;
};

}  // namespace orvo
