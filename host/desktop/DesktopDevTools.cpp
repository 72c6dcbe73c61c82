/*
 * Shows the scripts' developer menu as text in the log. While a tab is open, the frame task calls
 * the script's render function; that function calls back into the drawing methods here, which
 * collect rows and answer whether a button was pressed. draw then logs the rows if they changed.
 * Presses and typed text wait in presses_ and fields_ until a render asks for their label.
 */
#include "host/desktop/DesktopDevTools.h"

#include <algorithm>

#include "host/desktop/DesktopComponentManager.h"
#include "runtime/Function.h"
#include "runtime/ScriptState.h"

namespace host {

namespace {

// The values 1 and 2 must match exactly and anything below 0 is a failure; the rest, such as 0 or
// 3, reads as idle.
const char* statusName(double status) {
    if (status < 0) return "failed";
    if (status == 1) return "pending";
    if (status == 2) return "complete";
    return "idle";
}

}  // namespace

DesktopDevTools::DesktopDevTools(Host& host, Journal& journal, std::shared_ptr<DesktopComponentManager> components)
    : DevTools(journal), host_(host), components_(std::move(components)) {
    frameTask_ = host_.addFrameTask(Host::FramePhase::Updates, [this](double) {
        if (!tab_.empty()) draw();
    });
}

runtime::ScriptState* DesktopDevTools::menuState() const {
    if (!components_) return nullptr;
    // The menu belongs to the first component, in load order, whose state has the render function.
    // It is looked up on each call, so no pointer is kept to a state that may end.
    for (const auto& key : components_->keys()) {
        auto* state = components_->stateOf(key);
        if (state && state->global("_render_cheats_menu_ui").isFunction()) return state;
    }
    return nullptr;
}

bool DesktopDevTools::callGlobal(const char* name, const runtime::Values& args) {
    auto* state = menuState();
    if (!state) {
        host_.write("[WARN] DevTools: no package publishes the developer menu");
        return false;
    }
    auto function = state->global(name).asFunction();
    if (!function) return false;
    // The result of the host call is dropped: true means that the function was found and called,
    // even if it raised.
    host_.call(state, [&] { function->call(runtime::Args(args)); });
    return true;
}

bool DesktopDevTools::openTab(const std::string& tab) {
    if (tab.empty()) {
        tab_.clear();
        host_.write("DevTools: closed");
        return true;
    }
    if (std::find(std::begin(kTabs), std::end(kTabs), tab) == std::end(kTabs)) {
        host_.write("[WARN] DevTools: no tab \"" + tab + "\" (Quick Access, Cheats or Account)");
        return false;
    }
    // The tab changes only after its reload function was found; otherwise the earlier tab stays
    // open. Rows appear with the next frame task, not here.
    if (!callGlobal(tab == "Account" ? "_reload_account" : "_reload_cheats_list")) return false;
    tab_ = tab;
    // Forgetting the last print makes the tab appear in the log even when its rows equal those
    // printed before.
    printed_.reset();
    return true;
}

bool DesktopDevTools::activateCheat(const std::string& cheatId) {
    return callGlobal("_activate_cheat_by_id", {runtime::Value(cheatId)});
}

void DesktopDevTools::draw() {
    rows_.clear();
    sameLine_ = false;
    const char* render = tab_ == "Cheats"    ? "_render_cheats_menu_ui"
                         : tab_ == "Account" ? "_render_account_menu_ui"
                                             : "_render_quick_access_menu_ui";
    // Closing the tab here keeps the warning about a missing menu from repeating on every frame.
    if (!callGlobal(render)) {
        tab_.clear();
        return;
    }
    // The render call has taken the presses it recognised. Those left name nothing on this tab and
    // are dropped, so a press never waits for a later screen.
    for (const auto& label : presses_) host_.write("[WARN] DevTools: nothing labelled \"" + label + "\" to press");
    presses_.clear();
    last_ = rows_;
    std::string entry = "DevTools [" + tab_ + "]";
    for (const auto& row : rows_) entry += "\n  " + row;
    // The menu is rendered every frame, so only a changed picture is logged.
    if (printed_ != entry) host_.write(entry);
    printed_ = entry;
}

void DesktopDevTools::put(std::string text) {
    // A same-line request joins just one text to the row before: "path:" and then "<Root>" give
    // "path: <Root>". With no row yet, the text starts one.
    if (sameLine_ && !rows_.empty()) {
        rows_.back() += " " + text;
    } else {
        rows_.push_back(std::move(text));
    }
    sameLine_ = false;
}

bool DesktopDevTools::pressed(const std::string& label) {
    auto it = std::find(presses_.begin(), presses_.end(), label);
    if (it == presses_.end()) return false;
    // Only one press is taken per match, so a label queued twice answers two buttons or two frames
    // of asking.
    presses_.erase(it);
    return true;
}

void DesktopDevTools::layout(std::string_view call) {
    if (call == "SameLine") {
        sameLine_ = true;
    } else if (call == "Separator") {
        put("----");
    } else if (call == "NewLine") {
        put("");
    }
}

// The text stays in fields_ and is returned on every frame, as an input box keeps its content.
// doDrawAccountTextInput hands its text over once.
std::string DesktopDevTools::doTextInput(const std::string& label) {
    std::string text = fields_[label];
    put("[" + label + ": \"" + text + "\"]");
    return text;
}

void DesktopDevTools::doNewBreadCrumbs() {
    put("path:");
    // Set after put, which resets the flag, so that the first breadcrumb lands on this row.
    sameLine_ = true;
}

bool DesktopDevTools::doDrawBreadcrumbsButton(const std::string& label) {
    put("<" + label + ">");
    return pressed(label);
}

bool DesktopDevTools::doDrawReloadCheatsButton() {
    put("<reload>");
    return pressed("reload");
}

void DesktopDevTools::doStartScrollingRegion(const std::string& id) { put("--- " + id + " ---"); }

void DesktopDevTools::doEndScrollingRegion() { put("---"); }

bool DesktopDevTools::doDrawCheatFolderButton(const std::string& name) {
    put("[" + name + "/]");
    return pressed(name);
}

void DesktopDevTools::doNewCheatsLine() { put(""); }

bool DesktopDevTools::doDrawCheatButton(const std::string& cheatId, const std::string& caption,
                                        const std::string& subtitle, const std::string& /*description*/,
                                        double status) {
    // Status 1, caption "Add coins", subtitle "100" and id "add" give "(pending) Add coins | 100
    // #add". A press is matched by the id, not the caption, so cheats may share a caption.
    put("(" + std::string(statusName(status)) + ") " + caption + (subtitle.empty() ? "" : " | " + subtitle) + "  #" +
        cheatId);
    return pressed(cheatId);
}

std::string DesktopDevTools::doDrawAccountTextInput(const std::string& label, const std::string& value, double status) {
    put(label + ": \"" + value + "\" (" + statusName(status) + ")");
    auto it = fields_.find(label);
    if (it == fields_.end()) return "";
    // The entry is copied and erased, so the script receives it in one frame only and does not
    // submit it again on the next.
    std::string entered = it->second;
    fields_.erase(it);
    return entered;
}

}  // namespace host
