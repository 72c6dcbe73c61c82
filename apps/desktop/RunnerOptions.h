#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/Table.h"

namespace orvo::desktop {

// The runner's own options; the host's settings options are read before (host::parseCommandLine).
struct RunnerOptions {
    std::optional<std::string> bootstrapFile;  // --bootstrap FILE: BootStrap's init table (JSON object)
    std::vector<std::string> launchFiles;      // --launch FILE: a package's SmartAssetInitParams (JSON object)
    std::vector<std::string> paths;            // --path DIR: in front of the packages' search path
    std::optional<std::string> eventsFile;     // --events FILE: [{"frame", "eventId", "payload"}]
    std::optional<std::string> journalFile;    // --journal FILE: one JSON line per host call
    std::optional<std::string> answersDir;     // --answers DIR: canned answers over the built-in ones
    std::optional<std::string> assetsDir;      // --assets DIR: the main job's assets path
    std::optional<std::string> popup;          // --popup NAME: open that popup instead of the lobby
    std::optional<std::string> paramsFile;     // --params FILE: the popup opener's record (JSON object)
    std::optional<std::string> sceneFile;      // --scene FILE: the popup's scene instead of the repository's
    std::optional<std::string> scenario;       // --scenario NAME: run that scenario module beside the packages
    long frames = 120;                         // --frames N
    double dt = 1.0 / 60;                      // --dt SECONDS
    bool realtime = false;                     // --realtime
    bool help = false;                         // --help
    bool demo = false;                         // --demo
    bool logFrames = false;                    // --log-frames
};

// The options, or the message that says what is wrong with them.
struct ParsedOptions {
    RunnerOptions options;
    std::optional<std::string> error;
};
ParsedOptions parseRunnerOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

// What to do at the start of a frame (frames count from 1): a host event on the bus ({"eventId"}), a game-server
// event ({"gamingNetwork"}), one of the running entry's triggers ({"trigger": "kill"}), a button press ({"press",
// optional "scene" and "parent"}), the back key ({"back": true}), or the answer a player or the system gives
// ({"answer": "alert" | "share" | "permission", "value"}), a tap on a player's avatar ({"avatarTouch": USER_ID}),
// the end of a launched package ({"destroy": ASSET}), or a call of a module's function ({"call":
// "MODULE.FUNCTION", "args": [...]}).
struct ScheduledEvent {
    enum class Kind {
        Host,
        GamingNetwork,
        Trigger,
        Press,
        Back,
        Answer,
        Suspend,
        AvatarTouch,
        Destroy,
        Call,
        DevTools
    };
    long frame = 1;
    std::string eventId;  // the event id, the trigger's name, the button's id, the answer's kind, the asset or the call
    runtime::Value payload;  // the event's payload, the answer's value, a suspension's seconds or a call's arguments
    Kind kind = Kind::Host;
    std::string scene{};   // a press: the scene's id, else the popup on screen's
    std::string parent{};  // a press: the id of the entity the button is inside
};

// Row frames must be whole numbers that a double holds exactly.
inline constexpr double kMaxEventFrame = 9007199254740992.0;  // 2^53

// The JSON object in a file as a table; on failure nothing, and `error` says why.
runtime::TableRef readJsonObject(const std::string& file, std::string& error);
// The rows of an events file, in file order.
std::optional<std::vector<ScheduledEvent>> readEvents(const std::string& file, std::string& error);

// What the options' files hold, read before anything starts so that a bad one stops the run at once.
struct RunnerInputs {
    runtime::TableRef bootstrap;
    std::vector<runtime::TableRef> launches;
    std::vector<ScheduledEvent> events;
    runtime::TableRef popupParams;
};
// Reads the files and checks the folders the options name; the message when one cannot be used.
std::optional<std::string> readRunnerInputs(const RunnerOptions& options, RunnerInputs& inputs);

}  // namespace orvo::desktop
