/*
 * Passes a level-up payload to the host's popups unless "disableLevelupPopups" is on. An update
 * without a truthy levelUp shows nothing, and the command completes either way.
 */
#include "features/orvo/orvo/control/OnLevelProgressUpdateCmd.h"

#include "host/modules/AppConfig.h"
#include "host/modules/Popup.h"
#include "libs/mvc/base/Event.h"
#include "util/hostModule.h"

namespace orvo {

void OnLevelProgressUpdateCmd::execute(const TableRef& event) {
    Value payload = Event::payload(event);
    if (payload.isTable() && payload.asTable()->get("levelUp").truthy()) {
        auto config = hostModule<host::AppConfig>("OnLevelProgressUpdateCmd:execute");
        // With no config module the popups stay off too, and nothing is logged about the flag.
        if (config && !config->getBoolean("disableLevelupPopups")) {
            if (auto popup = hostModule<host::Popup>("OnLevelProgressUpdateCmd:execute"))
                popup->showPopupsOnLevelUp(payload);
        } else if (config) {
            log("avoiding showing LevelUp popup because 'disableLevelupPopups' is on");
        }
    }
    complete();
}

}  // namespace orvo
