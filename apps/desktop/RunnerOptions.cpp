/*
 * Turns the command line into RunnerOptions, then loads the files those options name into
 * RunnerInputs. parseRunnerOptions looks at the words alone and touches no file; readRunnerInputs
 * takes its options, reads the JSON files and checks that the popup's scene file and the answers
 * and assets folders exist. JSON goes through readFile and readJson, then through readJsonObject
 * or readEvents, which check its shape. Failures are reported as texts: a helper fills `error` and
 * returns nothing, and readRunnerInputs returns the first such text.
 */
#include "RunnerOptions.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/core/Json.h"
#include "runtime/Value.h"

namespace orvo::desktop {

// Nothing ties this text to the parser: a new option has to be added here by hand as well as to
// the functions below. The host settings options are listed too, though parseRunnerOptions itself
// would refuse them as unknown.
const char* const kUsage =
    "usage: orvo-desktop [options]\n"
    "  --bootstrap FILE   start the desktop road: BootStrap with the JSON object in FILE as its init table\n"
    "  --launch FILE      start a package through the smart-asset runner with FILE's SmartAssetInitParams\n"
    "  --path DIR         put DIR in front of the packages' module search path (repeatable)\n"
    "  --events FILE      a JSON list of {\"frame\": N, \"eventId\": \"...\", \"payload\": {...}} host events;\n"
    "                     {\"frame\", \"gamingNetwork\": ID, \"payload\"} game-server events; {\"frame\", "
    "\"trigger\":\n"
    "                     \"kill\" | \"coupon\"} the running entry's triggers; {\"frame\", \"press\": BUTTON, "
    "\"scene\",\n"
    "                     \"parent\"} a button press; {\"frame\", \"back\": true} the back key; {\"frame\", "
    "\"answer\":\n"
    "                     \"alert\" | \"share\" | \"permission\", \"value\"} what the player or the system answers;\n"
    "                     {\"frame\", \"suspend\": SECONDS} that frame comes after so long in the background;\n"
    "                     {\"frame\", \"avatarTouch\": USER_ID} a tap on that player's avatar in the venue\n"
    "                     {\"frame\", \"destroy\": ASSET} ends the package launched as ASSET\n"
    "                     {\"frame\", \"call\": \"MODULE.FUNCTION\", \"args\": [...]} calls a function of a module\n"
    "  --frames N         frames to run (default 120)\n"
    "  --dt SECONDS       frame time (default 1/60)\n"
    "  --realtime         pace the frames at wall-clock time; the triggers kill and coupon are read from standard\n"
    "                     input, one word a line\n"
    "  --journal FILE     write every host call as one JSON line\n"
    "  --settings FILE, --set KEY=VALUE, --data-dir DIR, --server KEY=URL   host settings (SETTINGS.md)\n"
    "  --demo             start the small demo package instead of the lobby\n"
    "  --answers DIR      canned answers of the embedded back-end in front of the built-in ones\n"
    "  --assets DIR       the lobby's assets path (its view configuration) instead of its configuration folder\n"
    "  --log-frames       prefix each log line with the frame number\n"
    "  --popup NAME       open the popup NAME instead of the lobby (its scene from tests/data/scenes/popups)\n"
    "  --params FILE      the JSON object the popup's opener gives (with --popup)\n"
    "  --scene FILE       the popup's scene file instead of the repository's (with --popup)\n"
    "  --scenario NAME    run the scenario module NAME through IntegrationTestLauncher beside the packages\n"
    "  (each option that takes one value may be given once)\n"
    "Without --bootstrap, --launch or --demo the lobby's desktop entry starts on the embedded back-end (the answers\n"
    "in host/desktop/answers) unless --server names real back-ends.\n";

namespace {

// Gives the address of the field a switch sets, or null for a name that is no switch.
// parseRunnerOptions tries this first, so a name listed here never gets to the code that fetches a
// value.
bool* flag(RunnerOptions& o, const std::string& name) {
    if (name == "--realtime") return &o.realtime;
    if (name == "--demo") return &o.demo;
    if (name == "--log-frames") return &o.logFrames;
    if (name == "--help" || name == "-h") return &o.help;
    return nullptr;
}

// These names skip the once-only check and append to a list. Each needs its own branch in
// parseRunnerOptions, since singleText does not know them.
bool repeatable(const std::string& name) { return name == "--launch" || name == "--path"; }

// The texts of the options that take one value; --frames and --dt are read as numbers.
std::optional<std::string>* singleText(RunnerOptions& o, const std::string& name) {
    // The result serves twice in parseRunnerOptions: non-null marks the name as one that takes a
    // single value, and later it is the place where that value is stored.
    if (name == "--bootstrap") return &o.bootstrapFile;
    if (name == "--events") return &o.eventsFile;
    if (name == "--journal") return &o.journalFile;
    if (name == "--answers") return &o.answersDir;
    if (name == "--assets") return &o.assetsDir;
    if (name == "--popup") return &o.popup;
    if (name == "--scenario") return &o.scenario;
    if (name == "--params") return &o.paramsFile;
    if (name == "--scene") return &o.sceneFile;
    return nullptr;
}

std::optional<std::string> readFile(const std::string& file, std::string& error) {
    std::error_code ec;
    // Opening a folder as a stream can succeed on POSIX systems and then yield no text, so folders
    // are refused first. The error_code overload reports a failed query as false instead of
    // throwing; a path that does not exist then fails at the open below.
    if (std::filesystem::is_directory(file, ec)) {
        error = "cannot read " + file + ": it is a folder";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file inserts no characters, which sets failbit on `text`, but str() still gives an
    // empty string. It therefore counts as read, and the JSON parser judges it.
    text << in.rdbuf();
    return text.str();
}

std::optional<runtime::Value> readJson(const std::string& file, std::string& error) {
    auto text = readFile(file, error);
    // readFile has already put its message in `error`; only a parse failure gets its wording here.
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
    // Holds names without their "=value" part, so "--dt=1" and "--dt 1" count as the same option
    // given twice.
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits at the first '=' only: "--path=a=b" gives the name "--path" and the value "a=b".
        // "--popup=" gives an empty value that is still present, so the next word is not taken in
        // its place.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (bool* on = flag(o, name)) {
            // Tests whether a value is present, not what it holds, so "--demo=" is refused like
            // "--demo=1".
            if (value) {
                out.error = name + " takes no value";
                return out;
            }
            *on = true;
            continue;
        }
        bool single = singleText(o, name) || name == "--frames" || name == "--dt";
        if (!single && !repeatable(name)) {
            // Shows the word as it was typed, with any "=value", because `name` has been cut by
            // now.
            out.error = "unknown option " + args[i];
            return out;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                out.error = name + " needs a value";
                return out;
            }
            // Takes the next word whatever it looks like and moves `i` past it, so that the loop
            // does not read the value as an option.
            value = args[++i];
        }
        // The last of two values silently winning would hide a slip in a test's command line.
        if (single && !given.insert(name).second) {
            out.error = name + " may be given once";
            return out;
        }
        if (auto* text = singleText(o, name)) {
            *text = *value;
        } else if (name == "--launch") {
            o.launchFiles.push_back(*value);
        } else if (name == "--path") {
            o.paths.push_back(*value);
        } else if (name == "--frames") {
            auto n = runtime::toNumber(runtime::Value(*value));
            // A NaN is refused by the floor comparison, since it equals nothing, and infinity by
            // the upper bound. The bound of 1e9 also keeps the cast below inside a 32-bit long.
            // Zero frames are allowed.
            if (!n || *n < 0 || *n != std::floor(*n) || *n > 1e9) {
                out.error = "--frames needs a whole number of frames, not " + *value;
                return out;
            }
            o.frames = static_cast<long>(*n);
        } else if (name == "--dt") {
            auto n = runtime::toNumber(runtime::Value(*value));
            // Written as !(n > 0) rather than n <= 0 so that a NaN is refused too; infinity passes
            // that test and needs its own.
            if (!n || !(*n > 0) || !std::isfinite(*n)) {
                out.error = "--dt needs a positive number of seconds, not " + *value;
                return out;
            }
            o.dt = *n;
        }
    }
    // Checks between options wait until all words are read, so their order on the command line
    // does not matter. When more than one of these checks fails, the last message replaces the
    // earlier ones.
    if (o.assetsDir && (o.bootstrapFile || !o.launchFiles.empty() || o.demo || o.popup))
        out.error = "--assets is for the lobby's main job, not with --bootstrap, --launch, --demo or --popup";
    if ((o.paramsFile || o.sceneFile) && !o.popup) out.error = "--params and --scene go with --popup";
    if (o.popup && o.popup->empty()) out.error = "--popup needs a popup name";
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
    // An empty JSON list gets this far as well: its length is 0, as an object's is, so it counts
    // as an empty object.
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
    // Table indexes start at 1, and the messages number the events the same way.
    for (size_t i = 1; i <= list->length(); ++i) {
        runtime::Value item = list->get(i);
        const auto& record = item.asTable();
        // A row that is no table leaves `record` null and `frame` nil, so the frame check below
        // turns it down with the row's number.
        runtime::Value frame = record ? record->get("frame") : runtime::Value();
        ScheduledEvent::Kind kind = ScheduledEvent::Kind::Host;
        runtime::Value eventId = record ? record->get("eventId") : runtime::Value();
        // The first key found in this chain decides the kind, so a row with both "trigger" and
        // "press" is a trigger. A row with none of the special keys stays a Host event with its
        // "eventId".
        if (record && record->has("gamingNetwork")) {
            kind = ScheduledEvent::Kind::GamingNetwork;
            eventId = record->get("gamingNetwork");
        } else if (record && record->has("trigger")) {
            kind = ScheduledEvent::Kind::Trigger;
            eventId = record->get("trigger");
        } else if (record && record->has("press")) {
            kind = ScheduledEvent::Kind::Press;
            eventId = record->get("press");
        } else if (record && record->has("back")) {
            kind = ScheduledEvent::Kind::Back;
            // A fixed text, because the row carries only true here and the check for a non-empty
            // text below applies to each kind.
            eventId = "back";
        } else if (record && record->has("answer")) {
            kind = ScheduledEvent::Kind::Answer;
            eventId = record->get("answer");
        } else if (record && record->has("suspend")) {
            kind = ScheduledEvent::Kind::Suspend;
            eventId = "suspend";
        } else if (record && record->has("avatarTouch")) {
            kind = ScheduledEvent::Kind::AvatarTouch;
            eventId = record->get("avatarTouch");
        } else if (record && record->has("destroy")) {
            kind = ScheduledEvent::Kind::Destroy;
            eventId = record->get("destroy");
        } else if (record && record->has("call")) {
            kind = ScheduledEvent::Kind::Call;
            eventId = record->get("call");
        } else if (record) {
            // The developer window: the row's key names what is done, its value what to.
            for (const char* key : {"devTools", "devPress", "devType", "cheat"}) {
                // There is no break: if a row has several of these keys with texts, the last one
                // in the list wins.
                if (!record->get(key).isString()) continue;
                kind = ScheduledEvent::Kind::DevTools;
                eventId = key;
            }
        }
        // For a developer window row the payload sits under the key that gave the kind: {"frame":
        // 3, "cheat": "x"} becomes eventId "cheat" with payload "x".
        const char* payloadKey = kind == ScheduledEvent::Kind::DevTools  ? eventId.asString().c_str()
                                 : kind == ScheduledEvent::Kind::Suspend ? "suspend"
                                 : kind == ScheduledEvent::Kind::Call    ? "args"
                                                                         : "payload";
        runtime::Value payload = record ? record->get(payloadKey) : runtime::Value();
        std::string where = file + ": event " + std::to_string(i);
        // Checked before any cast: a double beyond long's range does not convert.
        if (!frame.isNumber() || frame.asNumber() != std::floor(frame.asNumber()) || frame.asNumber() < 1 ||
            frame.asNumber() > kMaxEventFrame) {
            error = where + " needs a whole \"frame\" number from 1 to 2^53";
            return std::nullopt;
        }
        // From here on `record` is not null, since a row without a table has failed the frame
        // check. The lines below use it without asking again.
        if (!eventId.isString() || eventId.asString().empty()) {
            error = where +
                    " needs an \"eventId\", \"gamingNetwork\", \"trigger\", \"press\", \"answer\", \"destroy\" or " +
                    "\"call\" text";
            return std::nullopt;
        }
        if (kind == ScheduledEvent::Kind::DevTools && eventId.asString() == "devType") {
            if (!record->get("text").isString()) {
                error = where + ": \"devType\" needs a \"text\"";
                return std::nullopt;
            }
            // Typing needs both a target and a text, so the two are packed into one payload:
            // {"devType": "Name", "text": "abc"} becomes {label = "Name", text = "abc"}.
            payload = runtime::Value(runtime::Table::record({{"label", payload}, {"text", record->get("text")}}));
        }
        // Having the key is enough to choose the kind, so the value is checked apart: {"back":
        // false} is an error, not a row without effect.
        if (kind == ScheduledEvent::Kind::Back && record->get("back") != runtime::Value(true)) {
            error = where + ": \"back\" must be true";
            return std::nullopt;
        }
        if (kind == ScheduledEvent::Kind::Answer) {
            static const std::set<std::string> answers{"alert", "share", "permission"};
            if (!answers.count(eventId.asString())) {
                error = where + ": \"answer\" must be \"alert\", \"share\" or \"permission\"";
                return std::nullopt;
            }
            // Replaces what was read from "payload". The value may be of any type or absent, as no
            // check follows for answers.
            payload = record->get("value");
        } else if (kind == ScheduledEvent::Kind::Suspend) {
            if (!payload.isNumber() || !(payload.asNumber() > 0) || !std::isfinite(payload.asNumber())) {
                error = where + ": \"suspend\" needs a positive number of seconds";
                return std::nullopt;
            }
        } else if (kind == ScheduledEvent::Kind::Call) {
            const std::string& call = eventId.asString();
            // The last dot separates the function, so the module's name may hold dots itself:
            // "a.b.c" is function "c" of module "a.b". Only the form is checked here, and the
            // whole text stays in eventId; ".f" and "m." are refused for an empty half.
            auto dot = call.rfind('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
                error = where + ": \"call\" must be MODULE.FUNCTION";
                return std::nullopt;
            }
            // A JSON list (a null in it leaves a hole): a table whose keys are all numbers.
            bool list = payload.isNil() || payload.isTable();
            // Looks at each key instead of the length, because a null among the arguments would
            // make the length misleading. No "args" at all and an empty table both pass.
            if (payload.isTable())
                payload.asTable()->forEach(
                    [&](const runtime::Value& k, const runtime::Value&) { list &= k.isNumber(); });
            if (!list) {
                error = where + ": \"args\" must be a JSON list";
                return std::nullopt;
            }
        } else if (kind != ScheduledEvent::Kind::DevTools && !payload.isNil() && !payload.isTable()) {
            error = where + ": \"payload\" must be a JSON object";
            return std::nullopt;
        }
        // The cast loses nothing, as the frame was found to be whole and in range above. `scene`
        // and `parent` start empty and are filled only for a press.
        ScheduledEvent event{static_cast<long>(frame.asNumber()), eventId.asString(), payload, kind};
        if (kind == ScheduledEvent::Kind::Press) {
            for (auto [key, field] : {std::pair{"scene", &event.scene}, {"parent", &event.parent}}) {
                runtime::Value v = record->get(key);
                // An absent key leaves the field empty, which stands for "not given"; that is why
                // an empty text in the file is refused rather than stored.
                if (v.isNil()) continue;
                if (!v.isString() || v.asString().empty()) {
                    error = where + ": \"" + key + "\" must be a text";
                    return std::nullopt;
                }
                *field = v.asString();
            }
        }
        events.push_back(std::move(event));
    }
    // The loop sees only the array part, so anything outside it shows up as a difference here. The
    // object {"frame": 1} has length 0 and one entry and is refused, while an empty list has 0 of
    // both and gives no events.
    if (list->count() != list->length()) {
        error = file + " holds no JSON list of events";
        return std::nullopt;
    }
    return events;
}

// Files are read in a fixed order, and the first failure ends the reading. `in` then keeps what
// was loaded so far, so a caller that gets a message must not go on with it.
std::optional<std::string> readRunnerInputs(const RunnerOptions& options, RunnerInputs& in) {
    std::string error;
    if (options.bootstrapFile) {
        in.bootstrap = readJsonObject(*options.bootstrapFile, error);
        if (!in.bootstrap) return error;
    }
    for (const auto& file : options.launchFiles) {
        auto params = readJsonObject(file, error);
        if (!params) return error;
        in.launches.push_back(params);
    }
    if (options.eventsFile) {
        auto events = readEvents(*options.eventsFile, error);
        if (!events) return error;
        in.events = std::move(*events);
    }
    if (options.paramsFile) {
        in.popupParams = readJsonObject(*options.paramsFile, error);
        if (!in.popupParams) return error;
    }
    if (options.sceneFile) {
        std::error_code ec;
        // Only looks whether the file is there; its content is not read into `in`.
        if (!std::filesystem::is_regular_file(*options.sceneFile, ec)) return "cannot read " + *options.sceneFile;
    }
    for (const auto* dir : {&options.answersDir, &options.assetsDir}) {
        std::error_code ec;
        if (*dir && !std::filesystem::is_directory(**dir, ec)) return "cannot read " + **dir + ": it is no folder";
    }
    return std::nullopt;
}

}  // namespace orvo::desktop
