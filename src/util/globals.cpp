#include "util/globals.h"

#include <set>

#include "host/modules/Alerts.h"
#include "host/modules/PlatformAppData.h"
#include "runtime/Function.h"

namespace orvo {

using runtime::Args;
using runtime::Function;
using runtime::ScriptState;
using runtime::toText;

namespace {

void showAlert(ScriptState& state, const std::string& title, const std::string& text) {
    // Without an Alerts module the line above is all there is.
    if (auto alerts = state.bound<host::Alerts>("Alerts")) alerts->showSimpleAlert(title, text, "OK", true);
}

bool develop() {
    auto* state = ScriptState::current();
    return state && state->developFlag();
}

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
    if (develop()) callGlobal("printTable", {t, indent, Value(true)});
}

void dPrintTableWithFormatting(const Value& t) {
    if (develop()) callGlobal("printTableWithFormatting", {t});
}

std::string table_to_string(const Value& v) {
    if (!develop()) return "";
    if (v.isNil()) return "{}";
    if (!v.isTable()) return toText(v);
    std::string out;
    std::set<const void*> path;
    toStringImpl(v, out, path);
    return out;
}

Value loadGlobals(ScriptState& state, const std::string&) {
    state.bindModule("Alerts");
    auto appData = state.bindModule("PlatformAppData");
    state.require("globalsBase");
    auto platform = std::dynamic_pointer_cast<host::PlatformAppData>(appData);
    state.setDevelopFlag(platform && platform->isDevelopVersion());

    ScriptState* self = &state;
    state.setGlobal("logDebug", Value(Function::closure(
                                    [self](Args args) -> Value {
                                        if (self->developFlag()) self->print(logLine("[DEBUG] ", args));
                                        return {};
                                    },
                                    "logDebug")));
    state.setGlobal("logAlert", Value(Function::closure(
                                    [self](Args args) -> Value {
                                        const Value& title = runtime::argAt(args, 1);
                                        std::string titleText = title.truthy() ? toText(title) : "ALERT";
                                        std::string text = toText(runtime::argAt(args, 0));
                                        self->print(titleText + "\t" + text);
                                        showAlert(*self, titleText, text);
                                        return {};
                                    },
                                    "logAlert")));
    state.setGlobal("logCritical", Value(Function::closure(
                                       [self](Args args) -> Value {
                                           std::string text = toText(runtime::argAt(args, 0));
                                           self->print("[CRITICAL] " + text);
                                           showAlert(*self, "CRITICAL ERROR", text);
                                           return {};
                                       },
                                       "logCritical")));
    state.setGlobal("dPrintTable", Value(Function::closure(
                                       [](Args args) -> Value {
                                           dPrintTable(runtime::argAt(args, 0), runtime::argAt(args, 1));
                                           return {};
                                       },
                                       "dPrintTable")));
    state.setGlobal("dPrintTableWithFormatting", Value(Function::closure(
                                                     [](Args args) -> Value {
                                                         dPrintTableWithFormatting(runtime::argAt(args, 0));
                                                         return {};
                                                     },
                                                     "dPrintTableWithFormatting")));
    state.setGlobal("table_to_string",
                    Value(Function::closure([](Args args) -> Value { return table_to_string(runtime::argAt(args, 0)); },
                                            "table_to_string")));
    return {};
}

}  // namespace orvo
