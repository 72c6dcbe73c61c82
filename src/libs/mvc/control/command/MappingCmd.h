#pragma once

#include <string_view>

#include "libs/mvc/control/command/Command.h"

namespace orvo {

class Controller;

// What MapCmd and UnmapCmd share: `eventId` and `command` come from the construction record, else from the
// triggering event's payload; the dispatcher only from the payload. The change is made on the context's
// controller, then the command completes at once.
class MappingCmd : public Command {
public:
    void init(const TableRef& params) override;
    void execute(const TableRef& event) override;

protected:
    // "MapCmd" or "UnmapCmd", for the log lines; "mapped" or "unmapped".
    virtual std::string_view name() const = 0;
    virtual std::string_view done() const = 0;
    virtual void apply(Controller& controller, const Value& eventId, const Value& command, const Value& dispatcher) = 0;

private:
    Value eventId_;
    Value command_;
};

}  // namespace orvo
