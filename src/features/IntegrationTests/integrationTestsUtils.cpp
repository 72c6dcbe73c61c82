/*
 * Carries a scenario's log lines, failures, event waits and button presses to the host. Logging
 * and assertion calls turn the caller's location into a Position, and LOGWRAP passes the line to
 * the global LOG or, where there is none, to the console; a failure is logged the same way and
 * then thrown as a ScriptError. pressButtonWrapper leaves its scene and button in a global of the
 * script state, and waitForEventWrapper reads that global to repeat the press once when an event
 * doesn't come. Host modules are looked up at each use, and logging needs a current script state.
 */
#include "features/IntegrationTests/integrationTestsUtils.h"

#include <memory>
#include <vector>

#include "host/modules/Entity.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/modules/IntegrationTests.h"
#include "runtime/Bind.h"
#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"
#include "util/hostModule.h"

namespace orvo::integrationTests {

using runtime::Args;
using runtime::Table;

namespace {

// The library's private memory of the last press through pressButtonWrapper, kept in the state.
constexpr const char* kLastPress = "_integrationTestsUtils_LAST_PRESS_BUTTON_PARAMS";

// Throws instead of returning null, so callers can use the result without a check.
runtime::ScriptState& state() {
    auto* s = runtime::ScriptState::current();
    if (!s) throw runtime::ScriptError("integrationTestsUtils: no script state is running");
    return *s;
}

void say(const std::string& text) { state().print(text); }

// The view points into the caller's braced list, which lives until the end of that call; nothing
// may keep it longer.
Args argsOf(Message m) { return Args(m.begin(), m.size()); }

// The default argument is evaluated at the call, so a missing module is reported at the line of
// the function that needs it. The result is non-null, because errorAt doesn't return.
template <class T>
std::shared_ptr<T> need(std::string_view caller, CallerLocation at = CallerLocation::current()) {
    auto module = orvo::hostModule<T>();
    if (!module) {
        Value text(std::string(caller) + " - the host offers no " + std::string(T::kName));
        errorAt(positionOf(at), Args(&text, 1));
    }
    return module;
}

// A nil ends the message: {"a", nil, "b"} gives "a", or "a" and a tab when tabs are on. Callers
// that want a possibly nil value printed pass its text instead.
std::string joined(Args message, bool tabs) {
    std::string out;
    for (const auto& v : message) {
        if (v.isNil()) break;
        out += runtime::toText(v);
        if (tabs) out += '\t';
    }
    return out;
}

}  // namespace

// Strips one C++ suffix, so "x/foo.cpp" becomes "x/foo". A suffix left in place would end up in
// the shown name, as addExtentionToFileName would make it "foo.cpp.lua".
Position positionOf(const CallerLocation& at) {
    std::string source = at.file_name();
    for (std::string_view suffix : {".cpp", ".cc", ".h"}) {
        if (source.size() > suffix.size() && source.ends_with(suffix)) {
            source.resize(source.size() - suffix.size());
            break;
        }
    }
#if defined(__cpp_lib_source_location)
    return {source, static_cast<long>(at.line())};
#else
    return {source, 0};
#endif
}

// A path holding the library's name anywhere collapses to that name, so lines from the Ops and
// Module sources all show as "integrationTestsUtils". Any other path keeps what follows its last
// slash, or stays whole without one.
std::string getFileNameFromPath(const std::string& source) {
    if (source.find("integrationTestsUtils") != std::string::npos) return "integrationTestsUtils";
    auto slash = source.rfind('/');
    return slash == std::string::npos ? source : source.substr(slash + 1);
}

// Counts the extension wherever it stands in the name: "foo" becomes "foo.lua", "foo.lua" stays,
// and "foo.lua.lua" counts two and raises.
std::string addExtentionToFileName(const std::string& name) {
    size_t count = 0;
    for (auto at = name.find(kModuleExtension); at != std::string::npos; at = name.find(kModuleExtension, at + 1))
        ++count;
    if (count == 0) return name + std::string(kModuleExtension);
    if (count == 1) return name;
    // Said from the library itself, so this line needs no file name of its own.
    std::string text = "the extension " + std::string(kModuleExtension) + " occurs twice in the file name " + name;
    std::string file = "integrationTestsUtils" + std::string(kModuleExtension);
    // Without the harness module the log line is skipped and the raise below is the only report.
    if (auto harness = orvo::hostModule<host::IntegrationTests>()) harness->log("ERROR", file, 0, text + "\t");
    throw runtime::ScriptError(file + "(0): " + text);
}

std::string logText(Args message) { return joined(message, true); }

std::string createErrorMsgAux(const Position& at, Args message) {
    return addExtentionToFileName(getFileNameFromPath(at.source)) + "(" + std::to_string(at.line) +
           "): " + joined(message, false);
}

// Looks LOG up on each call, so a function set or replaced later is used from the next line on.
// The file name is built first, so a doubled extension raises before this line is written.
void LOGWRAP(const std::string& level, const Position& at, Args message) {
    std::string text = logText(message);
    std::string file = addExtentionToFileName(getFileNameFromPath(at.source));
    Value log = state().global("LOG");
    if (log.isFunction()) {
        (*log.asFunction())({Value(level), Value(file), Value(static_cast<double>(at.line)), Value(text)});
    } else {
        // A host without the harness's LOG: the line goes to the console.
        say("LOG " + level + " " + file + ":" + std::to_string(at.line) + " " + text);
    }
}

void logAt(const std::string& level, const Position& at, Args message) { LOGWRAP(level, at, message); }

// The line is written before the throw, so the harness has the failure even if something above
// catches the error.
void errorAt(const Position& at, Args message) {
    LOGWRAP("ERROR", at, message);
    throw runtime::ScriptError(createErrorMsgAux(at, message));
}

// Nil, zero and other values pass, since just a boolean false fails. That is why callers wrap
// their tests as Value(x != nullptr) rather than passing the object itself.
void assertAt(const Value& condition, const Position& at, Args message) {
    if (!(condition.isBool() && !condition.asBool())) return;
    // The log line shows the first message value alone, while the exception below carries the
    // whole message.
    Value first = message.empty() ? Value() : message[0];
    std::string head = "**ASSERTION FAILED** " + (first.isNil() ? std::string() : runtime::toText(first));
    Value line(head);
    LOGWRAP("ERROR", at, Args(&line, 1));
    throw runtime::ScriptError(createErrorMsgAux(at, message));
}

void LOG_INFO(Message message, CallerLocation at) { logAt("INFO", positionOf(at), argsOf(message)); }
void LOG_WARN(Message message, CallerLocation at) { logAt("WARN", positionOf(at), argsOf(message)); }
void LOG_DEBUG(Message message, CallerLocation at) { logAt("DEBUG", positionOf(at), argsOf(message)); }
void LOG_ERROR(Message message, CallerLocation at) { errorAt(positionOf(at), argsOf(message)); }
void ASSERT(const Value& condition, Message message, CallerLocation at) {
    assertAt(condition, positionOf(at), argsOf(message));
}

// Reads the field from the result's eventData. The expected value is compared only when truthy, so
// passing false or nil as expected checks nothing.
Value PROTECTED_RETRIEVE(const Value& result, const std::string& fieldName, const Value& expected) {
    ASSERT(Value(result.truthy()), {"Error. Attempt to retrieve field from a nil table"});
    Value value = runtime::field(runtime::field(result, "eventData"), Value(fieldName));
    if (expected.truthy()) {
        // Both values go in as text, because a nil among the message values would cut the message
        // short there.
        ASSERT(Value(value == expected), {"Error. Value of field '", fieldName,
                                          "' is different from expected!  Expected: ", runtime::toText(expected),
                                          " .  Got: ", runtime::toText(value), " ."});
    }
    return value;
}

// Returns only when the first wait succeeds. If it times out, the last recorded press is repeated
// and the event awaited again, but either outcome of that second wait raises: the retry tells a
// lost press from a missing event, and doesn't rescue the scenario.
TableRef waitForEventWrapper(const std::string& name, const Value& options) {
    Value timer = runtime::field(options, "timer");
    Value clear = runtime::field(options, "clearPreviousEvent");
    // Milliseconds; a timer that isn't a number falls back to the default just like an absent one.
    double wait = timer.isNil() ? DEFAULT_EVENT_WAIT_TIME : runtime::toNumber(timer).value_or(DEFAULT_EVENT_WAIT_TIME);
    auto harness = need<host::IntegrationTests>("waitForEventWrapper");
    if (clear.truthy()) harness->clearEvent(name);
    LOG_INFO({"waiting for event '" + name + "' for " + runtime::numberText(wait / 1000) + " seconds"});
    TableRef result = harness->waitForEventSynced(name, wait);
    if (runtime::field(result, "waitEventResult") == Value(-1)) {
        // A null table means that no press was recorded, so there is nothing to repeat. The
        // reference is held locally because the repeated press below puts a new table in the
        // global.
        TableRef last = state().global(kLastPress).asTable();
        if (!last) LOG_ERROR({"Event '", name, "' didn't fire, even after retry"});
        LOG_INFO({"[SCRIPTCRITICAL] Event '" + name + "' didn't fire. RETRY #1 for pressing the last button"});
        pressButtonWrapper(last->get("scene"), last->get("button"));
        // The second wait gets the full time again, so a default wait can take 60 seconds before
        // it fails.
        TableRef again = harness->waitForEventSynced(name, wait);
        if (runtime::field(again, "waitEventResult") == Value(-1))
            LOG_ERROR({"Event '", name, "' didn't fire, even after retry"});
        LOG_ERROR({"Event '", name, "' succeeded only after pressing the button again.. check it!"});
    }
    LOG_INFO({"event '" + name + "' occurred"});
    return result;
}

// The button may be an id or an entity, whose id is then used; the scene goes to the host as
// given.
void pressButtonWrapper(const Value& scene, const Value& button) {
    // Recorded before the press and its checks, and with the button as passed in, so a retry goes
    // through the same steps with the same arguments.
    state().setGlobal(kLastPress, Value(Table::record({{"scene", scene}, {"button", button}})));
    LOG_INFO({"pressButtonWrapper - scene: " + runtime::toText(scene) + " button: " + runtime::toText(button)});
    if (button.isNil()) LOG_ERROR({"can't press on a nil button"});
    if (scene.isNil()) LOG_ERROR({"can't press on a nil scene"});
    Value id = button;
    if (!button.isString()) {
        auto entity = button.as<host::Entity>();
        ASSERT(Value(entity != nullptr), {"ASSERT(type(button) == 'table') Failed!"});
        id = entity->id();
    }
    auto scenes = need<host::GameScene>("pressButtonWrapper");
    LOG_INFO({"pressing button " + runtime::toText(id)});
    scenes->pressButton(scene, id);
    LOG_INFO({"pressed button " + runtime::toText(id)});
}

// The returned list is non-null and holds at least one button, as the two assertions at the end
// raise otherwise. Callers rely on this when they use length() or the last item directly.
TableRef getActiveButtonsWrapper(const Value& scene, const Value& printButtons) {
    LOG_INFO({"getActiveButtonsWrapper - scene: " + runtime::toText(scene)});
    auto scenes = need<host::GameScene>("getActiveButtonsWrapper");
    // The host takes the scene's handle: an id is looked up first.
    std::shared_ptr<host::Scene> handle = scene.isString() ? scenes->getSceneById(scene) : scene.as<host::Scene>();
    TableRef buttons = handle ? scenes->getActiveButtons(handle) : nullptr;
    if (buttons) {
        LOG_INFO({"found " + std::to_string(buttons->length()) + " active buttons"});
        // Only an exact true prints the list; other truthy values don't.
        if (printButtons == Value(true)) printAllButtons(Value(buttons));
    } else {
        LOG_INFO({"didn't find any buttons"});
    }
    // Must stay ahead of the length check, which dereferences the list. A scene that couldn't be
    // resolved also fails here, through its null handle.
    ASSERT(Value(buttons != nullptr), {"ASSERT(#buttons ~= nil) for scene: ", runtime::toText(scene), " Failed!"});
    ASSERT(Value(buttons->length() != 0), {"ASSERT(#buttons ~= 0) Failed!"});
    return buttons;
}

TableRef printActiveButtons(const Value& scene) { return getActiveButtonsWrapper(scene, true); }

namespace {
// Gives nil for an item that isn't an entity, so such an item can be printed or compared without a
// dereference.
Value idOf(const Value& button) {
    auto entity = button.as<host::Entity>();
    return entity ? entity->id() : Value();
}
}  // namespace

void printAllButtons(const Value& buttons) {
    LOG_INFO({"printing all active buttons..."});
    const TableRef& list = buttons.asTable();
    size_t n = list ? list->length() : 0;
    // Script lists count from 1, hence the inclusive upper bound.
    for (size_t i = 1; i <= n; ++i)
        LOG_INFO({"button #" + std::to_string(i) + " id: " + runtime::toText(idOf(list->get(static_cast<double>(i))))});
}

// A scene with no active buttons at all raises inside getActiveButtonsWrapper; false means that
// other buttons are active but not this one.
bool checkButtonIsActive(const Value& scene, const Value& buttonId) {
    TableRef buttons = getActiveButtonsWrapper(scene);
    for (size_t i = 1; i <= buttons->length(); ++i) {
        if (idOf(buttons->get(static_cast<double>(i))) == buttonId) {
            LOG_INFO({"button " + runtime::toText(buttonId) + " is active"});
            return true;
        }
    }
    return false;
}

// This press isn't recorded as the last one, so if a following waitForEventWrapper times out, it
// repeats the latest pressButtonWrapper press instead.
void pressButtonInsideEntity(const Value& sceneId, const Value& entity, const Value& buttonId, const Value& entityNum) {
    LOG_INFO({"pressButtonInsideEntity - scene: " + runtime::toText(sceneId) + " entity: " + runtime::toText(entity) +
              " button: " + runtime::toText(buttonId) + " entity number: " + runtime::toText(entityNum)});
    // The 1-based position among the scene's entities with this id, 1 when absent. It plays no
    // part when an entity itself is passed.
    double number = runtime::toNumber(entityNum).value_or(1);
    auto scenes = need<host::GameScene>("pressButtonInsideEntity");
    auto scene = scenes->getSceneById(sceneId);
    ASSERT(Value(scene != nullptr), {"ASSERT FAILED. sceneEnt==nil!"});
    Value found = entity;
    if (entity.isString()) {
        TableRef all = scene->getAll(entity);
        ASSERT(Value(all != nullptr), {"ASSERT FAILED. entityArr==nil!"});
        found = all->get(number);
    } else {
        ASSERT(Value(entity.as<host::Entity>() != nullptr), {"ASSERT(type(entity) == 'table') Failed!"});
    }
    ASSERT(Value(found.truthy()), {"ASSERT FAILED. entity==nil!"});
    scenes->pressButton(sceneId, buttonId, true, found);
}

// Prints the value, then its fields one tab deeper. A nested table gets a line for its key and
// another for itself from the recursive call. Tables must not contain themselves, since nothing
// ends the descent.
void recursive_log(const Value& value, const std::string& prefix) {
    say("[SCRIPTTESTS] " + prefix + runtime::toText(value) + " - ");
    const TableRef& t = value.asTable();
    if (!t) return;
    std::string nested = prefix + "\t";
    t->forEach([&](const Value& k, const Value& v) {
        if (v.isTable()) {
            say("[SCRIPTTESTS] " + nested + runtime::toText(k) + ":table:");
            recursive_log(v, nested);
        } else {
            say("[SCRIPTTESTS] " + nested + runtime::toText(k) + ":" + std::string(runtime::typeName(v)) + ":" +
                runtime::toText(v));
        }
    });
}

// Nil and an empty table each get a line of their own, while any other value that isn't a table
// prints nothing.
void printTable(const Value& value, const std::string& indent) {
    if (value.isNil()) {
        say("Table is nil");
        return;
    }
    const TableRef& t = value.asTable();
    if (!t) return;
    if (t->empty()) {
        say(indent + "\tEmpty Table");
        return;
    }
    t->forEach([&](const Value& k, const Value& v) {
        if (v.isTable()) {
            say(indent + "\t" + runtime::toText(k) + "\t = ");
            printTable(v, indent + "\t");
        } else {
            say(indent + "\t" + runtime::toText(k) + "\t = \t" + runtime::toText(v));
        }
    });
}

void listenToThreeFingersPress() {
    auto events = need<host::Events>("listenToThreeFingersPress");
    // The handler is read when this is called, so a scenario that wants its own
    // onThreeFingersPressed has to set it beforehand.
    Value handler = state().global("onThreeFingersPressed");
    events->listenTo("THREE_FINGERS_PRESSED", {}, handler.asFunction());
}

}  // namespace orvo::integrationTests
