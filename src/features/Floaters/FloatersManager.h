#pragma once

#include <string>

#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/Object.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo {

// Turns the venue's win, shared-balloon, race-obstacle and floater events into floaters over the players'
// avatars (`Floaters.showFloater`). A venue component, started by the smart-asset runner; its five
// registrations are made under the package's `scriptName`.
class FloatersManager : public runtime::Object, public EntryDestroy {
public:
    static constexpr const char* kEvents[] = {"TreatsManager_showingTreat", "SLOTS_WIN_CALLOUT_EVENT", "raceObstacle",
                                              "SHOW_FLOATERS", "SHOW_FLOATERS_WITH_ADDPARAMS"};

    std::string_view className() const override { return "FloatersManager"; }
    void init(const runtime::TableRef& initParams) override;
    void destroy() override;

    // The floater state of a win of the local player, or nothing for the wins that show none.
    static std::optional<std::string> winState(const runtime::Value& type, const runtime::Value& brokeRecord);

private:
    runtime::Value onShowTreat(const runtime::TableRef& record);
    runtime::Value onWinCallout(const runtime::TableRef& record);
    runtime::Value onRaceObstacle(const runtime::TableRef& record);
    runtime::Value onFloaterCalled(const runtime::TableRef& record);
    runtime::Value onFoaterWithAddParamsCalled(const runtime::TableRef& record);
    void show(const runtime::Value& userId, const runtime::Value& state, const runtime::Value& addParams = {});

    runtime::Value listenerId_;
};

// The module body of "FloatersManager": binds Events, Floaters and Users, defines the class as the global
// `FloatersManager` and gives it.
runtime::Value loadFloatersManager(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
