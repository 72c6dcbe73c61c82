#pragma once

#include <memory>

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// What a context offers to run live commands: the set it can kill at once when it goes down.
class LiveCmdsHolder {
public:
    virtual ~LiveCmdsHolder() = default;
    virtual void addToLiveCmds(const std::shared_ptr<Command>& cmd) = 0;
    virtual void removeFromLiveCmds(const std::shared_ptr<Command>& cmd) = 0;
};

// A command that sits in its context's live-command set from execute until it completes or fails.
class LiveCmd : public Command {
public:
    std::string_view className() const override { return "LiveCmd"; }

    void execute(const TableRef& event) override;
    void complete(const Value& event = {}) override;
    void error(const Value& event = {}) override;
    void kill() override {}

protected:
    // The context's live-command interface, or null after an error line.
    LiveCmdsHolder* holder(const char* caller);
};

}  // namespace orvo
