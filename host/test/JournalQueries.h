#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/Journal.h"

namespace host {

// What tests ask of the journal, in one place.

// The entries of that call, in order, by reference (valid until the journal changes).
std::vector<const HostCall*> callsTo(const Journal& journal, std::string_view module, std::string_view call);
size_t countOf(const Journal& journal, std::string_view module, std::string_view call);
// The argument lists of that call, in order.
std::vector<runtime::Values> argsOf(const Journal& journal, std::string_view module, std::string_view call);
// The entries as "Module.call" texts, in order: all of them, or those whose text is among `wanted`.
std::vector<std::string> callSequence(const Journal& journal, const std::vector<std::string>& wanted = {});
// One module's entries as "call arg arg ..." texts (tables as "{}"), in order.
std::vector<std::string> callLines(const Journal& journal, std::string_view module);
// The payloads of the bus events of that id, in order.
std::vector<runtime::Value> dispatched(const Journal& journal, std::string_view eventId);

}  // namespace host
