/*
 * Marks one of two contexts dead after a script error, chosen by the contextId in the event. Other
 * ids, and ids that are no text, only complete the command.
 */
#include "features/orvo/orvo/control/OnScriptErrorEventCmd.h"

#include "host/modules/ContextConfig.h"
#include "libs/mvc/base/Event.h"
#include "util/hostModule.h"

namespace orvo {

void OnScriptErrorEventCmd::execute(const TableRef& event) {
    Value payload = Event::payload(event);
    Value contextId = payload.isTable() ? payload.asTable()->get("contextId") : Value();
    if (contextId.isString()) {
        const std::string& id = contextId.asString();
        const char* caller = "OnScriptErrorEventCmd:execute";
        // This id must match exactly, while the other branch takes any id containing "MatchAsset",
        // such as "MatchAsset2", and still writes to the context named "MatchAsset".
        if (id == "ProductEvents") {
            if (auto config = hostModule<host::ContextConfig>(caller))
                config->_setPropertyOnSpecificContext("ProductEvents", "status", "dead");
        } else if (id.find("MatchAsset") != std::string::npos) {
            if (auto config = hostModule<host::ContextConfig>(caller))
                config->_setPropertyOnSpecificContext("MatchAsset", "state", "MATCH_DEAD");
        }
    }
    complete();
}

}  // namespace orvo
