#pragma once

#include <string>

#include "clientUtils/CDSRecords.h"
#include "runtime/Function.h"
#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// The client side of the host's sales facility (CDSHandler) for the common cases: opening the store, firing a
// trigger with post parameters, fetching a trigger's item straight from the sales service, reporting a result of
// shown content, buying an offer and flattening an item's offers for display. It keeps no state. Where the host
// offers no CDSHandler, the calls that need it do nothing.
namespace orvo::CDSUtils {

using runtime::Value;

inline constexpr const char* API = "v2/sales/";
inline constexpr const char* TRIGGER_ACTION = "trigger";
inline constexpr const char* SUB_DOMAIN = "api";

// Opens the store: the trigger `sourceName` ("lobby_event_dialog" while the portal shows, else
// "env_event_dialog") with the store form of the trigger parameters. The flow id is a number or a numeric text
// (another text leaves it out); without one, the server time in whole seconds.
void ShowStore(const Value& sourceName = {}, const Value& flowId = {});

// Fires `trigger` with the post parameters as texts (a number as its decimal text, a boolean as "true" or
// "false"); a record among them is refused with an alert and left out. Without parameters the trigger goes with
// an empty record. Parameters that are no record are an error line and count as none.
void sendCDSTriggerWithPostParams(const std::string& trigger, const Value& postParams = {});

// Asks the sales service itself for the item of `trigger`, so that the caller shows it: `callback` is called
// with (selfReference, the item or nothing) once the answer is in, whatever it is. `trigger` and `media` are
// written into the caller's `postParams` (a new record when none is given), whose values go as they are: pass
// numbers as texts. A failed fetch (an error answer, several items, or none with `mustContainItems`) is
// reported to analytics ("cds", "cdsTriggerError", "client_error"). Without a callback or a self reference
// nothing is sent, after an alert.
void sendCDSExternalTrigger(const std::string& trigger, const Value& selfReference,
                            const runtime::FunctionRef& callback, const Value& postParams = {},
                            bool mustContainItems = false);

// Tells the sales facility a result of shown content; a record with a key that is no text is refused with an
// alert.
void callCDSUpdate(const Value& params);

// Buys the offer at `index` of `item` (a CDSItem record) through the host; with `overrideFlowId`, or when the
// item has none, the item's flowId becomes the server time in whole seconds first (in the caller's record). A
// host whose CDSHandler lacks purchaseItemAtIndex gets an alert.
void purchaseItemAtIndex(const std::string& trigger, const Value& item, bool overrideFlowId, const Value& index);

// The item's custom properties (a deep copy) with "price"+i and "coins"+i of offer i added where the properties
// have no such key; nothing for nothing.
Value combineOffersAndProperties(const Value& item);

// The module body of "CDSUtils": loads "globals" and gives the functions above, the callback record of the
// external trigger as {callback, selfReference}, and the constants.
Value loadCDSUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::CDSUtils
