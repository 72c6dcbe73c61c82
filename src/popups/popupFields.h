#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

// Small readers and setters the popup scripts share.
namespace orvo::popups {

// A number or numeric text as a number; anything else as nothing (the host's setter then says so).
runtime::Value numberOf(const runtime::Value& value);

// Shows `value` in the number field `id` (looked up inside `in` when given, else in the scene) with the spacing
// the scene file gives that id; `withFalse` passes the engine's trailing flag false. Nothing when the field is
// missing.
void showNumber(const std::shared_ptr<host::Scene>& scene, const std::string& id, const runtime::Value& value,
                bool withFalse, const std::shared_ptr<host::Entity>& in = nullptr);

// A cheque id as text when one is given (a number in its shortest form); nothing otherwise, never "nil".
runtime::Value chequeIdText(const runtime::Value& chequeId);
// The error line of a collect that has nothing to collect: "POPUP - no WHAT to collect".
void logNothingToCollect(std::string_view popup, std::string_view what);
// Accepts the cheque with the fly-out record (none: no fly-out) and, when given, the cheque record; without a
// cheque id nothing is accepted and `popup` logs an error naming `field`.
void collectCheque(std::string_view popup, const runtime::Value& chequeId, const runtime::TableRef& flyOut,
                   const runtime::Value& chequeRecord = {}, std::string_view field = "chequeId");

}  // namespace orvo::popups
