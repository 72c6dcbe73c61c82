/*
 * Turns key and value texts into the settings the desktop's venue modules read, and registers the
 * configured smart assets. apply trims the value, finds the key among fixed names or under the
 * smart asset prefix, and assigns only once the value has parsed, so a refused text changes
 * nothing. machine looks a record up in the stored games list, and presetSmartAssets walks the
 * stored asset records in key order.
 */
#include "host/desktop/DesktopLobbySettings.h"

#include "host/core/Json.h"
#include "host/modules/SmartAsset.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "runtime/Text.h"

namespace host {

using runtime::Table;
using runtime::Value;

// The whole text has to match one of the words: "ON" gives true, but " on " gives nothing, because
// trimming is left to the caller, as apply does.
std::optional<bool> parseSettingBool(std::string_view text) {
    std::string t = runtime::toLower(text);
    if (t == "true" || t == "yes" || t == "on" || t == "1") return true;
    if (t == "false" || t == "no" || t == "off" || t == "0") return false;
    return std::nullopt;
}

std::map<std::string, Value, std::less<>> DesktopLobbySettings::defaultSmartAssets() {
    return {{"Ustrel", Value(Table::record({{"asset", "Ustrel"}, {"version", "1"}}))}};
}

Value DesktopLobbySettings::machine(std::string_view uiName) const {
    if (!games.isTable()) return {};
    Value found;
    // Elements that are not tables are skipped, and returning false on a match ends the walk, so
    // the first of two machines with the same ui name wins.
    games.asTable()->forEach([&](const Value&, const Value& record) {
        if (record.isTable() && record.asTable()->get("uiName") == Value(uiName)) {
            found = record;
            return false;
        }
        return true;
    });
    return found;
}

std::optional<bool> DesktopLobbySettings::apply(std::string_view key, std::string_view value, std::string_view where,
                                                std::vector<std::string>& warnings) {
    value = runtime::trimSpace(value);
    // Its false means "known key, value refused", which callers can tell from the empty result for
    // an unknown key.
    auto bad = [&](std::string_view expected) {
        warnings.push_back("[WARN] " + std::string(where) + ": bad value \"" + std::string(value) + "\" for " +
                           std::string(key) + ", expected " + std::string(expected) + "; keeping the one before");
        return false;
    };
    // Checks only that the JSON parses to a table, not what the table holds; readers of the
    // setting have to cope with odd records, as machine does.
    auto table = [&]() -> std::optional<Value> {
        auto parsed = parseJson(value);
        if (!parsed || !parsed->isTable()) return std::nullopt;
        return parsed;
    };
    // An empty text unsets a name.
    auto name = [&](Value& field) {
        field = value.empty() ? Value() : Value(value);
        return true;
    };

    if (key == "utils.memoryLow") {
        auto b = parseSettingBool(value);
        if (!b) return bad("true or false");
        memoryLow = *b;
        return true;
    }
    if (key == "utils.fbConnected") {
        // Tested before the boolean words, which do not include it. The match is exact, so "none"
        // unsets the state while "None" is refused.
        if (value == "none") {
            fbConnected = Value();
            return true;
        }
        auto b = parseSettingBool(value);
        if (!b) return bad("true, false or none");
        fbConnected = *b;
        return true;
    }
    if (key == "slots.games") {
        auto list = table();
        if (!list) return bad("a JSON list of machine records");
        games = *list;
        return true;
    }
    if (key == "slots.current") {
        currentMachine = std::string(value);
        return true;
    }
    if (key == "slots.canLeave") {
        auto b = parseSettingBool(value);
        if (!b) return bad("true or false");
        canLeaveGame = *b;
        return true;
    }
    if (key == "slots.bonusGamesInCasino") {
        auto n = runtime::parseNumber(value);
        if (!n || *n < 0) return bad("0 or more");
        bonusGamesInCasino = *n;
        return true;
    }
    if (key == "slots.currBonusUIName") return name(currBonusUIName);
    if (key == "slots.runOnDownloadBonusUIName") return name(runOnDownloadBonusUIName);
    if (key == "frame.sceneId") {
        frameSceneId = std::string(value);
        return true;
    }
    constexpr std::string_view assetPrefix = "smartAsset.";
    // The size test makes a bare "smartAsset." an unknown key instead of an asset with an empty
    // name.
    if (key.starts_with(assetPrefix) && key.size() > assetPrefix.size()) {
        std::string assetKey(key.substr(assetPrefix.size()));
        if (value.empty() || value == "none") {
            // Also the way to remove the default "Ustrel" record.
            smartAssets.erase(assetKey);
            return true;
        }
        auto record = table();
        if (!record) return bad("a JSON object, or none");
        smartAssets[assetKey] = *record;
        return true;
    }
    return std::nullopt;
}

void presetSmartAssets(SmartAsset& smartAsset, const DesktopLobbySettings& settings) {
    for (const auto& [key, record] : settings.smartAssets) {
        const auto& r = record.asTable();
        if (!r) continue;
        // A record without "asset" registers an empty text, not nil.
        smartAsset.setData(key, r->has("asset") ? r->get("asset") : Value(""), r->get("data"), r->get("version"),
                           r->get("addParams"));
        if (r->has("assetUrlPackage"))
            smartAsset.setAssetUrlPackage(key, r->get("assetUrlPackage"), r->get("assetUrlPackageVer"));
    }
}

}  // namespace host
