#pragma once

#include <string>

#include "libs/mvc/smartAsset/ScriptComponent.h"
#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/ScriptState.h"

namespace orvo {

// The device road's runner: the component the host loads for every package, in the package's own script state.
// It puts the package's script folder on the search path, builds the entry class named by `scriptName` with
// the very init table, forwards the frame to it and destroys it. It catches nothing: a failed load or
// construction leaves `initComponent` for the host's boundary, and so does a script folder that is not
// relative or climbs out with "..", refused before anything loads.
class SmartAssetLauncher : public ScriptComponent {
public:
    std::string_view className() const override { return "SmartAssetLauncher"; }
    void init(const runtime::TableRef& initParamsTable) override;

    // The component functions, plain functions on the runner of the current state (the global `_launcher`).
    static void initComponent(const runtime::TableRef& initParamsTable);
    static void update(const FrameTime& frame);
    static void destroyComponent();

    runtime::TableRef initParamsTable;
    runtime::ObjectRef instance;
};

// The module body of "SmartAssetLauncher": defines the component table as the global `SmartAssetLauncher`, and
// the global `moduleRelease`, which clears `_module`.
runtime::Value loadSmartAssetLauncher(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
