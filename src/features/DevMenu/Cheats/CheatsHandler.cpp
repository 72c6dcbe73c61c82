/*
 * Runs a cheat record as a chain of optional steps and tracks its progress by counting started and
 * finished activities per cheat id. A press on a drawn button leads through executeCheat to
 * execute, which guards steps against script errors. Steps that need an answer leave a closure
 * behind and return; the closure marks the answer in the shared Run and calls execute again from
 * the top. Counts, the request flag and the codes already reported live in DevMenuState, where the
 * status query and update read them.
 */
#include "features/DevMenu/Cheats/CheatsHandler.h"

#include <functional>

#include "clientUtils/contextConfigFolder/ReadWriteContextConfig.h"
#include "features/DevMenu/Cheats/CheatKeyboardView.h"
#include "features/DevMenu/Cheats/CheatsList.h"
#include "features/DevMenu/DevMenuState.h"
#include "features/DevMenu/Utils/utils.h"
#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/DevTools.h"
#include "host/modules/Events.h"
#include "host/modules/Http.h"
#include "host/modules/ScriptUtils.h"
#include "runtime/Bind.h"
#include "runtime/ScriptError.h"
#include "runtime/Text.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::devmenu::CheatsHandler {

using runtime::ScriptError;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// What a run remembers across its pauses; a new start of the cheat begins with a new one.
struct Run {
    // The caller's own record, not a copy: values written during a run, such as the keyboard text,
    // stay in it afterwards.
    TableRef cheat;
    bool confirmed = false;
    bool textReceived = false;
};

std::string idOf(const TableRef& cheat) { return runtime::toText(cheat->get("cheat_id")); }
std::string captionOf(const TableRef& cheat) { return runtime::toText(cheat->get("caption")); }

// Each start needs a matching finish, since a status is pending while toComplete exceeds
// completed. One request takes the pair from 1/0 (pending) to 1/1 (complete).
void startActivity(const std::string& id) { DevMenuState::current().statuses[id].toComplete += 1; }
void finishActivity(const std::string& id) { DevMenuState::current().statuses[id].completed += 1; }

// The record for the log, with the body of a request hidden: it may hold a word the server requires.
Value printable(const TableRef& cheat) {
    Value body = cheat->get("HTTP_post_params");
    if (!body.isTable()) return Value(cheat);
    auto shown = cheat->copy();
    auto hidden = Table::make();
    // The keys stay readable and only the values are masked. The masked table is a new one, so the
    // live record keeps the body it has to send.
    body.asTable()->forEach([&](const Value& k, const Value&) { hidden->set(k, "<hidden>"); });
    shown->set("HTTP_post_params", Value(hidden));
    return Value(shown);
}

// The request goes to the cheat server only: an address from the menu or another package cannot point the
// developer's session anywhere else.
bool onCheatServer(const std::string& url) {
    auto http = hostModule<host::Http>();
    if (!http) return false;
    std::string base = http->getUrlForSubDomain("login");
    // An empty base would be a prefix of every address, so it is refused. An address with ".." is
    // refused too, as it could climb out of the base path after passing the prefix test.
    return !base.empty() && url.compare(0, base.size(), base) == 0 && url.find("..") == std::string::npos;
}

void execute(const std::shared_ptr<Run>& run, bool continuation);

void sendRequest(const std::shared_ptr<Run>& run) {
    TableRef cheat = run->cheat;
    std::string id = idOf(cheat);
    auto& menu = DevMenuState::current();
    // One request at a time for the whole menu, not per cheat; the answer closure clears the flag.
    if (menu.requestInFlight) return;
    std::string url = runtime::toText(cheat->get("url"));
    // The check comes before startActivity and before the parameters are added. The throw ends up
    // in execute, which marks the cheat failed.
    if (!onCheatServer(url)) throw ScriptError("the cheat's address " + url + " is not on the cheat server");
    auto http = hostModule<host::Http>();
    startActivity(id);
    Value query = cheat->get("query_string_params");
    if (query.isTable())
        query.asTable()->forEach([&](const Value& k, const Value& v) {
            // Parameters are joined with "&" from the first one on, so the record's url must
            // already contain its "?". Encoding both sides keeps an "&" inside a value from
            // starting another parameter.
            url += "&" + runtime::percentEncode(runtime::toText(k)) + "=" + runtime::percentEncode(runtime::toText(v));
        });
    auto answer = runtime::Function::closure(
        [cheat, id](runtime::Args args) -> Value {
            const Value& response = runtime::argAt(args, 0);
            auto& state = DevMenuState::current();
            // Cleared before the outcome is looked at, so a failed answer frees the menu for the
            // next request as well.
            state.requestInFlight = false;
            if (!runtime::field(response, "success").truthy()) {
                reportCheatExecutionError(id,
                                          captionOf(cheat) + " - server responded with \"cheat execution failed\".");
                return {};
            }
            Value payload = runtime::field(response, "payload");
            if (payload.isTable()) {
                Value inner = runtime::field(payload, "payload");
                // The data may sit one level deeper or directly in the payload: {payload:
                // {payload: {descriptionText}}} and {payload: {descriptionText}} both work.
                Value data = inner.isNil() ? payload : inner;
                Value description = runtime::field(data, "descriptionText");
                // A wanted restart takes precedence over the description, so at most one alert
                // follows a successful answer.
                if (runtime::field(data, "shouldRestartApp").truthy()) {
                    offerRestart("Cheat Executed Successfully");
                } else if (description.isString() && !description.asString().empty()) {
                    if (auto alerts = hostModule<host::Alerts>("CheatsHandler"))
                        alerts->showSimpleAlert("Cheat Executed Successfully", description.asString(), "Okay", false);
                }
            }
            finishActivity(id);
            return {};
        },
        "CheatsHandler.onCheatAnswer");
    // Set before sending: if the answer came back during the call, setting it afterwards would
    // leave the flag on and block later requests.
    menu.requestInFlight = true;
    http->sendRequestNew(url, Value(), answer, cheat->get("HTTP_method"), cheat->get("HTTP_post_params"));
}

// The steps of a run; true when the run paused for an answer.
bool steps(const std::shared_ptr<Run>& run) {
    // A resumed run passes through here from the top again; confirmed and textReceived make it
    // skip the questions already answered.
    TableRef cheat = run->cheat;
    std::string id = idOf(cheat);
    if (cheat->get("double_check").truthy() && !run->confirmed) {
        startActivity(id);
        // Only index 1, "Yes!", goes on. Any other index, including the -1 that stands for an
        // answer without one, marks the cheat failed.
        onNextAlertAnswer([run, id](int button) {
            if (button != 1) {
                reportCheatExecutionError(id, "Cheat wasn't executed");
                return;
            }
            run->confirmed = true;
            // The resumed run comes before the finish, so the confirmation stays open while later
            // steps start. With a request to send, the counts go 1/0, 2/0, 2/1 and, once the
            // server answers, 2/2; finishing first would show 1/1, complete, too early.
            execute(run, true);
            finishActivity(id);
        });
        std::string subtitle = runtime::toText(cheat->get("subtitle"));
        auto alerts = hostModule<host::Alerts>();
        if (!alerts) throw ScriptError("the host offers no Alerts");
        alerts->showInteractiveAlert("Are you sure?", subtitle.empty() ? captionOf(cheat) : subtitle, "No No No",
                                     "Yes!");
        return true;
    }
    if (cheat->get("requiresKeyboardInput").truthy() && !run->textReceived) {
        startActivity(id);
        auto& menu = DevMenuState::current();
        if (!menu.keyboard) menu.keyboard = std::make_shared<CheatKeyboardView>();
        auto answer = runtime::Function::closure(
            [run, id](runtime::Args args) -> Value {
                // The keyboard view calls back with its callbackClass first and the text second,
                // hence index 1.
                Value text = runtime::argAt(args, 1);
                run->cheat->set("keyBoardText", text);
                // Replaces any value the record had, so the context-configuration step of the
                // resumed run writes the typed input together with the cheat's id.
                run->cheat->set("contextConfigPropertyValue",
                                Value(Table::record({{"input", text}, {"cheatId", run->cheat->get("cheat_id")}})));
                run->textReceived = true;
                execute(run, true);
                finishActivity(id);
                return {};
            },
            "CheatsHandler.onKeyboardText");
        // The view is shared by the whole package, so init has to install this run's callback
        // before start opens the keyboard.
        menu.keyboard->init(Table::record({{"callbackReference", Value(answer)}}));
        Value initial = cheat->get("keyboardInitialText");
        menu.keyboard->start(initial.isNil() ? std::string() : runtime::toText(initial));
        return true;
    }
    Value property = cheat->get("contextConfigPropertyName");
    if (!property.isNil()) {
        startActivity(id);
        // A cheat without a value of its own writes its id as the property's value, and keeps it
        // in the record for later runs.
        if (cheat->get("contextConfigPropertyValue").isNil())
            cheat->set("contextConfigPropertyValue", cheat->get("cheat_id"));
        Value value = cheat->get("contextConfigPropertyValue");
        ReadWriteContextConfig::setProperty(property, value);
        log("ContextConf cheat: " + runtime::toText(property) + " -- " + runtime::toText(value));
        finishActivity(id);
    }
    Value function = cheat->get("functionToCall");
    if (!function.isNil()) {
        startActivity(id);
        // The function receives the whole record, so it can read keyBoardText when the cheat asked
        // for input.
        if (function.isFunction()) (*function.asFunction())({Value(cheat)});
        finishActivity(id);
    }
    if (!cheat->get("url").isNil()) sendRequest(run);
    return false;
}

void execute(const std::shared_ptr<Run>& run, bool continuation) {
    TableRef cheat = run->cheat;
    log("executing cheat:");
    utils::printTable(printable(cheat));
    // This also runs when a paused run resumes; the list holds an id once, so the cheat merely
    // moves to the front again.
    CheatsList::addCheatToRecents(cheat);
    std::string id = idOf(cheat);
    // Only a new start clears the counts. A resumed run still has its question open, and clearing
    // would lose that start.
    if (!continuation) DevMenuState::current().statuses[id] = CheatStatus{};
    // A script error from any step becomes a failed status and an alert here, instead of passing
    // into the button's draw code or the event that resumed the run.
    if (auto error = runtime::protectedCall([&] { steps(run); }))
        reportCheatExecutionError(id, captionOf(cheat) + " - an error occured executing the cheat.\n" + *error);
}

void report(const std::string& id, const char* action) {
    if (auto analytics = hostModule<host::Analytics>("CheatsHandler.update"))
        analytics->reportAnalytics("DEV_TOOLS", utils::analyticsContext(id), action, Table::make());
}

}  // namespace

void onNextAlertAnswer(std::function<void(int)> onAnswer) {
    auto events = hostModule<host::Events>();
    if (!events) throw ScriptError("the host offers no Events");
    auto& menu = DevMenuState::current();
    // The counter gives each question its own listener id ("DeveloperToolsAlert1", then
    // "DeveloperToolsAlert2"), so removing one leaves the others registered.
    std::string listenerId = "DeveloperToolsAlert" + std::to_string(++menu.confirmations);
    const std::string eventId = "SCRIPT_ALERT_DISMISSED";
    events->listenTo(eventId, Value(),
                     runtime::Function::closure(
                         [onAnswer = std::move(onAnswer), listenerId, eventId](runtime::Args args) -> Value {
                             // Removed before onAnswer runs, so an alert opened by the answer's
                             // handling cannot reach this listener again.
                             if (auto bus = hostModule<host::Events>()) bus->removeEventListener(eventId, listenerId);
                             Value index = runtime::field(runtime::argAt(args, 0), "buttonIndex");
                             onAnswer(index.isNumber() ? static_cast<int>(index.asNumber()) : -1);
                             return {};
                         },
                         "DeveloperTools.onAlertAnswer"),
                     listenerId);
}

void offerRestart(const std::string& title) {
    // The listener is in place before the alert is shown. An answer without an index arrives as -1
    // and leaves the app running.
    onNextAlertAnswer([](int button) {
        if (button != 1) return;
        if (auto utils = hostModule<host::ScriptUtils>("restart offer")) utils->exitApp();
    });
    if (auto alerts = hostModule<host::Alerts>("restart offer"))
        alerts->showInteractiveAlert(title, "Restarting the app is recommended!", "Not yet", "Do it!");
}

void executeCheat(const TableRef& cheat) {
    if (!cheat) return;
    // A fresh Run per start means an earlier confirmation or text does not carry over to the next
    // press.
    auto run = std::make_shared<Run>();
    run->cheat = cheat;
    execute(run, false);
}

void drawCheatButton(const TableRef& cheat) {
    auto tools = hostModule<host::DevTools>("CheatsHandler.drawCheatButton");
    if (!tools || !cheat) return;
    auto text = [&](const char* key) { return runtime::toText(cheat->get(key)); };
    if (tools->drawCheatButton(text("cheat_id"), text("display_caption"), text("display_subtitle"),
                               text("display_description"), getCheatExecutionStatus(text("cheat_id"))))
        executeCheat(cheat);
}

int getCheatExecutionStatus(const std::string& cheatId) {
    auto& statuses = DevMenuState::current().statuses;
    auto it = statuses.find(cheatId);
    if (it == statuses.end()) return kIdle;
    // Failure is tested first, because a negative completed would otherwise read as pending. After
    // that 2/1 is pending and equal counts are complete, which includes a cheat that opened no
    // activity.
    if (it->second.completed < 0) return kFailed;
    if (it->second.toComplete > it->second.completed) return kPending;
    return kComplete;
}

void reportCheatExecutionError(const std::string& cheatId, const std::string& message) {
    // Far enough below zero that activities finishing later cannot lift it back: one more finish
    // gives -999, still failed. A new start of the cheat clears it.
    DevMenuState::current().statuses[cheatId].completed = -1000;
    if (auto alerts = hostModule<host::Alerts>("CheatsHandler.reportCheatExecutionError"))
        alerts->showSimpleAlert("Cheat Execution Error", message, "OK", false);
}

void resetCheatStatuses() {
    auto& statuses = DevMenuState::current().statuses;
    for (auto it = statuses.begin(); it != statuses.end();) {
        // The status query only looks up and inserts nothing, so the iterator stays valid; erase
        // returns the next one.
        if (getCheatExecutionStatus(it->first) != kPending) {
            it = statuses.erase(it);
        } else {
            ++it;
        }
    }
}

void update() {
    auto& menu = DevMenuState::current();
    // The pass walks a copy of the ids, so it does not depend on the map staying unchanged while
    // reports go out.
    std::vector<std::string> ids;
    for (const auto& [id, status] : menu.statuses) ids.push_back(id);
    for (const auto& id : ids) {
        int code = getCheatExecutionStatus(id);
        auto remembered = menu.remembered.find(id);
        // A code is reported when it differs from the one seen last: pending to complete reports
        // once, and the next pass, complete again, reports nothing. An id seen for the first time
        // counts as changed.
        bool changed = remembered == menu.remembered.end() || remembered->second != code;
        if (changed && code == kComplete) report(id, "Cheat_Executed_Successfully");
        if (changed && code == kFailed) report(id, "Cheat_Execution_Failed");
        menu.remembered[id] = code;
    }
}

Value loadCheatsHandler(runtime::ScriptState&, const std::string&) {
    auto m = Table::make();
    runtime::define(m, "executeCheat", [](const TableRef& cheat) { executeCheat(cheat); });
    runtime::define(m, "drawCheatButton", [](const TableRef& cheat) { drawCheatButton(cheat); });
    runtime::define(m, "getCheatExecutionStatus", [](const std::string& id) { return getCheatExecutionStatus(id); });
    // The message is taken as a script value and turned into text, so a script may pass something
    // other than a string.
    runtime::define(m, "reportCheatExecutionError", [](const std::string& id, const Value& message) {
        reportCheatExecutionError(id, runtime::toText(message));
    });
    runtime::define(m, "resetCheatStatuses", [] { resetCheatStatuses(); });
    runtime::define(m, "update", [] { update(); });
    return Value(m);
}

}  // namespace orvo::devmenu::CheatsHandler
