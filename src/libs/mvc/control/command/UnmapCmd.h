#pragma once

#include "libs/mvc/control/command/MappingCmd.h"

namespace orvo {

// Removes a mapping from the context's controller and completes at once.
class UnmapCmd : public MappingCmd {
public:
    std::string_view className() const override { return "UnmapCmd"; }

protected:
    std::string_view name() const override { return "UnmapCmd"; }
    std::string_view done() const override { return "unmapped"; }
    void apply(Controller& controller, const Value& eventId, const Value& command, const Value& dispatcher) override;
};

}  // namespace orvo
