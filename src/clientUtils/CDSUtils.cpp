/*
 * Carries sales requests by two routes: through the host's CDSHandler, or as a POST straight to
 * the sales service whose answer comes back later through a closure. Arguments are checked and
 * brought into record form on the way out, and a missing CDSHandler or Http module ends the call
 * that needs it. Nothing is kept between calls, but callers' records can be written to: post
 * parameters gain two entries and an item can gain a flow id. The loader wraps the functions for
 * scripts, which pass arguments by position.
 */
#include "clientUtils/CDSUtils.h"

#include <cmath>
#include <memory>
#include <optional>

#include "host/modules/Analytics.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/Http.h"
#include "host/modules/PortalManager.h"
#include "host/modules/ServerTimeManager.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"
#include "util/mytable.h"

namespace orvo::CDSUtils {

using runtime::argAt;
using runtime::Args;
using runtime::Function;
using runtime::Table;
using runtime::TableRef;

namespace {

// The server time in whole seconds: the flow id the client makes.
std::optional<double> serverSeconds(const char* caller) {
    auto clock = hostModule<host::ServerTimeManager>(caller);
    if (!clock) return std::nullopt;
    // Rounds down to whole seconds, so a server time of 12999 gives 12.
    return runtime::floorDiv(clock->getServerTime(), 1000);
}

// Both fields are compared as text, so a boolean true and the text "true" pass alike, as do the
// number 200 and the text "200".
bool goodAnswer(const Value& response) {
    return runtime::toText(runtime::field(response, "success")) == "true" &&
           runtime::toText(runtime::field(response, "responseCode")) == "200";
}

// Picks the item out of the answer, hands it to the callback, and only then reports a failure to
// analytics. One item is delivered as it is. With three, the first is still delivered, but the
// fetch counts as failed. With none, the callback gets nothing, and it is a failure only under
// mustContainItems. A bad answer gives nothing and is a failure.
void onTriggerAnswer(const std::string& trigger, const Value& selfReference, const runtime::FunctionRef& callback,
                     const TableRef& postParams, bool mustContainItems, const Value& response) {
    Value result;
    bool failed = false;
    std::optional<size_t> itemsCount;
    if (goodAnswer(response)) {
        Value items = runtime::field(runtime::field(response, "payload"), "payload");
        // Set only for a good answer, so the report can tell "no items" (0) from "no usable
        // answer" (field left out).
        itemsCount = tableLength(items);
        if (*itemsCount == 0) {
            failed = mustContainItems;
        } else {
            // Script lists count from 1, so this is the first item.
            result = runtime::field(items, 1);
            if (*itemsCount > 1) {
                logAlert("cds trigger " + trigger + " returned more than 1 item", "CDS Config Error");
                failed = true;
            }
        }
    } else {
        logAlert("cds trigger api failed", "Server CDS Trigger API - CDSUtils");
        failed = true;
    }
    (*callback)({selfReference, result});
    if (!failed) return;
    auto analytics = hostModule<host::Analytics>("CDSUtils.sendCDSExternalTrigger");
    if (!analytics) return;
    // A copy, because postParams can be the caller's own record, which must not pick up the
    // answer's fields.
    TableRef report = mytable::simpleCopy(Value(postParams)).asTable();
    report->set("responseCode", runtime::field(response, "responseCode"));
    report->set("success", runtime::field(response, "success"));
    if (itemsCount) report->set("itemsCount", *itemsCount);
    analytics->reportAnalytics("cds", "cdsTriggerError", "client_error", report);
}

}  // namespace

void ShowStore(const Value& sourceName, const Value& flowId) {
    auto cds = hostModule<host::CDSHandler>();
    if (!cds) return;
    // The server time is used only when no flow id was given. A given one is converted if it is a
    // number or text ("12" gives 12); another type, such as a boolean, leaves flow empty, and
    // toTable then omits the key.
    std::optional<double> flow = flowId.isNil() ? serverSeconds("CDSUtils.ShowStore") : std::nullopt;
    if (flowId.isNumber() || flowId.isString()) flow = runtime::toNumber(flowId);
    std::string name;
    if (!sourceName.isNil()) {
        name = runtime::toText(sourceName);
    } else {
        auto portal = hostModule<host::PortalManager>();
        // Without the PortalManager module the portal counts as not shown.
        name = portal && portal->isPortalShown() ? "lobby_event_dialog" : "env_event_dialog";
    }
    cds->internalTrigger(name, Value(CDSTriggerParams::store(flow).toTable()));
}

void sendCDSTriggerWithPostParams(const std::string& trigger, const Value& postParams) {
    auto cds = hostModule<host::CDSHandler>();
    if (!cds) return;
    CDSTriggerParams params;
    if (postParams.isTable()) {
        // Creates the map before any entry is added, so an empty record still sends an empty
        // "postParams", while absent parameters send no such key.
        params.postParams.emplace();
        postParams.asTable()->forEach([&](const Value& key, const Value& value) {
            if (value.isTable()) {
                logAlert("Got a table in the CDS post params, there can be only strings.", "Client CDS params error");
                // Leaves only the visitor for this entry; the remaining entries are still
                // collected and the trigger is still sent.
                return;
            }
            // Numbers go as their decimal text, booleans as "true"/"false".
            (*params.postParams)[runtime::toText(key)] = runtime::toText(value);
        });
    } else if (!postParams.isNil()) {
        logError("CDSUtils.sendCDSTriggerWithPostParams - post params must be a record, got",
                 runtime::toText(postParams));
    }
    log("sending CDS trigger (NOTE THAT ALL POST PARAMS MUST BE STRINGS)", trigger);
    cds->internalTrigger(trigger, Value(params.toTable()));
}

void sendCDSExternalTrigger(const std::string& trigger, const Value& selfReference,
                            const runtime::FunctionRef& callback, const Value& postParams, bool mustContainItems) {
    logDebug("CDSUtils.sendCDSExternalTrigger", trigger);
    // Checked before the parameters are touched, so a refused call leaves the caller's record as
    // it was.
    if (!callback || !selfReference.truthy()) {
        logAlert("CDSUtils.sendCDSExternalTrigger, your are missing mandatory fields in your callbackData",
                 "Developer Error");
        return;
    }
    auto http = hostModule<host::Http>("CDSUtils.sendCDSExternalTrigger", trigger);
    if (!http) return;
    // The parts join without added separators; the slash that ends API gives "v2/sales/trigger"
    // after the host's base address.
    std::string url = http->getUrlForSubDomain(SUB_DOMAIN) + API + TRIGGER_ACTION;
    // Only logged: the request still goes out, with a new record in place of the unusable value.
    if (!postParams.isNil() && !postParams.isTable())
        logError("CDSUtils.sendCDSExternalTrigger - post params must be a record, got", runtime::toText(postParams));
    // The caller's record keeps the two entries, as callers expect.
    TableRef params = postParams.isTable() ? postParams.asTable() : Table::make();
    params->set("trigger", trigger);
    params->set("media", "MOBILE_SALE");
    // The answer arrives after this function has returned, so the closure holds all it needs by
    // value. params is still the same table the caller passed, so changes made to it before the
    // answer show up in a failure report.
    auto handler = Function::closure(
        [trigger, selfReference, callback, params, mustContainItems](Args a) -> Value {
            onTriggerAnswer(trigger, selfReference, callback, params, mustContainItems, argAt(a, 0));
            return {};
        },
        "CDSUtils.onTriggerAnswer");
    http->sendRequestNew(url, Value(), handler, "POST", Value(params));
}

void callCDSUpdate(const Value& params) {
    // A text result is the reason for the refusal and becomes the alert's message; any other
    // result lets the call through.
    Value error = isTableAPureKeyValue(params);
    if (error.isString()) {
        logAlert(error, "CDSUtils.callCDSUpdate error");
        return;
    }
    if (auto cds = hostModule<host::CDSHandler>()) cds->callCDSUpdate(params);
}

void purchaseItemAtIndex(const std::string& trigger, const Value& item, bool overrideFlowId, const Value& index) {
    auto cds = hostModule<host::CDSHandler>();
    if (!cds) return;
    // Tested before the flow id is written, so a host without this call leaves the item's record
    // unchanged.
    if (!cds->offers(host::CDSHandler::kPurchaseItemAtIndex)) {
        logAlert("CDSHandler.purchaseItemAtIndex function doesn't exist.", "CDSUtils.purchaseItemAtIndex error");
        return;
    }
    auto record = CDSItem::of(item);
    if (!record) {
        logError("CDSUtils.purchaseItemAtIndex - the item is no record, nothing bought:", runtime::toText(item));
        return;
    }
    // With flowId 50 and no override the item keeps 50; with the override at server time 12999 it
    // becomes 12. Without a server clock the record stays as it is and the purchase still goes
    // ahead.
    if (overrideFlowId || record->flowId().isNil())
        if (auto seconds = serverSeconds("CDSUtils.purchaseItemAtIndex")) record->setFlowId(*seconds);
    // The flow id was written through a view of this same record, so the host sees it in item.
    cds->purchaseItemAtIndex(trigger, item, index);
}

Value combineOffersAndProperties(const Value& item) {
    if (item.isNil()) return {};
    auto record = CDSItem::of(item);
    if (!record) {
        logError("CDSUtils.combineOffersAndProperties - the item is no record:", runtime::toText(item));
        return {};
    }
    auto properties = record->customProperties();
    // A deep copy, so the keys added below never reach the item's own custom properties.
    TableRef out = properties ? mytable::deepcopy(Value(properties)).asTable() : Table::make();
    size_t i = 0;
    for (const auto& offer : record->purchaseOffers()) {
        std::string n = std::to_string(++i);
        // Custom properties win over offers: with price1 = 5 in the properties and offers priced 9
        // and 7, the result has price1 = 5 and price2 = 7. The number follows the offer's
        // position, whether or not its keys are written.
        if (!out->has("price" + n)) out->set("price" + n, offer.priceInDollars());
        if (!out->has("coins" + n)) out->set("coins" + n, offer.itemAmount());
    }
    return Value(out);
}

Value loadCDSUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    auto m = Table::record({{"API", API}, {"TRIGGER_ACTION", TRIGGER_ACTION}, {"SUB_DOMAIN", SUB_DOMAIN}});
    // The name serves both as the key in the module table and as the closure's own name.
    auto add = [&](const char* name, Function::Body body) {
        m->set(name, Value(Function::closure(std::move(body), name)));
    };
    add("ShowStore", [](Args a) -> Value {
        ShowStore(argAt(a, 0), argAt(a, 1));
        return {};
    });
    add("sendCDSTriggerWithPostParams", [](Args a) -> Value {
        sendCDSTriggerWithPostParams(runtime::toText(argAt(a, 0)), argAt(a, 1));
        return {};
    });
    add("sendCDSExternalTrigger", [](Args a) -> Value {
        // The second script argument is one record holding both callback and selfReference; it is
        // split here into two parameters, so the script's argument positions differ from the C++
        // ones.
        Value data = argAt(a, 1);
        sendCDSExternalTrigger(runtime::toText(argAt(a, 0)), runtime::field(data, "selfReference"),
                               runtime::field(data, "callback").asFunction(), argAt(a, 2), argAt(a, 3).truthy());
        return {};
    });
    add("callCDSUpdate", [](Args a) -> Value {
        callCDSUpdate(argAt(a, 0));
        return {};
    });
    add("purchaseItemAtIndex", [](Args a) -> Value {
        // A missing third argument is not truthy, so an existing flow id is kept by default.
        purchaseItemAtIndex(runtime::toText(argAt(a, 0)), argAt(a, 1), argAt(a, 2).truthy(), argAt(a, 3));
        return {};
    });
    add("combineOffersAndProperties", [](Args a) -> Value { return combineOffersAndProperties(argAt(a, 0)); });
    return Value(m);
}

}  // namespace orvo::CDSUtils
