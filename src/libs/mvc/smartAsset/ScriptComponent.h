#pragma once

#include "runtime/Object.h"
#include "runtime/Table.h"

namespace orvo {

// The empty base of script components built as classes: its init does nothing.
class ScriptComponent : public runtime::Object {
public:
    std::string_view className() const override { return "ScriptComponent"; }
    void init(const runtime::TableRef&) override {}
};

}  // namespace orvo
