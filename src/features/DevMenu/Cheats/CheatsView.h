#pragma once

#include <string>

#include "runtime/ScriptState.h"

namespace orvo::devmenu {

// The Cheats tab: search, the folder path's buttons, and the folders and cheats of the folder shown.
namespace CheatsView {
void reload();
void render();
runtime::Value loadCheatsView(runtime::ScriptState& state, const std::string& name);
}  // namespace CheatsView

// The Quick Access tab: the 14 newest recent cheats.
namespace QuickAccessView {
inline constexpr size_t kShown = 14;
void reload();
void render();
runtime::Value loadQuickAccessView(runtime::ScriptState& state, const std::string& name);
}  // namespace QuickAccessView

// The package's entry: publishes the developer window's six globals.
class DeveloperToolsManager : public runtime::Object {
public:
    std::string_view className() const override { return "DeveloperToolsManager"; }
    // Takes no parameters and ignores any, so the smart-asset runner may construct it with its init parameters.
    void init(const runtime::TableRef& params) override;
};

runtime::Value loadDeveloperToolsManager(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu
