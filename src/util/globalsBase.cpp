/*
 * Provides the script globals for logging, table dumps and table and text helpers, with C++ entry
 * points to them. loadGlobalsBase defines the names; callGlobal looks a name up in the current
 * state, so C++ callers get the definition in force, including one set later by another module.
 * Without a state, or a function of that name, it falls back to hostFreeForm, which prints log
 * calls itself. printTable, printTableWithFormatting and splitString take that route, and the
 * functions in the anonymous namespace do the work behind it.
 */
#include "util/globalsBase.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/Bind.h"
#include "runtime/Pattern.h"
#include "runtime/ScriptError.h"

namespace orvo {

using runtime::Args;
using runtime::ScriptState;
using runtime::toText;

namespace {

// Falls back to standard output when no script state is current, so such log calls still appear.
void printEntry(std::string_view text) {
    if (auto* state = ScriptState::current()) {
        state->print(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
}

std::string joinTabs(Args args, size_t from) {
    std::string line;
    for (size_t i = from; i < args.size(); ++i) {
        if (i > from) line += '\t';
        line += toText(args[i]);
    }
    return line;
}

// The default log globals land here, so it prints directly and must not go through callGlobal,
// which would find those globals and come back without end. A name outside the log family prints
// nothing and gives nil.
Value hostFreeForm(std::string_view name, Args args) {
    if (name == "log") {
        printEntry(args.empty() ? "nil" : joinTabs(args, 0));
    } else if (name == "logDebug") {
        printEntry(logLine("[DEBUG] ", args));
    } else if (name == "logWarn") {
        printEntry(logLine("[WARN] ", args));
    } else if (name == "logError") {
        printEntry(logLine("[ERROR] ", args));
    } else if (name == "logAlert") {
        printEntry("[ALERT] " + toText(runtime::argAt(args, 0)));
    } else if (name == "logCritical") {
        printEntry("[CRITICAL] " + toText(runtime::argAt(args, 0)));
    }
    return {};
}

// `path` is the chain of tables open above this one. A nested table's line shows the type of its
// key, a plain value's line the type of the value: a key `a` holding 5 is marked as a number, but
// holding a table it is marked as a string.
void dumpLines(const Value& t, const std::string& indent, std::vector<std::string>& lines,
               std::vector<const void*>& path) {
    if (!t.isTable()) {
        lines.push_back("Table is nil");
        return;
    }
    const auto& table = t.asTable();
    if (table->empty()) {
        lines.push_back(indent + "Empty Table");
        return;
    }
    path.push_back(table.get());
    table->forEach([&](const Value& k, const Value& v) {
        if (v.isTable()) {
            lines.push_back(indent + "[" + std::string(runtime::typeName(k)) + "]\t" + toText(k) + "\t = ");
            if (std::find(path.begin(), path.end(), v.identity()) != path.end()) {
                // A table that contains itself ends the branch instead of recursing forever.
                lines.push_back(indent + "\t<cycle> " + toText(v));
            } else {
                dumpLines(v, indent + "\t", lines, path);
            }
        } else {
            lines.push_back(indent + "[" + std::string(runtime::typeName(v)) + "]\t" + toText(k) + "\t = " + toText(v));
        }
    });
    path.pop_back();
}

// Plain values under number keys are gathered in `pending` and printed as one line after the rest:
// {1, 2, a="x"} gives " a = 'x'," and then " 1,2,". A nested table under a number key opens with a
// bare "{", so its index is not shown.
void formattedLines(const TableRef& table, const std::string& indent, std::vector<const void*>& path) {
    if (table->empty()) {
        printEntry(indent + "\tEmpty Table");
        return;
    }
    path.push_back(table.get());
    std::string pending;
    table->forEach([&](const Value& k, const Value& v) {
        if (v.isTable()) {
            printEntry(indent + "\t" + (k.isNumber() ? "{" : toText(k) + "={"));
            if (std::find(path.begin(), path.end(), v.identity()) != path.end()) {
                printEntry(indent + "\t\t<cycle> " + toText(v));
            } else {
                formattedLines(v.asTable(), indent + "\t", path);
            }
            printEntry(indent + "\t},");
            return;
        }
        std::string text = v.isString() ? "'" + v.asString() + "'" : toText(v);
        if (k.isNumber()) {
            pending += text + ",";
        } else {
            printEntry(indent + " " + toText(k) + " = " + text + ",");
        }
    });
    if (!pending.empty()) printEntry(indent + " " + pending);
    path.pop_back();
}

// `ignoreMt` holds for the outermost pair alone; nested pairs are compared with false, so their
// `__eq` counts.
bool deepcompareImpl(const Value& a, const Value& b, bool ignoreMt,
                     std::set<std::pair<const void*, const void*>>& inProgress) {
    if (a.type() != b.type()) return false;
    if (!a.isTable()) return a == b;
    const auto& ta = a.asTable();
    const auto& tb = b.asTable();
    if (!ignoreMt && ta->metatable()) {
        // Just the left table's `__eq` is asked, and its answer replaces the comparison by
        // content; the same table on both sides is equal without a call.
        Value eq = ta->metatable()->get("__eq");
        if (eq.isFunction()) return ta == tb || (*eq.asFunction())({a, b}).truthy();
    }
    // A pair already being compared further up counts as equal, so self-containing tables terminate.
    auto key = std::make_pair(a.identity(), b.identity());
    if (!inProgress.insert(key).second) return true;
    bool equal = true;
    ta->forEach([&](const Value& k, const Value& v) {
        Value w = tb->get(k);
        // Returning `equal` stops the walk at the first difference; going on would let a later
        // match overwrite it.
        equal = !w.isNil() && deepcompareImpl(v, w, false, inProgress);
        return equal;
    });
    if (equal) {
        // The first walk can't see keys that just `b` has: {x=1} against {x=1, y=2} passes it and
        // fails here on y.
        tb->forEach([&](const Value& k, const Value& w) {
            Value v = ta->get(k);
            equal = !v.isNil() && deepcompareImpl(v, w, false, inProgress);
            return equal;
        });
    }
    // Removed on the way out, so the mark means "in progress" and not "known to be equal".
    inProgress.erase(key);
    return equal;
}

// Neighbouring separators count as one and leave no empty pieces: "a,,b" split at "," gives "a"
// and "b". Without separators the set is "%s"; with a `convert` function its result is stored
// instead of the piece.
TableRef splitImpl(const Value& text, const Value& separators, const Value& convert) {
    auto out = runtime::Table::make();
    std::string s = text.isNil() ? std::string() : toText(text);
    if (s.empty()) {
        logDebug("splitString: input string is empty");
        return out;
    }
    std::string set = separators.isNil() ? std::string("%s") : toText(separators);
    const auto& fn = convert.asFunction();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && runtime::pattern::setMatches(set, static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !runtime::pattern::setMatches(set, static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) {
            Value piece(s.substr(start, i - start));
            out->append(fn ? (*fn)({piece}) : piece);
        }
    }
    return out;
}

}  // namespace

std::string logLine(std::string_view prefix, Args args) {
    std::string line(prefix);
    line += toText(runtime::argAt(args, 0));
    if (args.size() > 1) line += '\t' + joinTabs(args, 1);
    return line;
}

Value callGlobal(std::string_view name, std::initializer_list<Value> args) {
    Args span(args.begin(), args.size());
    if (auto* state = ScriptState::current()) {
        Value fn = state->global(name);
        // A global that is not a function is passed over like a missing one, so the log names
        // still print.
        if (fn.isFunction()) return (*fn.asFunction())(span);
    }
    return hostFreeForm(name, span);
}

void printTable(const Value& t, const Value& indent, bool isDebug, CallerLocation caller) {
    std::string name = caller.function_name();
    // The fourth value is the caller's name, which the default global uses as the alert title when
    // `isDebug` is false. An empty name is sent as the text "nil".
    callGlobal("printTable", {t, indent, Value(isDebug), Value(name.empty() ? std::string("nil") : name)});
}

void printTableRecursion(const Value& t, const std::string& indent, const TableRef& pieces) {
    std::vector<std::string> lines;
    std::vector<const void*> path;
    dumpLines(t, indent, lines, path);
    for (auto& line : lines) pieces->append(line + "\n");
}

void printTableWithFormatting(const Value& t, const Value& indent) {
    callGlobal("printTableWithFormatting", {t, indent});
}

size_t tableLength(const Value& v) { return v.isTable() ? v.asTable()->count() : 0; }

// Gives nil when every key is a string and otherwise a message, so a truthy result means the check
// failed. An empty table passes.
Value isTableAPureKeyValue(const Value& v) {
    if (!v.truthy()) return "table is nil";
    if (!v.isTable()) return "table is not a table";
    Value message;
    v.asTable()->forEach([&](const Value& k, const Value&) {
        if (k.isString()) return true;
        message = "key " + toText(k) + " is not a string";
        return false;
    });
    return message;
}

void tableInsertUnique(const Value& array, const Value& item) {
    if (!array.isTable()) {
        logDebug("tableInsertUnique: table is nil");
        return;
    }
    const auto& t = array.asTable();
    for (size_t i = 1; i <= t->length(); ++i)
        if (t->get(i) == item) return;
    t->append(item);
}

TableRef reverseTable(const Value& array) {
    if (!array.isTable()) {
        logDebug("reverseTable: table is nil");
        return nullptr;
    }
    const auto& t = array.asTable();
    auto out = runtime::Table::make();
    // The unsigned index ends the loop on reaching 0, so it does not wrap, and an empty list gives
    // an empty table.
    for (size_t i = t->length(); i >= 1; --i) out->append(t->get(i));
    return out;
}

TableRef splitString(const Value& text, const Value& separators, const Value& convert) {
    return callGlobal("splitString", {text, separators, convert}).asTable();
}

// An empty list gives nil, read from index 1. A value replaces `best` just when `best` is less
// than it, so the first of equals stays.
Value maxArrayValue(const Value& array) {
    if (!array.isTable()) {
        logWarn("the currentArray is nil");
        return {};
    }
    const auto& t = array.asTable();
    Value best = t->get(1);
    for (size_t i = 2; i <= t->length(); ++i) {
        Value v = t->get(i);
        if (runtime::lessThan(best, v)) best = v;
    }
    return best;
}

TableRef scandir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    if (ec) return runtime::Table::make();
    return scandirOf([&](std::error_code& error) -> std::optional<std::string> {
        if (it == end) return std::nullopt;
        // Copied before the step on, since increment moves the iterator off this entry.
        std::string name = it->path().filename().string();
        it.increment(error);
        return name;
    });
}

TableRef scandirOf(const EntryReader& next) {
    auto out = runtime::Table::make();
    // The directory iterator leaves out "." and "..", so they are added here.
    std::vector<std::string> names{".", ".."};
    std::error_code ec;
    while (auto name = next(ec)) {
        // An error drops the names gathered so far: `out` is filled after the sort, so callers get
        // an empty table and not part of a listing.
        if (ec) return out;
        names.push_back(std::move(*name));
    }
    if (ec) return out;
    std::sort(names.begin(), names.end());
    for (auto& n : names) out->append(n);
    return out;
}

bool deepcompare(const Value& a, const Value& b, bool ignoreMt) {
    std::set<std::pair<const void*, const void*>> inProgress;
    return deepcompareImpl(a, b, ignoreMt, inProgress);
}

// Clamps and raises an alert when it had to: 12 in the range 0 to 10 gives 10. Both bounds are
// allowed values, and a NaN fails both tests and comes back unchanged.
double validateRange(double n, double lo, double hi) {
    if (n > hi) {
        logAlert("num is larger than maxValue", "validateRange error");
        return hi;
    }
    if (n < lo) {
        logAlert("num is smaller than minValue", "validateRange error");
        return lo;
    }
    return n;
}

Value loadGlobalsBase(ScriptState& state, const std::string&) {
    const TableRef& g = state.globals();
    using runtime::define;
    // `name` points to a string literal, so the copied pointer stays valid in the stored function.
    for (const char* name : {"log", "logDebug", "logWarn", "logError", "logAlert", "logCritical"})
        define(g, name, [name](Args args) { return hostFreeForm(name, args); });
    define(g, "printTable", [](const Value& t, const Value& indent, bool isDebug, Args caller) {
        if (!isDebug) {
            // Called without a caller name, the host called it directly.
            logAlert("use dPrintTable only!", caller.empty() ? Value("") : caller[0]);
        }
        // The pieces are joined first, so the whole dump goes out as one print entry.
        auto pieces = runtime::Table::make();
        printTableRecursion(t, indent.isNil() ? std::string() : toText(indent), pieces);
        std::string out;
        pieces->forEach([&](const Value&, const Value& piece) { out += piece.asString(); });
        printEntry(out);
    });
    define(g, "printTableRecursion", [](const Value& t, const Value& indent, const TableRef& pieces) {
        if (pieces) printTableRecursion(t, indent.isNil() ? "" : toText(indent), pieces);
    });
    define(g, "printTableWithFormatting", [](const Value& t, const Value& indent) {
        if (!t.isTable()) {
            printEntry("Table is nil");
            return;
        }
        std::vector<const void*> path;
        formattedLines(t.asTable(), indent.isNil() ? std::string() : toText(indent), path);
    });
    define(g, "tableLength", &tableLength);
    define(g, "isTableAPureKeyValue", &isTableAPureKeyValue);
    define(g, "tableInsertUnique", &tableInsertUnique);
    define(g, "reverseTable", &reverseTable);
    // Bound to splitImpl because splitString looks up this same global and would call itself
    // without end.
    define(g, "splitString", &splitImpl);
    define(g, "maxArrayValue", &maxArrayValue);
    define(g, "scandir", [](const Value& dir) { return scandir(toText(dir)); });
    define(g, "deepcompare", &deepcompare);
    define(g, "validateRange", [](const Value& num, const Value& min, const Value& max) {
        auto n = runtime::toNumber(num), lo = runtime::toNumber(min), hi = runtime::toNumber(max);
        if (!n || !lo || !hi) throw runtime::ScriptError("validateRange: number expected");
        return validateRange(*n, *lo, *hi);
    });
    return {};
}

}  // namespace orvo
