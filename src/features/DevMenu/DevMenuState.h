#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::devmenu {

using runtime::FunctionRef;
using runtime::TableRef;
using runtime::Value;

class CheatKeyboardView;

// The activities of a cheat's current run; `completed` is set far below zero when the run fails.
struct CheatStatus {
    double toComplete = 0;
    double completed = 0;
};

// The state of the developer menu's static modules, one per package state. It lives in the state's globals, so
// it goes with the state; nothing it holds refers back to it (callbacks look it up when they run).
class DevMenuState : public runtime::Object {
public:
    std::string_view className() const override { return "DevMenuState"; }

    // The current package's menu state, made on first use; raises without a current script state.
    static DevMenuState& current();
    // The global that holds it.
    static constexpr const char* kGlobal = "_DeveloperToolsState";

    // The catalogue.
    std::vector<TableRef> cheats;
    TableRef tree = runtime::Table::make();
    std::vector<TableRef> recents;
    TableRef clientCheats;  // the client table, built once

    // Runs and statuses.
    std::map<std::string, CheatStatus> statuses;
    std::map<std::string, int> remembered;
    bool requestInFlight = false;
    unsigned long confirmations = 0;  // a listener id per two-button alert answer awaited
    std::shared_ptr<CheatKeyboardView> keyboard;

    // The account editor.
    TableRef accountProperties = runtime::Table::make();
    TableRef accountCheats;  // normalised once
    std::string accountEditUrl;
    bool accountLoaded = false;

    // The Cheats tab's folder path.
    std::vector<std::string> folderPath;
};

}  // namespace orvo::devmenu
