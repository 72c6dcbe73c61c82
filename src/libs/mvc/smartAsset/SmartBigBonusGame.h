#pragma once

#include <string>

#include "libs/mvc/smartAsset/StagingShell.h"
#include "runtime/ScriptState.h"

namespace orvo {

// The bonus-game shell: loads and runs the staging module like the machine shell, but hears no host event and
// reports a failed load to analytics only.
class SmartBigBonusGame : public StagingShell {
public:
    std::string_view className() const override { return "SmartBigBonusGame"; }
    void init(const runtime::TableRef& initParams) override;
};

// The module body of "SmartBigBonusGame": binds Analytics and gives the class.
runtime::Value loadSmartBigBonusGame(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
