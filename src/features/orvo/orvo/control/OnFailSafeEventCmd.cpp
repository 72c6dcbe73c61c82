/*
 * Turns a host fail-safe about a smart asset into an event on this context. typeName maps the type
 * number to a name, and only "BonusGameType" goes further, to the event id found in the model's
 * failSafeMap. The command completes whether or not an event was posted.
 */
#include "features/orvo/orvo/control/OnFailSafeEventCmd.h"

#include <cmath>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/EventManager.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"

namespace orvo {

using runtime::field;
using runtime::Table;

Value OnFailSafeEventCmd::typeName(const TableRef& model, const Value& saType) {
    Value types = model ? model->get("SmartAssetTypes") : Value();
    auto n = runtime::toNumber(saType);
    // NaN differs from its own floor and is refused here; infinity passes this line but fails the
    // length test below.
    if (!types.isTable() || !n || *n != std::floor(*n) || *n < 0) return {};
    if (*n >= static_cast<double>(types.asTable()->length())) return {};
    // The table counts from one: with three entries, 0 reads entry 1, 2 reads entry 3, and 3 was
    // refused above.
    return types.asTable()->get(*n + 1);
}

void OnFailSafeEventCmd::execute(const TableRef& event) {
    Value payload = Event::payload(event);
    if (event && payload.isTable()) {
        TableRef model = getModel();
        Value smartAssetModel = field(payload, "smartAssetModel");
        Value type = typeName(model, field(payload, "saType"));
        log("OnFailSafeEventCmd:execute assetName=" + runtime::toText(field(smartAssetModel, "assetName")) +
            " type=" + runtime::toText(type));
        if (type == Value("BonusGameType")) {
            Value eventId = field(model ? model->get("failSafeMap") : Value(), "BonusGameType");
            auto ctx = context();
            if (!eventId.isNil() && ctx && ctx->eventManager) {
                ctx->eventManager->postEvent(Event::make(eventId, {},
                                                         Value(Table::record({{"action", field(payload, "action")},
                                                                              {"smartAssetModel", smartAssetModel}}))));
            }
        }
    }
    complete();
}

}  // namespace orvo
