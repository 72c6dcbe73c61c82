#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/modules/DevTools.h"
#include "host/modules/Imgui.h"

namespace host {

class DesktopComponentManager;

// The developer window, drawn as text. While a tab is open, each frame (after the packages' updates) calls that
// tab's render function, which the developer menu publishes as a global of its package state, and writes the
// drawing as one log entry ("DevTools [Cheats]" and one line per row) whenever it differs from the last one.
// Presses and typed texts come from the runner (or a test): a press is taken by the first widget drawn with
// that label in the next drawing (a cheat button's label is its id, the reload button's "reload").
class DesktopDevTools : public DevTools {
public:
    static constexpr const char* kTabs[] = {"Quick Access", "Cheats", "Account"};

    DesktopDevTools(Host& host, Journal& journal, std::shared_ptr<DesktopComponentManager> components);

    // Opens the tab ("Quick Access", "Cheats" or "Account") and calls its reload function (`_reload_cheats_list`,
    // or `_reload_account`); the empty text closes the window. False, with a warning line, for another name or
    // when no package publishes the menu.
    bool openTab(const std::string& tab);
    const std::string& tab() const { return tab_; }
    void press(const std::string& label) { presses_.push_back(label); }
    // The text of a field: the search field holds it, an account field gives it once.
    void type(const std::string& label, const std::string& text) { fields_[label] = text; }
    // `_activate_cheat_by_id` of the menu; false when no package publishes it.
    bool activateCheat(const std::string& cheatId);
    // The rows of the last drawing.
    const std::vector<std::string>& drawing() const { return last_; }
    // Draws the open tab once, as a frame does.
    void draw();

    // The layout calls of imgui, which draw into the same rows.
    void layout(std::string_view call);

protected:
    std::string doTextInput(const std::string& label) override;
    void doNewBreadCrumbs() override;
    bool doDrawBreadcrumbsButton(const std::string& label) override;
    bool doDrawReloadCheatsButton() override;
    void doStartScrollingRegion(const std::string& id) override;
    void doEndScrollingRegion() override;
    bool doDrawCheatFolderButton(const std::string& name) override;
    void doNewCheatsLine() override;
    bool doDrawCheatButton(const std::string& cheatId, const std::string& caption, const std::string& subtitle,
                           const std::string& description, double status) override;
    std::string doDrawAccountTextInput(const std::string& label, const std::string& value, double status) override;

private:
    runtime::ScriptState* menuState() const;
    bool callGlobal(const char* name, const runtime::Values& args = {});
    void put(std::string text);
    bool pressed(const std::string& label);

    Host& host_;
    std::shared_ptr<DesktopComponentManager> components_;
    std::string tab_;
    std::vector<std::string> presses_;
    std::map<std::string, std::string> fields_;
    std::vector<std::string> rows_;
    std::vector<std::string> last_;
    std::optional<std::string> printed_;
    bool sameLine_ = false;
    // Kept last: the frame task ends before the rest of the module.
    Host::Registration frameTask_;
};

class DesktopImgui : public Imgui {
public:
    DesktopImgui(Journal& journal, std::weak_ptr<DesktopDevTools> window)
        : Imgui(journal), window_(std::move(window)) {}

protected:
    void doSpacing() override { lay("Spacing"); }
    void doSameLine() override { lay("SameLine"); }
    void doSeparator() override { lay("Separator"); }
    void doNewLine() override { lay("NewLine"); }

private:
    void lay(std::string_view call) {
        if (auto w = window_.lock()) w->layout(call);
    }
    std::weak_ptr<DesktopDevTools> window_;
};

}  // namespace host
