#pragma once

#include <string>
#include <string_view>

#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/Class.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo {

// What sets one package's entry apart from another's.
struct StagePackage {
    const char* contextClass;
    const char* name;       // in the destroy trace
    bool assetKeyFromName;  // an absent assetKey takes the asset's name
    bool tracesViewPath;    // a trace of the asset folder before the context is built
};

// The lobby's entry class on the device road (module "stage"): builds the lobby context from the package's init
// parameters into the global `_context`, hands it the elapsed time of each frame and destroys it. Other packages
// built the same way (the guide) give their own `package()`.
class Stage : public runtime::Object, public EntryUpdate, public EntryDestroy {
public:
    static constexpr const char* kContextClass = "OrvoContext";

    std::string_view className() const override { return "Stage"; }
    void init(const runtime::TableRef& initParams) override;
    // The elapsed time alone reaches the context.
    void update(const FrameTime& frame) override;
    void destroy() override;

    // A field the entry recorded on the class itself (frameworkPath, viewPath, assetKey, ...), which every module of
    // the package reads from the global `Stage`; nil before the entry ran in the current state.
    static runtime::Value field(std::string_view name);

protected:
    virtual const StagePackage& package() const;
};

// The value of the module "stage": the class, with the fields recorded on it.
class StageClass : public runtime::Class {
public:
    StageClass();
    explicit StageClass(Creator creator);
    runtime::TableRef fields = runtime::Table::make();
};

// The module body of "stage": sets RUNNING_IN_WEXO to false and defines the global class `Stage`.
runtime::Value loadStage(runtime::ScriptState& state, const std::string& name);
// The same for an entry class of another package.
runtime::Value defineStage(runtime::ScriptState& state, std::shared_ptr<StageClass> cls);

}  // namespace orvo
