/*
 * Builds the menu's cheats from the server, the asset contexts and the client table, and keeps
 * them both as a flat list and as a tree of folders. All sources pass through addCheat, which
 * validates, marks and files a record. buildCheatsList empties both stores and fills them again
 * once the server has answered, so lookups before that find nothing. The recently used ids persist
 * in the local cache, and the recents list is derived from them by looking up loaded cheats.
 * Everything else lives in DevMenuState.
 */
#include "features/DevMenu/Cheats/CheatsList.h"

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"
#include "features/DevMenu/Cheats/Validator.h"
#include "features/DevMenu/DevMenuState.h"
#include "features/DevMenu/Utils/utils.h"
#include "features/DevMenu/config/clientCheats.h"
#include "host/modules/Analytics.h"
#include "host/modules/Http.h"
#include "host/modules/LocalCache.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/SmartAsset.h"
#include "runtime/Bind.h"
#include "runtime/Text.h"
#include "util/hostModule.h"

namespace orvo::devmenu::CheatsList {

using runtime::Table;
using runtime::Value;

namespace {

TableRef listOf(const std::vector<TableRef>& records) {
    auto out = Table::make();
    for (const auto& r : records) out->append(Value(r));
    return out;
}

// Ids are stored with a closing bar: "a|b|" gives a and b, and the empty piece after the last bar
// is dropped. A missing cache or an empty text gives no ids.
std::vector<std::string> storedRecents() {
    std::vector<std::string> ids;
    auto cache = hostModule<host::LocalCache>("CheatsList");
    std::string text = cache ? cache->readFromLocalCache(kRecentsKey).value_or("") : "";
    size_t at = 0;
    while (at <= text.size()) {
        size_t bar = text.find('|', at);
        if (bar == std::string::npos) bar = text.size();
        if (bar > at) ids.push_back(text.substr(at, bar - at));
        at = bar + 1;
    }
    return ids;
}

// Goes down through the folders and compares only the cheats' own keys, not folder names. The
// needle must already be in lower case; an empty one matches all cheats in the tree.
void collectMatches(const TableRef& folder, const std::string& needle, std::vector<TableRef>& out) {
    folder->forEach([&](const Value& key, const Value& entry) {
        if (!entry.isTable()) return;
        if (isCheat(entry)) {
            if (runtime::toLower(runtime::toText(key)).find(needle) != std::string::npos)
                out.push_back(entry.asTable());
        } else {
            collectMatches(entry.asTable(), needle, out);
        }
    });
}

}  // namespace

bool isCheat(const Value& entry) { return runtime::field(entry, "IS_CHEAT") == Value(kLeafMark); }

// The caption is the last part of the path: position "A/B" with caption "C" gives three segments,
// each passed through formatName. A slash within the caption opens a further level, while one at
// the very end adds no segment.
std::vector<std::string> pathOf(const TableRef& cheat) {
    std::string whole =
        runtime::toText(cheat->get("hierarchy_position")) + "/" + runtime::toText(cheat->get("caption"));
    std::vector<std::string> segments;
    size_t at = 0;
    for (size_t bar; (bar = whole.find('/', at)) != std::string::npos; at = bar + 1)
        segments.push_back(utils::formatName(whole.substr(at, bar - at)));
    if (at < whole.size()) segments.push_back(utils::formatName(whole.substr(at)));
    return segments;
}

void addCheat(const TableRef& cheat) {
    // A record that fails validation is left out without a message, so one bad entry does not stop
    // the rest of its source.
    if (runtime::protectedCall([&] { Validator::validateCheat(cheat); })) return;
    std::string id = runtime::toText(cheat->get("cheat_id"));
    // A repeated id is reported but still added. CheatLoaded goes through the list in load order,
    // so it keeps returning the earlier record.
    if (CheatLoaded(id)) {
        if (auto analytics = hostModule<host::Analytics>("CheatsList.addCheat"))
            analytics->reportAnalytics("DEV_TOOLS", utils::analyticsContext(id), "Duplicate_cheat_ID", Table::make());
    }
    // The mark is what tells a cheat from a folder, both being tables, so it has to be set before
    // the record enters the tree.
    cheat->set("IS_CHEAT", kLeafMark);
    auto& menu = DevMenuState::current();
    menu.cheats.push_back(cheat);
    auto segments = pathOf(cheat);
    TableRef level = menu.tree;
    // Walks all segments but the last and creates folders that do not exist yet; the last segment
    // is the cheat's own key.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        Value next = level->get(segments[i]);
        // A path through a cheat's name would write into that cheat's record: the record stays in the list only.
        if (isCheat(next)) return;
        if (!next.isTable()) {
            next = Value(Table::make());
            level->set(segments[i], next);
        }
        level = next.asTable();
    }
    // A later cheat with the same path takes this place in the tree, while both remain in the
    // list.
    if (!segments.empty()) level->set(segments.back(), Value(cheat));
}

void buildCheatsList() {
    auto& menu = DevMenuState::current();
    menu.cheats.clear();
    menu.tree = Table::make();
    // The other sources wait for the server's answer, so server cheats come first in the list and
    // win lookups of a shared id. Recents come last because they can only be resolved against the
    // loaded cheats.
    addServerCheats([] {
        addCheatsFromOtherContexts();
        addClientCheatsList();
        buildRecentsList();
    });
}

// Calls done on each way out: without an Http module at once, otherwise after the answer,
// successful or not. The local cheats therefore load even when the server gives none.
void addServerCheats(std::function<void()> done) {
    auto http = hostModule<host::Http>("CheatsList.addServerCheats");
    if (!http) {
        done();
        return;
    }
    std::string url = http->getUrlForSubDomain("login") + "v2/cheat/menu";
    if (auto slots = hostModule<host::SlotsGame>()) {
        // With a machine open, its uiName is looked up in the context configuration to find a
        // gameId, which narrows the menu as "?gameId=...". If any link of that chain is absent,
        // the plain address is used.
        if (auto machine = slots->getCurrent()) {
            Value uiName = runtime::field(machine->getGameData(), "uiName");
            if (uiName.isString()) {
                Value gameId = ReadOnlyContextConfigBase::getString("gameId", uiName);
                if (gameId.isString() && !gameId.asString().empty())
                    url += "?gameId=" + runtime::percentEncode(gameId.asString());
            }
        }
    }
    auto answer = runtime::Function::closure(
        [done = std::move(done)](runtime::Args args) -> Value {
            const Value& response = runtime::argAt(args, 0);
            Value list = runtime::field(runtime::field(response, "payload"), "payload");
            if (runtime::field(response, "success").truthy() && list.isTable()) {
                // Script lists count from 1, so the loop includes length(). Entries that are not
                // tables are skipped.
                for (size_t i = 1; i <= list.asTable()->length(); ++i) {
                    Value record = list.asTable()->get(i);
                    if (!record.isTable()) continue;
                    // Set before addCheat, so the record already carries its origin when it is
                    // validated and filed.
                    record.asTable()->set("server_cheat", true);
                    addCheat(record.asTable());
                }
            }
            done();
            return {};
        },
        "CheatsList.onMenu");
    http->sendRequestNew(url, Value(), answer, "GET");
}

void addCheatsFromOtherContexts() {
    auto assets = hostModule<host::SmartAsset>("CheatsList.addCheatsFromOtherContexts");
    if (!assets) return;
    for (const auto& key : assets->getSmartAssetsList()) {
        // The asset's key selects the context to read; assets whose context has no cheats table
        // are passed over.
        Value list = ReadOnlyContextConfigBase::getProperty("cheats", key);
        if (!list.isTable()) continue;
        for (size_t i = 1; i <= list.asTable()->length(); ++i) addCheat(list.asTable()->get(i).asTable());
    }
}

void addClientCheatsList() {
    TableRef table = clientCheats::table();
    for (size_t i = 1; i <= table->length(); ++i) addCheat(table->get(i).asTable());
}

void buildRecentsList() {
    auto& menu = DevMenuState::current();
    menu.recents.clear();
    // Ids without a loaded cheat are left out of the list but stay in the cache, so they return
    // once their cheat is loaded again.
    for (const auto& id : storedRecents())
        if (auto cheat = CheatLoaded(id)) menu.recents.push_back(cheat);
}

void addCheatToRecents(const TableRef& cheat) {
    std::string id = runtime::toText(cheat->get("cheat_id"));
    // The new id goes first and its old entry is skipped: running b with "a|b|" stored writes
    // "b|a|". Working from the stored ids rather than the list keeps those of cheats not loaded
    // now.
    std::string text = id + "|";
    for (const auto& stored : storedRecents())
        if (stored != id) text += stored + "|";
    if (auto cache = hostModule<host::LocalCache>("CheatsList.addCheatToRecents"))
        cache->writeToLocalCache(kRecentsKey, text);
    // Rebuilt from the cache, so the visible list follows what was really stored.
    buildRecentsList();
}

TableRef CheatLoaded(const std::string& cheatId) {
    for (const auto& cheat : DevMenuState::current().cheats)
        if (cheat->get("cheat_id") == Value(cheatId)) return cheat;
    return nullptr;
}

std::vector<TableRef> search(const std::string& searchInput) {
    std::vector<TableRef> out;
    // The input is lowered here, as collectMatches lowers only the keys.
    collectMatches(DevMenuState::current().tree, runtime::toLower(searchInput), out);
    return out;
}

Value loadCheatsList(runtime::ScriptState&, const std::string&) {
    auto m = Table::make();
    runtime::define(m, "buildCheatsList", [] { buildCheatsList(); });
    runtime::define(m, "addCheat", [](const TableRef& cheat) {
        if (cheat) addCheat(cheat);
    });
    runtime::define(m, "addServerCheats", [](const runtime::FunctionRef& callback) {
        // The script's callback is optional; loading goes ahead without one.
        addServerCheats([callback] {
            if (callback) (*callback)({});
        });
    });
    runtime::define(m, "addCheatsFromOtherContexts", [] { addCheatsFromOtherContexts(); });
    runtime::define(m, "addClientCheatsList", [] { addClientCheatsList(); });
    runtime::define(m, "buildRecentsList", [] { buildRecentsList(); });
    runtime::define(m, "addCheatToRecents", [](const TableRef& cheat) {
        if (cheat) addCheatToRecents(cheat);
    });
    runtime::define(m, "CheatLoaded", [](const std::string& id) { return Value(CheatLoaded(id)); });
    runtime::define(m, "search", [](const std::string& text) { return Value(listOf(search(text))); });
    // The state's fields, read afresh: the module table itself holds none of them.
    runtime::define(m, "getCheats", [] { return Value(listOf(DevMenuState::current().cheats)); });
    runtime::define(m, "getHierarchyTree", [] { return Value(DevMenuState::current().tree); });
    runtime::define(m, "getRecents", [] { return Value(listOf(DevMenuState::current().recents)); });
    return Value(m);
}

}  // namespace orvo::devmenu::CheatsList
