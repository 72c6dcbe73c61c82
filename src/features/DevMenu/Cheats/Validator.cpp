/*
 * Brings a cheat record into the one form the menu works with, writing the results into the record
 * itself. validateCheat settles the folder path, the property name and the id first, because the
 * server form and the display texts build on them, and applies the tournaments rules last so that
 * they win. A ScriptError may leave the record half filled, so a caller should not use it after a
 * failure. The tournaments reset is only attached here; it runs when the cheat's function is
 * called.
 */
#include "features/DevMenu/Cheats/Validator.h"

#include "features/DevMenu/Utils/utils.h"
#include "host/modules/Alerts.h"
#include "host/modules/DownloadManager.h"
#include "host/modules/Http.h"
#include "host/modules/SmartAsset.h"
#include "runtime/Bind.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "runtime/Text.h"
#include "util/hostModule.h"

namespace orvo::devmenu::Validator {

using runtime::ScriptError;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// The property a record writes when it names none, by its family.
Value propertyOf(const Value& category, const Value& subCategory) {
    if (!category.isString()) return {};
    const std::string& c = category.asString();
    if (c == "nembra") return "selectedCheat";
    if (c == "events") {
        // Only these two subcategories give an events record a property; any other leaves it
        // absent, as an unlisted category does.
        if (subCategory == Value("eventsCheat")) return "selectedEventCheat";
        if (subCategory == Value("ivokCheat")) return "selectedIVOKCheat";
        return {};
    }
    if (c == "tournaments") return "cheat_tournamentId";
    if (c == "CDS" || c == "ClientCheats" || c == "RavloCheats") return "CLIENT_CHEATS";
    return {};
}

// A text field, the empty text when absent; anything else cannot be shown.
std::string textField(const TableRef& cheat, const char* key) {
    Value v = cheat->get(key);
    if (v.isNil()) return "";
    if (!v.isString())
        throw ScriptError(std::string("cheat ") + key + " must be a text, not a " + std::string(runtime::typeName(v)));
    return v.asString();
}

// Drops a match asset's package so that it downloads afresh, unless it is still loading.
void resetMatchAsset(const std::string& key) {
    auto downloads = hostModule<host::DownloadManager>("tournaments cheat");
    auto assets = hostModule<host::SmartAsset>("tournaments cheat");
    if (!downloads || !assets) throw ScriptError("the host offers no DownloadManager or SmartAsset");
    std::string bundles[] = {key + "_asset", key + "_script"};
    TableRef details[2];
    // Both bundles' details are read before anything is removed, because their versions are still
    // needed for the deletion at the end.
    for (int i = 0; i < 2; ++i) details[i] = downloads->getBundleDetails(bundles[i]);
    for (const auto& d : details) {
        // Only an explicit false holds the reset back. The return comes before destroy, so one
        // bundle still loading keeps both bundles of this key.
        if (runtime::field(d, "isLoaded") == Value(false)) {
            if (auto alerts = hostModule<host::Alerts>("tournaments cheat"))
                alerts->showSimpleAlert("Cheat Error", "called the cheat too early! wait for download to finish", "OK",
                                        false);
            return;
        }
    }
    assets->destroy(key);
    for (int i = 0; i < 2; ++i)
        downloads->deleteBundleAndCache(bundles[i], "SMART_ASSET",
                                        runtime::toText(runtime::field(details[i], "version")));
}

Value tournamentsReset() {
    return Value(runtime::Function::closure(
        [](runtime::Args) -> Value {
            resetMatchAsset("MatchAsset");
            resetMatchAsset("MatchAssetTeams");
            return {};
        },
        "tournamentsReset"));
}

}  // namespace

TableRef validateCheat(const TableRef& cheat) {
    if (!cheat) throw ScriptError("a cheat must be a record");
    Value caption = cheat->get("caption");
    // The caption is required because the id falls back to it and the display texts are built from
    // it.
    if (!caption.isString()) throw ScriptError("a cheat needs a text caption");

    Value path = cheat->get("hierarchy_position");
    // The category stands in only for an absent path: category "events" alone gives the folder
    // "events", while an empty path goes to "miscellaneous" whatever the category is.
    if (path.isNil()) path = cheat->get("category");
    if (path.isNil()) path = "";
    if (!path.isString()) throw ScriptError("a cheat's folder path must be a text");
    if (path.asString().empty()) path = "miscellaneous";
    cheat->set("hierarchy_position", path);

    if (cheat->get("contextConfigPropertyName").isNil())
        cheat->set("contextConfigPropertyName", propertyOf(cheat->get("category"), cheat->get("subCategory")));

    Value id = cheat->get("cheat_id");
    // From here on the id is a text, whether it came as a number, as a text or from the caption;
    // the server URL below relies on it being set.
    if (id.isNil()) id = caption;
    if (!id.isString() && !id.isNumber()) throw ScriptError("a cheat id must be a text");
    cheat->set("cheat_id", runtime::toText(id));

    const std::string& captionText = caption.asString();
    std::string subtitle = textField(cheat, "subtitle");
    std::string description = textField(cheat, "description");
    cheat->set("subtitle", subtitle);
    cheat->set("description", description);
    std::string displayDescription;
    // Stays empty without a description, even when there is a subtitle. Caption "A", subtitle "B"
    // and description "C" give "A", "B", an empty line and "C".
    if (!description.empty())
        displayDescription = captionText + (subtitle.empty() ? "" : "\n" + subtitle) + "\n\n" + description;
    cheat->set("display_description", displayDescription);

    if (cheat->get("server_cheat").truthy()) {
        if (cheat->get("url").isNil()) {
            Value number = cheat->get("id");
            auto http = hostModule<host::Http>("validateCheat");
            if (!http) throw ScriptError("the host offers no Http");
            // The id is outside data: encoded, it stays one query value.
            cheat->set("url",
                       http->getUrlForSubDomain("login") + "v2/cheat/cheat?id=" +
                           runtime::percentEncode(runtime::toText(number.isNil() ? cheat->get("cheat_id") : number)));
        }
        if (cheat->get("query_string_params").isNil()) {
            Value names = cheat->get("params");
            Value values = cheat->get("defaultValues");
            if (!names.isTable() || !values.isTable())
                throw ScriptError("a server cheat needs query_string_params or params with defaultValues");
            auto query = Table::make();
            // Names and defaults are paired by position, and a name without a default is left out:
            // params "coins", "level" with the single default 500 give only coins = 500.
            for (size_t i = 1; i <= names.asTable()->length(); ++i) {
                Value name = names.asTable()->get(i);
                Value value = values.asTable()->get(i);
                if (!value.isNil()) query->set(runtime::toText(name), value);
            }
            cheat->set("query_string_params", query);
        }
        if (cheat->get("HTTP_method").isNil()) cheat->set("HTTP_method", "GET");
    }

    // The name is formatted before it is clipped, so the spaces that formatName inserts count
    // towards the limit. The subtitle keeps its wording and is only clipped.
    cheat->set("display_caption", utils::clip(utils::formatName(captionText)));
    cheat->set("display_subtitle", utils::clip(subtitle));

    if (cheat->get("category") == Value("tournaments")) {
        // Overrides what the record or the steps above have set: the property name, the URL, even
        // one just built for a server cheat, and the function to call.
        cheat->set("contextConfigPropertyName", "cheat_tournamentId");
        cheat->set("contextConfigPropertyValue", cheat->get("tournamentId"));
        cheat->set("url", Value());
        cheat->set("functionToCall", tournamentsReset());
    }
    return cheat;
}

Value loadValidator(runtime::ScriptState&, const std::string&) {
    auto m = Table::make();
    runtime::define(m, "validateCheat", [](const TableRef& cheat) { return Value(validateCheat(cheat)); });
    return Value(m);
}

}  // namespace orvo::devmenu::Validator
