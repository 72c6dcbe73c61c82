/*
 * Draws the developer window's Cheats and Quick Access tabs and publishes the globals that drive
 * them. Both tabs are redrawn from DevMenuState on each call: CheatsView follows the stored folder
 * path through the tree or lists the hits of a search, QuickAccessView shows the head of the
 * recents, and both pass the records to CheatsHandler's buttons. A press on reload is noted while
 * drawing and carried out after the last widget. The globals exist once
 * DeveloperToolsManager::init has run in a script state.
 */
#include "features/DevMenu/Cheats/CheatsView.h"

#include <algorithm>

#include "features/DevMenu/Account/AccountManager.h"
#include "features/DevMenu/Cheats/CheatsHandler.h"
#include "features/DevMenu/Cheats/CheatsList.h"
#include "features/DevMenu/DevMenuState.h"
#include "host/modules/DevTools.h"
#include "host/modules/Imgui.h"
#include "runtime/Bind.h"
#include "runtime/Class.h"
#include "util/hostModule.h"

namespace orvo::devmenu {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

void drawSorted(std::vector<TableRef> cheats) {
    // Compares the captions byte by byte; the stable sort keeps records with equal captions in the
    // order they came in.
    std::stable_sort(cheats.begin(), cheats.end(), [](const TableRef& a, const TableRef& b) {
        return runtime::toText(a->get("display_caption")) < runtime::toText(b->get("display_caption"));
    });
    for (const auto& cheat : cheats) CheatsHandler::drawCheatButton(cheat);
}

}  // namespace

namespace CheatsView {

void reload() {
    // The path goes first, since its names belong to the tree that is about to be emptied. The new
    // records come in once the server's menu has answered, which may be after the statuses are
    // reset.
    DevMenuState::current().folderPath.clear();
    CheatsList::buildCheatsList();
    CheatsHandler::resetCheatStatuses();
}

void render() {
    auto tools = hostModule<host::DevTools>("CheatsView.render");
    auto imgui = hostModule<host::Imgui>("CheatsView.render");
    if (!tools || !imgui) return;
    auto& menu = DevMenuState::current();
    CheatsHandler::update();
    imgui->Spacing();
    imgui->Spacing();
    std::string search = tools->textInput("cheat search");
    imgui->Spacing();
    imgui->Spacing();
    std::vector<TableRef> found;
    TableRef content = menu.tree;
    tools->newBreadCrumbs();
    if (!search.empty()) {
        found = CheatsList::search(search);
        tools->drawBreadcrumbsButton(" SEARCH \"" + search + "\"");
    } else {
        if (tools->drawBreadcrumbsButton("HOME")) menu.folderPath.clear();
        for (size_t i = 0; i < menu.folderPath.size(); ++i) {
            imgui->SameLine();
            if (tools->drawBreadcrumbsButton(menu.folderPath[i])) {
                // Keeps the folders up to the pressed one: with A, B, C a press on B has i = 1 and
                // leaves A, B. The walk below already uses the shorter path.
                menu.folderPath.resize(i + 1);
                break;
            }
        }
    }
    imgui->SameLine();
    bool reloadPressed = tools->drawReloadCheatsButton();
    imgui->Spacing();
    imgui->Separator();
    std::vector<std::string> folders;
    if (search.empty()) {
        for (const auto& name : menu.folderPath) {
            Value next = content->get(name);
            // A name that is gone, or that now belongs to a cheat, ends the walk, and the last
            // folder reached is shown.
            if (!next.isTable() || CheatsList::isCheat(next)) break;
            content = next.asTable();
        }
        content->forEach([&](const Value& key, const Value& entry) {
            if (CheatsList::isCheat(entry)) {
                found.push_back(entry.asTable());
            } else {
                folders.push_back(runtime::toText(key));
            }
        });
        std::sort(folders.begin(), folders.end());
    }
    tools->startScrollingRegion("cheats scroll");
    // A folder pressed in this frame is appended to this copy and stored at the end, so its
    // content appears from the next frame on.
    std::vector<std::string> path = menu.folderPath;
    for (const auto& folder : folders)
        if (tools->drawCheatFolderButton(folder)) path.push_back(folder);
    if (!folders.empty()) tools->newCheatsLine();
    drawSorted(found);
    tools->endScrollingRegion();
    menu.folderPath = path;
    // The content of this frame was taken before the reload.
    if (reloadPressed) reload();
}

Value loadCheatsView(runtime::ScriptState&, const std::string&) {
    auto m = Table::make();
    runtime::define(m, "reload", [] { reload(); });
    runtime::define(m, "render", [] { render(); });
    return Value(m);
}

}  // namespace CheatsView

namespace QuickAccessView {

void reload() {
    CheatsList::buildRecentsList();
    CheatsHandler::resetCheatStatuses();
}

void render() {
    auto tools = hostModule<host::DevTools>("QuickAccessView.render");
    auto imgui = hostModule<host::Imgui>("QuickAccessView.render");
    if (!tools || !imgui) return;
    CheatsHandler::update();
    bool reloadPressed = tools->drawReloadCheatsButton();
    imgui->Spacing();
    imgui->Separator();
    tools->startScrollingRegion("cheats scroll");
    // A run drawn here may reorder the recents: draw from a copy.
    std::vector<TableRef> recents = DevMenuState::current().recents;
    // Without the size check, resize would pad a shorter list with null records, and those would
    // go to drawCheatButton.
    if (recents.size() > kShown) recents.resize(kShown);
    for (const auto& cheat : recents) CheatsHandler::drawCheatButton(cheat);
    tools->endScrollingRegion();
    if (reloadPressed) reload();
}

Value loadQuickAccessView(runtime::ScriptState&, const std::string&) {
    auto m = Table::make();
    runtime::define(m, "reload", [] { reload(); });
    runtime::define(m, "render", [] { render(); });
    return Value(m);
}

}  // namespace QuickAccessView

void DeveloperToolsManager::init(const TableRef&) {
    auto* state = runtime::ScriptState::current();
    if (!state) return;
    state->bind<host::DevTools>();
    state->bind<host::Imgui>();
    DevMenuState::current();
    // The globals call the C++ functions directly, not the tables that the load functions return,
    // so a script that replaces a field of such a table does not change them.
    auto set = [&](const char* name, auto f) { state->setGlobal(name, Value(runtime::bind(name, std::move(f)))); };
    set("_render_quick_access_menu_ui", [] { QuickAccessView::render(); });
    set("_render_cheats_menu_ui", [] { CheatsView::render(); });
    set("_reload_cheats_list", [] { CheatsView::reload(); });
    set("_render_account_menu_ui", [] { AccountView::render(); });
    set("_reload_account", [] { AccountView::reload(); });
    set("_activate_cheat_by_id", [](const Value& id) {
        // Validated records hold their id as a text, so an id of another type is ignored; an
        // unknown id does nothing either.
        if (!id.isString()) return;
        if (auto cheat = CheatsList::CheatLoaded(id.asString())) CheatsHandler::executeCheat(cheat);
    });
}

Value loadDeveloperToolsManager(runtime::ScriptState& state, const std::string&) {
    Value cls(runtime::Class::of<DeveloperToolsManager>("DeveloperToolsManager"));
    state.setGlobal("DeveloperToolsManager", cls);
    return cls;
}

}  // namespace orvo::devmenu
