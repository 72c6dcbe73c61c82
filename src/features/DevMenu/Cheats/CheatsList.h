#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::devmenu::CheatsList {

using runtime::TableRef;

// The local-cache key of the recent cheat ids ("id|" each, newest first).
inline constexpr const char* kRecentsKey = "CHEATS_RESENTS";
inline constexpr const char* kLeafMark = "CHEAT_CHEAT";

// Empties the list and the tree, then loads the server's menu, the other smart assets' cheats, the client
// table and the recents, in that order, once the menu has answered.
void buildCheatsList();
// Normalises (a record that fails is dropped), reports a duplicate id, marks and adds the record.
void addCheat(const TableRef& cheat);
// Requests the server's menu, adds its records, then calls `done` (after a failure too).
void addServerCheats(std::function<void()> done);
void addCheatsFromOtherContexts();
void addClientCheatsList();
void buildRecentsList();
void addCheatToRecents(const TableRef& cheat);
// The first loaded record with the id, or null.
TableRef CheatLoaded(const std::string& cheatId);
// The cheats the tree shows whose formatted caption holds the text, letter case aside; no fixed order.
std::vector<TableRef> search(const std::string& searchInput);
// The folder names of a record's place in the tree, the last one its own name.
std::vector<std::string> pathOf(const TableRef& cheat);
bool isCheat(const runtime::Value& entry);

// The module body of "Cheats/CheatsList": the functions above and the fields `cheats`, `hierarchy_tree` and
// `recents` as they stand at each read.
runtime::Value loadCheatsList(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu::CheatsList
