#pragma once

#include <string>

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// Adds a lasting mapping to the context's controller and completes at once. `eventId` and `command` come from the
// construction record, else from the triggering event's payload; the dispatcher only from the payload.
class MapCmd : public Command {
public:
    std::string_view className() const override { return "MapCmd"; }
    void init(const TableRef& params) override;
    void execute(const TableRef& event) override;

private:
    Value eventId_;
    Value command_;
};

}  // namespace orvo
