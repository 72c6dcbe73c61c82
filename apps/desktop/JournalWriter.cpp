/*
 * Turns runtime values into JSON text, for the journal file and for single values in messages.
 * toJson walks a value recursively, and flush writes one line for each recorded call.
 */
#include "JournalWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "runtime/Table.h"

namespace orvo::desktop {

namespace {

// Also bounds the recursion for tables that are merely deep: beyond 64 levels they are written as
// "<cycle>" too.
constexpr size_t kMaxDepth = 64;

nlohmann::json toJson(const runtime::Value& v, std::vector<const void*>& path) {
    switch (v.type()) {
        case runtime::Type::Nil:
            return nullptr;
        case runtime::Type::Boolean:
            return v.asBool();
        case runtime::Type::Number: {
            double n = v.asNumber();
            // JSON has no infinity or NaN, so these are written as text.
            if (!std::isfinite(n)) return runtime::toText(v);
            return n;
        }
        case runtime::Type::String:
            return v.asString();
        case runtime::Type::Table: {
            const auto& t = v.asTable();
            // The path holds only the tables now being written, so a table used twice side by side
            // is written out twice.
            if (path.size() >= kMaxDepth || std::find(path.begin(), path.end(), t.get()) != path.end())
                return "<cycle>";
            path.push_back(t.get());
            nlohmann::json out;
            // Only a table whose entries all lie in the array part becomes a list; an empty one
            // becomes {}.
            if (t->length() > 0 && t->length() == t->count()) {
                out = nlohmann::json::array();
                t->forEach(
                    [&](const runtime::Value&, const runtime::Value& item) { out.push_back(toJson(item, path)); });
            } else {
                out = nlohmann::json::object();
                t->forEach([&](const runtime::Value& k, const runtime::Value& item) {
                    out[runtime::toText(k)] = toJson(item, path);
                });
            }
            path.pop_back();
            return out;
        }
        default:
            return runtime::toText(v);
    }
}

// Texts from packages need not be UTF-8: replace what is not, rather than fail the run.
std::string dumped(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string jsonText(const runtime::Value& value) {
    std::vector<const void*> path;
    return dumped(toJson(value, path));
}

bool JournalWriter::flush(host::Journal& journal, unsigned long frame) {
    // A file that failed once stays failed: spare the work of writing into it.
    for (const auto& call : out_.good() ? journal.calls() : std::vector<host::HostCall>{}) {
        std::vector<const void*> path;
        nlohmann::json args = nlohmann::json::array();
        for (const auto& a : call.args) args.push_back(toJson(a, path));
        nlohmann::json line = {{"frame", frame}, {"module", call.module}, {"call", call.call}, {"args", args}};
        out_ << dumped(line) << '\n';
    }
    // Flushing before the check brings buffered write errors to light in this call's result.
    out_.flush();
    journal.clear();
    return out_.good();
}

}  // namespace orvo::desktop
