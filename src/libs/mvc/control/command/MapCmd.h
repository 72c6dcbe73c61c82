#pragma once

#include "libs/mvc/control/command/MappingCmd.h"

namespace orvo {

// Adds a lasting mapping to the context's controller and completes at once.
class MapCmd : public MappingCmd {
public:
    std::string_view className() const override { return "MapCmd"; }

protected:
    std::string_view name() const override { return "MapCmd"; }
    std::string_view done() const override { return "mapped"; }
    void apply(Controller& controller, const Value& eventId, const Value& command, const Value& dispatcher) override;
};

}  // namespace orvo
