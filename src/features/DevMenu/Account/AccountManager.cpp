/*
 * Lets the developer menu show and edit the account's properties and offer a cheat that deletes
 * the user. reset fetches the property records and stores them in DevMenuState;
 * AccountView::render draws them and passes entered text to ChangeProperty, which posts it and
 * updates the record when the answer comes. A record's status goes from idle to pending, then to
 * complete or failed, and a timer returns it to idle. Answers look the record up again by name,
 * since reset may have replaced it meanwhile.
 */
#include "features/DevMenu/Account/AccountManager.h"

#include <cmath>

#include "features/DevMenu/Cheats/CheatsHandler.h"
#include "features/DevMenu/Cheats/Validator.h"
#include "features/DevMenu/DevMenuState.h"
#include "features/DevMenu/Utils/utils.h"
#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/DevTools.h"
#include "host/modules/Http.h"
#include "host/modules/Imgui.h"
#include "host/modules/Timer.h"
#include "runtime/Bind.h"
#include "runtime/NumberText.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::devmenu::AccountManager {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// The app-configuration key of the word the server requires before it deletes a user. It is a setting, so that
// no build carries it.
constexpr const char* kDeleteWordKey = "deleteUserParam";

std::string loginBase() {
    auto http = hostModule<host::Http>("AccountManager");
    return http ? http->getUrlForSubDomain("login") : std::string();
}

// Built on the first call and kept in the menu state. Both callers obtain the Http module before
// they call, which matters because later calls return whatever was built first.
const std::string& editUrl() {
    auto& menu = DevMenuState::current();
    if (menu.accountEditUrl.empty()) menu.accountEditUrl = loginBase() + "v2/cheats/user/edit";
    return menu.accountEditUrl;
}

bool numeric(const std::string& type) { return type == "DOUBLE" || type == "INTEGER"; }

std::string typeOf(const std::string& property) {
    return runtime::toText(runtime::field(properties()->get(property), "type"));
}

// A name without a record is ignored, so a late timer or answer does not create a half-filled one.
void setStatus(const std::string& property, int status) {
    Value record = properties()->get(property);
    if (record.isTable()) record.asTable()->set("status", status);
}

// Back to idle two seconds after the answer.
void idleLater(const std::string& property) {
    auto timer = hostModule<host::Timer>("AccountManager");
    if (!timer) return;
    // The closure keeps its own copy of the name, because the caller's string may be gone when the
    // timer fires.
    timer->createTimer(2, 1, Value(),
                       runtime::Function::closure(
                           [property](runtime::Args) -> Value {
                               setStatus(property, CheatsHandler::kIdle);
                               return {};
                           },
                           "AccountManager.idle"));
}

// Spaces become underscores in the parameter text only: property "first name" with value "a b"
// gives "property=first_name,new_value=a_b", while the separate property argument stays "first
// name".
void reportChange(const std::string& property, const std::string& newValue, const char* action) {
    auto underscored = [](std::string text) {
        for (char& c : text)
            if (c == ' ') c = '_';
        return text;
    };
    std::string params = "property=" + underscored(property) + ",new_value=" + underscored(newValue);
    if (auto analytics = hostModule<host::Analytics>("AccountManager"))
        analytics->reportAnalytics("DEV_TOOLS", property, action, Table::array({Value(params)}));
}

}  // namespace

TableRef properties() { return DevMenuState::current().accountProperties; }

// Built once per menu state and then shared by the module loaders and render, so a delete word
// configured after the first call is not picked up.
TableRef cheats() {
    auto& menu = DevMenuState::current();
    if (menu.accountCheats) return menu.accountCheats;
    auto body = Table::make();
    if (auto config = hostModule<host::AppConfig>()) {
        // Without the setting the request body stays empty: "param" is left out rather than sent
        // blank.
        if (auto word = config->getString(kDeleteWordKey)) body->set("param", *word);
    }
    auto deleteUser = Table::record(
        {{"cheat_id", "DeleteUser"},
         {"caption", "Delete User"},
         {"subtitle", "Delete the current user"},
         {"description",
          "When activated, the current user will be deleted completely. When logging back in with this user, it will "
          "be treated as a new user by all means.\nAre you sure you want to delete the user?"},
         {"url", loginBase() + "v2/cheats/user/edit/delete"},
         {"HTTP_method", "POST"},
         {"HTTP_post_params", Value(body)},
         {"double_check", true}});
    // The record passes through the validator before the menu state holds it, so users of the
    // shared list see it only afterwards.
    Validator::validateCheat(deleteUser);
    menu.accountCheats = Table::array({Value(deleteUser)});
    return menu.accountCheats;
}

// Pairs a server property with the app-configuration key that mirrors it. reset reads the shown
// value through this pairing and ChangeProperty writes the new one back through it, so a changed
// pair affects both directions. A property without a pair gives an empty string.
std::string mirrorKey(const std::string& property) {
    if (property == "balance") return "coins";
    if (property == "purchaseSum") return "ps";
    if (property == "level") return "casinoLevel";
    return "";
}

// "2.5" passes as DOUBLE but fails as INTEGER, because floor gives 2; "3.0" passes as both, since
// the number is compared and not its spelling. Types other than these two accept any text.
bool acceptsValue(const std::string& type, const std::string& text) {
    if (!numeric(type)) return true;
    auto n = runtime::toNumber(Value(text));
    if (!n) return false;
    return type == "DOUBLE" || std::floor(*n) == *n;
}

// Returns before the answer is in, so properties() keeps its old records until then. Records in
// the answer replace those of the same name, and names the answer lacks stay as they were.
void reset() {
    auto http = hostModule<host::Http>("AccountManager.reset");
    if (!http) return;
    auto answer = runtime::Function::closure(
        [](runtime::Args args) -> Value {
            const Value& response = runtime::argAt(args, 0);
            // The list sits below two nested payloads. A failed answer, or one without a table
            // there, leaves the stored records untouched.
            Value list = runtime::field(runtime::field(runtime::field(response, "payload"), "payload"), "properties");
            if (!runtime::field(response, "success").truthy() || !list.isTable()) return {};
            auto config = hostModule<host::AppConfig>();
            list.asTable()->forEach([&](const Value& name, const Value& record) {
                if (!record.isTable()) return;
                TableRef r = record.asTable();
                std::string property = runtime::toText(name);
                r->set("status", CheatsHandler::kIdle);
                // The value shown comes from the app configuration and overwrites any "value" in
                // the answer. It stays empty for a type that is not numeric or when the
                // configuration gives no number.
                std::string shown;
                if (numeric(runtime::toText(r->get("type"))) && config) {
                    if (auto n = config->getNumber(mirrorKey(property))) shown = runtime::numberText(*n);
                }
                r->set("value", shown);
                properties()->set(property, record);
            });
            return {};
        },
        "AccountManager.onProperties");
    http->sendRequestNew(editUrl(), Value(), answer, "GET");
}

void ChangeProperty(const std::string& property, const std::string& newValue) {
    std::string type = typeOf(property);
    if (!acceptsValue(type, newValue)) {
        if (auto alerts = hostModule<host::Alerts>("AccountManager.ChangeProperty"))
            alerts->showSimpleAlert("Invalid input provided.", "Please provide an input of type: " + type,
                                    "Hmmm... Okay", false);
        return;
    }
    log("change property request. property name=\"" + property + ", value=(" + newValue + ")");
    auto http = hostModule<host::Http>("AccountManager.ChangeProperty");
    if (!http) return;
    // Set only once the Http module is there, because it is the answer closure that leads out of
    // pending.
    setStatus(property, CheatsHandler::kPending);
    auto answer = runtime::Function::closure(
        [property, newValue, type](runtime::Args args) -> Value {
            const Value& response = runtime::argAt(args, 0);
            Value payload = runtime::field(response, "payload");
            if (!runtime::field(response, "success").truthy() || !payload.isTable()) {
                propertyChangeFailed(property, newValue);
                setStatus(property, CheatsHandler::kFailed);
                idleLater(property);
                return {};
            }
            Value inner = runtime::field(payload, "payload");
            // Both answer shapes are accepted: shouldRestartApp may sit in a second payload inside
            // the first, or directly in the first when there is no second.
            Value data = inner.isNil() ? payload : inner;
            Value record = properties()->get(property);
            if (record.isTable()) {
                record.asTable()->set("value", newValue);
                record.asTable()->set("status", CheatsHandler::kComplete);
            }
            if (auto config = hostModule<host::AppConfig>("AccountManager")) {
                // A numeric property is written as a number, so "250" is stored as 250 and reset
                // can read it back with getNumber.
                auto n = runtime::toNumber(Value(newValue));
                config->setProperty(mirrorKey(property), numeric(type) && n ? Value(*n) : Value(newValue));
            }
            if (runtime::field(data, "shouldRestartApp").truthy())
                CheatsHandler::offerRestart("Property " + property + " changed successfully");
            idleLater(property);
            propertyChangeSuccess(property, newValue);
            return {};
        },
        "AccountManager.onChange");
    http->sendRequestNew(editUrl(), Value(), answer, "POST",
                         Value(Table::record({{"propertyName", property}, {"value", newValue}})));
}

void propertyChangeSuccess(const std::string& property, const std::string& newValue) {
    reportChange(property, newValue, "Account_Property_Changed_Successfully");
}

void propertyChangeFailed(const std::string& property, const std::string& newValue) {
    reportChange(property, newValue, "Account_Property_Change_Failed");
}

Value loadAccountManager(runtime::ScriptState&, const std::string&) {
    // The result is not needed here: the call fills the menu state's cheat list at load time.
    cheats();
    auto m = Table::make();
    runtime::define(m, "reset", [] { reset(); });
    runtime::define(m, "ChangeProperty", [](const Value& property, const Value& value) {
        // ChangeProperty works on text, so a number passed by a script is turned into text first
        // and parsed again by acceptsValue.
        ChangeProperty(runtime::toText(property), runtime::toText(value));
    });
    runtime::define(m, "propertyChangeSuccess", [](const Value& p, const Value& v) {
        propertyChangeSuccess(runtime::toText(p), runtime::toText(v));
    });
    runtime::define(m, "propertyChangeFailed", [](const Value& p, const Value& v) {
        propertyChangeFailed(runtime::toText(p), runtime::toText(v));
    });
    runtime::define(m, "getAccountProperties", [] { return Value(properties()); });
    runtime::define(m, "getCheats", [] { return Value(cheats()); });
    return Value(m);
}

// The module is the shared list itself, so a script that alters it alters what render draws.
Value loadAccountCheats(runtime::ScriptState&, const std::string&) { return Value(cheats()); }

}  // namespace orvo::devmenu::AccountManager

namespace orvo::devmenu::AccountView {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

void reload() { AccountManager::reset(); }

void render() {
    auto tools = hostModule<host::DevTools>("AccountView.render");
    auto imgui = hostModule<host::Imgui>("AccountView.render");
    if (!tools || !imgui) return;
    // A change may replace a record while the tab draws: walk a snapshot.
    for (const auto& [name, record] : AccountManager::properties()->entries()) {
        imgui->NewLine();
        std::string property = runtime::toText(name);
        Value value = runtime::field(record, "value");
        // The status is read as a number without a check, relying on reset, which gives each
        // record a status before storing it.
        std::string entered =
            tools->drawAccountTextInput(utils::formatName(property), value.isNil() ? "" : runtime::toText(value),
                                        runtime::field(record, "status").asNumber());
        // Empty text counts as nothing entered, so a property cannot be set to an empty value from
        // this tab.
        if (!entered.empty()) AccountManager::ChangeProperty(property, entered);
    }
    imgui->NewLine();
    imgui->NewLine();
    TableRef cheats = AccountManager::cheats();
    // Script tables count from 1, so the loop runs from 1 up to and including the length.
    for (size_t i = 1; i <= cheats->length(); ++i) CheatsHandler::drawCheatButton(cheats->get(i).asTable());
}

Value loadAccountView(runtime::ScriptState&, const std::string&) {
    auto m = Table::make();
    runtime::define(m, "reload", [] { reload(); });
    runtime::define(m, "render", [] { render(); });
    return Value(m);
}

}  // namespace orvo::devmenu::AccountView
