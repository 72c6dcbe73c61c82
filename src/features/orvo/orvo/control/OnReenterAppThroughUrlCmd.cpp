/*
 * Resets the app and logs in again when the payload has a "coupon" or "ref" key; otherwise it just
 * completes.
 */
#include "features/orvo/orvo/control/OnReenterAppThroughUrlCmd.h"

#include "host/modules/ScriptUtils.h"
#include "libs/mvc/base/Event.h"
#include "runtime/Table.h"
#include "util/hostModule.h"

namespace orvo {

void OnReenterAppThroughUrlCmd::execute(const TableRef& event) {
    Value payload = Event::payload(event);
    if (event && payload.isTable()) {
        bool found = false;
        payload.asTable()->forEach([&](const Value& key, const Value&) {
            // Only the key is tested. Stopping at the first match keeps a later key from setting
            // found back to false.
            found = key == Value("coupon") || key == Value("ref");
            return !found;
        });
        if (found) {
            if (auto utils = hostModule<host::ScriptUtils>("OnReenterAppThroughUrlCmd:execute"))
                utils->appResetAndLogin();
        }
    }
    complete();
}

}  // namespace orvo
