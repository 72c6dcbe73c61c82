#include "RunnerOptions.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "host/core/Json.h"
#include "runtime/Value.h"

namespace orvo::desktop {

const char* const kUsage =
    "usage: orvo-desktop [options]\n"
    "  --bootstrap FILE   start the desktop road: BootStrap with the JSON object in FILE as its init table\n"
    "  --launch FILE      start a package through the smart-asset runner with FILE's SmartAssetInitParams\n"
    "  --path DIR         put DIR in front of the packages' module search path (repeatable)\n"
    "  --events FILE      a JSON list of {\"frame\": N, \"eventId\": \"...\", \"payload\": {...}} host events;\n"
    "                     {\"frame\", \"gamingNetwork\": ID, \"payload\"} game-server events; {\"frame\", "
    "\"trigger\":\n"
    "                     \"kill\" | \"coupon\"} the running entry's triggers\n"
    "  --frames N         frames to run (default 120)\n"
    "  --dt SECONDS       frame time (default 1/60)\n"
    "  --realtime         pace the frames at wall-clock time\n"
    "  --journal FILE     write every host call as one JSON line\n"
    "  --settings FILE, --set KEY=VALUE, --data-dir DIR, --server KEY=URL   host settings (SETTINGS.md)\n"
    "  --demo             start the small demo package instead of the lobby\n"
    "Without --bootstrap, --launch or --demo the lobby's desktop entry starts on the embedded back-end (the answers\n"
    "in host/desktop/answers) unless --server names real back-ends.\n";

namespace {

bool takesValue(const std::string& name) {
    return name == "--bootstrap" || name == "--launch" || name == "--path" || name == "--events" ||
           name == "--frames" || name == "--dt" || name == "--journal";
}

std::optional<std::string> readFile(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<runtime::Value> readJson(const std::string& file, std::string& error) {
    auto text = readFile(file, error);
    if (!text) return std::nullopt;
    std::string why;
    auto value = host::parseJson(*text, &why);
    if (!value) error = file + " is not JSON: " + why;
    return value;
}

}  // namespace

ParsedOptions parseRunnerOptions(const std::vector<std::string>& args) {
    ParsedOptions out;
    RunnerOptions& o = out.options;
    bool bootstrapGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--realtime" || name == "--help" || name == "-h" || name == "--demo") {
            if (value) {
                out.error = name + " takes no value";
                return out;
            }
            (name == "--realtime" ? o.realtime : name == "--demo" ? o.demo : o.help) = true;
            continue;
        }
        if (!takesValue(name)) {
            out.error = "unknown option " + args[i];
            return out;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                out.error = name + " needs a value";
                return out;
            }
            value = args[++i];
        }
        if (name == "--bootstrap") {
            if (bootstrapGiven) {
                out.error = "--bootstrap may be given once";
                return out;
            }
            bootstrapGiven = true;
            o.bootstrapFile = *value;
        } else if (name == "--launch") {
            o.launchFiles.push_back(*value);
        } else if (name == "--path") {
            o.paths.push_back(*value);
        } else if (name == "--events") {
            o.eventsFile = *value;
        } else if (name == "--journal") {
            o.journalFile = *value;
        } else if (name == "--frames") {
            auto n = runtime::toNumber(runtime::Value(*value));
            if (!n || *n < 0 || *n != std::floor(*n) || *n > 1e9) {
                out.error = "--frames needs a whole number of frames, not " + *value;
                return out;
            }
            o.frames = static_cast<long>(*n);
        } else if (name == "--dt") {
            auto n = runtime::toNumber(runtime::Value(*value));
            if (!n || !(*n > 0) || !std::isfinite(*n)) {
                out.error = "--dt needs a positive number of seconds, not " + *value;
                return out;
            }
            o.dt = *n;
        }
    }
    return out;
}

runtime::TableRef readJsonObject(const std::string& file, std::string& error) {
    auto value = readJson(file, error);
    if (!value) return nullptr;
    // A list parses to a table too; only its array part tells it apart.
    if (!value->isTable() || value->asTable()->length() > 0) {
        error = file + " holds no JSON object";
        return nullptr;
    }
    return value->asTable();
}

std::optional<std::vector<ScheduledEvent>> readEvents(const std::string& file, std::string& error) {
    auto value = readJson(file, error);
    if (!value) return std::nullopt;
    if (!value->isTable()) {
        error = file + " holds no JSON list of events";
        return std::nullopt;
    }
    std::vector<ScheduledEvent> events;
    const auto& list = value->asTable();
    for (size_t i = 1; i <= list->length(); ++i) {
        runtime::Value item = list->get(i);
        const auto& record = item.asTable();
        runtime::Value frame = record ? record->get("frame") : runtime::Value();
        ScheduledEvent::Kind kind = ScheduledEvent::Kind::Host;
        runtime::Value eventId = record ? record->get("eventId") : runtime::Value();
        if (record && record->has("gamingNetwork")) {
            kind = ScheduledEvent::Kind::GamingNetwork;
            eventId = record->get("gamingNetwork");
        } else if (record && record->has("trigger")) {
            kind = ScheduledEvent::Kind::Trigger;
            eventId = record->get("trigger");
        }
        runtime::Value payload = record ? record->get("payload") : runtime::Value();
        std::string where = file + ": event " + std::to_string(i);
        if (!frame.isNumber() || frame.asNumber() != std::floor(frame.asNumber())) {
            error = where + " needs a whole \"frame\" number";
            return std::nullopt;
        }
        if (!eventId.isString() || eventId.asString().empty()) {
            error = where + " needs an \"eventId\", \"gamingNetwork\" or \"trigger\" text";
            return std::nullopt;
        }
        if (!payload.isNil() && !payload.isTable()) {
            error = where + ": \"payload\" must be a JSON object";
            return std::nullopt;
        }
        events.push_back({static_cast<long>(frame.asNumber()), eventId.asString(), payload, kind});
    }
    if (list->count() != list->length()) {
        error = file + " holds no JSON list of events";
        return std::nullopt;
    }
    return events;
}

}  // namespace orvo::desktop
