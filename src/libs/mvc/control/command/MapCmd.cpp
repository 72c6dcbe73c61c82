/*
 * Hands the event id, command and dispatcher settled by MappingCmd::execute to the controller's
 * mapCommand.
 */
#include "libs/mvc/control/command/MapCmd.h"

#include "libs/mvc/control/Controller.h"

namespace orvo {

void MapCmd::apply(Controller& controller, const Value& eventId, const Value& command, const Value& dispatcher) {
    controller.mapCommand(eventId, command, dispatcher);
}

}  // namespace orvo
