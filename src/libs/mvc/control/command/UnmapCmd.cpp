/*
 * Removes the mapping of an event id, command and dispatcher from the given controller.
 */
#include "libs/mvc/control/command/UnmapCmd.h"

#include "libs/mvc/control/Controller.h"

namespace orvo {

void UnmapCmd::apply(Controller& controller, const Value& eventId, const Value& command, const Value& dispatcher) {
    controller.unmapCommand(eventId, command, dispatcher);
}

}  // namespace orvo
