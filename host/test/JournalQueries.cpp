/*
 * Filters the journal's recorded calls by exact name and returns them as pointers, counts, values
 * or texts. Each query scans the journal afresh and leaves it unchanged. argsOf and dispatched
 * build on callsTo but copy the values out, so their results don't depend on its pointers staying
 * valid.
 */
#include "host/test/JournalQueries.h"

#include <algorithm>

#include "runtime/Value.h"

namespace host {

std::vector<const HostCall*> callsTo(const Journal& journal, std::string_view module, std::string_view call) {
    std::vector<const HostCall*> out;
    for (const auto& c : journal.calls())
        if (c.module == module && c.call == call) out.push_back(&c);
    return out;
}

size_t countOf(const Journal& journal, std::string_view module, std::string_view call) {
    return std::count_if(journal.calls().begin(), journal.calls().end(),
                         [&](const HostCall& c) { return c.module == module && c.call == call; });
}

std::vector<runtime::Values> argsOf(const Journal& journal, std::string_view module, std::string_view call) {
    std::vector<runtime::Values> out;
    for (const HostCall* c : callsTo(journal, module, call)) out.push_back(c->args);
    return out;
}

std::vector<std::string> callSequence(const Journal& journal, const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const auto& c : journal.calls()) {
        std::string text = c.module + "." + c.call;
        // An empty `wanted` lets everything through; otherwise the whole text must match, so
        // "dispatch" alone doesn't find "Events.dispatch".
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), text) != wanted.end()) out.push_back(text);
    }
    return out;
}

std::vector<std::string> callLines(const Journal& journal, std::string_view module) {
    std::vector<std::string> out;
    for (const auto& c : journal.calls()) {
        if (c.module != module) continue;
        std::string line = c.call;
        // With no arguments the line is just the call's name, without a trailing space.
        for (const auto& a : c.args) line += " " + (a.isTable() ? std::string("{}") : runtime::toText(a));
        out.push_back(line);
    }
    return out;
}

std::vector<runtime::Value> dispatched(const Journal& journal, std::string_view eventId) {
    std::vector<runtime::Value> out;
    // A dispatch without a payload still adds a default value, so the result keeps one entry per
    // matching event.
    for (const HostCall* c : callsTo(journal, "Events", "dispatch"))
        if (!c->args.empty() && c->args[0] == runtime::Value(eventId))
            out.push_back(c->args.size() > 1 ? c->args[1] : runtime::Value());
    return out;
}

}  // namespace host
