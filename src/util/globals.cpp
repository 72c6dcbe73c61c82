/*
 * Puts the host-dependent layer over the base globals. loadGlobals binds the host modules, runs
 * the base module, fixes the develop flag from the platform and then redefines three log
 * functions, so that alerts reach the screen and debug lines depend on the flag. The dump helpers
 * read the flag through the current script state and stay silent without one.
 */
#include "util/globals.h"

#include <set>

#include "host/modules/Alerts.h"
#include "host/modules/PlatformAppData.h"
#include "runtime/Bind.h"

namespace orvo {

using runtime::Args;
using runtime::ScriptState;
using runtime::toText;

namespace {

void showAlert(ScriptState& state, const std::string& title, const std::string& text) {
    // Without an Alerts module the line above is all there is.
    if (auto alerts = state.bound<host::Alerts>()) alerts->showSimpleAlert(title, text, "OK", true);
}

bool develop() {
    auto* state = ScriptState::current();
    return state && state->developFlag();
}

// `path` holds the tables open above this one, not all seen so far, so a table used twice side by
// side is written in full both times and just a real loop gives "<cycle>". Number keys are left
// out: a list of 1 and "x" gives {1,"x"}, while a key a-b set to true gives ["a-b"]=true.
void toStringImpl(const Value& v, std::string& out, std::set<const void*>& path) {
    const auto& t = v.asTable();
    if (!path.insert(t.get()).second) {
        out += "<cycle>";
        return;
    }
    out += '{';
    bool first = true;
    t->forEach([&](const Value& k, const Value& value) {
        if (!first) out += ',';
        first = false;
        if (k.isString()) {
            if (k.asString().find('-') != std::string::npos) {
                out += "[\"" + k.asString() + "\"]=";
            } else {
                out += k.asString() + "=";
            }
        } else if (!k.isNumber()) {
            out += "[\"" + toText(k) + "\"]=";
        }
        if (value.isTable()) {
            toStringImpl(value, out, path);
        } else if (value.isBool() || value.isNumber()) {
            out += toText(value);
        } else {
            out += '"' + toText(value) + '"';
        }
    });
    out += '}';
    path.erase(t.get());
}

}  // namespace

void dPrintTable(const Value& t, const Value& indent) {
    // The third argument marks the call as a debug one; with false printTable would raise its own
    // alert.
    if (develop()) callGlobal("printTable", {t, indent, Value(true)});
}

void dPrintTableWithFormatting(const Value& t) {
    if (develop()) callGlobal("printTableWithFormatting", {t});
}

std::string table_to_string(const Value& v) {
    if (!develop()) return "";
    if (v.isNil()) return "{}";
    // Text outside a table is written bare; inside one it gets quotes.
    if (!v.isTable()) return toText(v);
    std::string out;
    std::set<const void*> path;
    toStringImpl(v, out, path);
    return out;
}

Value loadGlobals(ScriptState& state, const std::string&) {
    state.bind<host::Alerts>();
    auto platform = state.bind<host::PlatformAppData>();
    // Must come before the defines below: the base module sets the same three names and would
    // overwrite them.
    state.require("globalsBase");
    state.setDevelopFlag(platform && platform->isDevelopVersion());

    // The functions live in this state's globals and keep a raw pointer to it, so they must not
    // outlive it.
    ScriptState* self = &state;
    const TableRef& g = state.globals();
    using runtime::define;
    define(g, "logDebug", [self](Args args) {
        if (self->developFlag()) self->print(logLine("[DEBUG] ", args));
    });
    define(g, "logAlert", [self](const Value& message, const Value& title) {
        std::string titleText = title.truthy() ? toText(title) : "ALERT";
        std::string text = toText(message);
        self->print(titleText + "\t" + text);
        showAlert(*self, titleText, text);
    });
    define(g, "logCritical", [self](const Value& message) {
        std::string text = toText(message);
        self->print("[CRITICAL] " + text);
        showAlert(*self, "CRITICAL ERROR", text);
    });
    define(g, "dPrintTable", &dPrintTable);
    define(g, "dPrintTableWithFormatting", &dPrintTableWithFormatting);
    define(g, "table_to_string", &table_to_string);
    return {};
}

}  // namespace orvo
