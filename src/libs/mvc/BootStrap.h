#pragma once

#include <string>

#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/ScriptState.h"

namespace orvo {

// The desktop road's component: builds the context class named by `contextClass` with the whole init table
// into the global `_context` and forwards the frame to it. A context destroyed from outside (a developer
// trigger) is let go: `_context` is cleared and it gets no further updates. The frame values reach it as the
// caller gave them; those it leaves out stay absent.
class BootStrap {
public:
    static constexpr int kSeparatorLength = 33;

    // With the global RUN_REQUIRE_DUPLICATES set to a true value, runs the search path's duplicate check first.
    static void initComponent(const runtime::TableRef& initParamsTable);
    static void update(const FrameTime& frame);
    static void destroyComponent();
    static void config() {}
};

// The module body of "BootStrap": the component table, also defined as the global `BootStrap`.
runtime::Value loadBootStrap(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
