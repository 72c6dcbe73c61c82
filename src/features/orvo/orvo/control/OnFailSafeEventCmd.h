#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// A host fail-safe request about a smart asset: for a bonus game it posts the lobby's bonus-game fail-safe
// event, handled one event pass later.
class OnFailSafeEventCmd : public Command {
public:
    std::string_view className() const override { return "OnFailSafeEventCmd"; }
    void execute(const TableRef& event) override;

    // The type name of the host's zero-based type number in the model's SmartAssetTypes, or nil for anything that
    // is no whole number in range (a numeric text counts as its number, as in the script runtime's arithmetic).
    static Value typeName(const TableRef& model, const Value& saType);
};

}  // namespace orvo
