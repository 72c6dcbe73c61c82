/*
 * Runs the app's packages on a desktop host, from command line to exit code. configure reads the
 * options and files and decides whether the lobby is what runs. run then calls start, which brings
 * up the embedded back-end, the host, the module catalogs, the packages and the plugins in that
 * order, loops over runFrame, and ends with teardown. Within a frame the due rows of the events
 * file and the typed words act first, then the host advances by one time step, then the journal is
 * written.
 */
#include "DesktopRunner.h"
#include "ScenarioPlugin.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "demo/registerDemo.h"
#include "features/orvo/orvo/DesktopStage.h"
#include "host/core/Json.h"
#include "host/desktop/AccountCheatService.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopDevTools.h"
#include "host/desktop/DesktopDownloadManager.h"
#include "host/desktop/DesktopGamingNetwork.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopHttp.h"
#include "host/desktop/DesktopPopup.h"
#include "host/desktop/DesktopSmartAsset.h"
#include "host/desktop/DesktopVenueMenuModules.h"
#include "host/desktop/DesktopVenueRoom.h"
#include "host/desktop/EmbeddedBackend.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/scene/FrameGameScene.h"
#include "registerApp.h"
#include "runtime/Class.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/NumberText.h"

namespace orvo::desktop {

namespace {

// Written by the signal handler and read by the loop in run between frames; a handler may portably
// write little else than this type. It is never reset, so a signal that comes before the loop lets
// no frame run.
volatile std::sig_atomic_t signalled = 0;

void onSignal(int) { signalled = 1; }

constexpr int kTransferWaitMs = 2;

// Where the app's compiled modules answer: the source tree they were built from, whose data files lie there.
const std::string kSourceRoot = std::string(ORVO_SOURCE_DIR) + "/src/";
// Serves both as the demo's base path and as the root its catalog is mounted under in start, so
// the two uses must stay the same string.
const std::string kDemoRoot = std::string(ORVO_SOURCE_DIR) + "/apps/desktop/demo/";

// Builds the bootstrap table of --demo in place of one read from a file. For "model" the loop sets
// modelFile to "modelConfig" and modelPath to kDemoRoot, and likewise for the other kinds.
runtime::TableRef demoInitTable() {
    auto t = runtime::Table::record({{"contextClass", "DemoContext"}, {"basePath", kDemoRoot}});
    for (const char* kind : {"model", "view", "control", "service"}) {
        t->set(std::string(kind) + "File", std::string(kind) + "Config");
        t->set(std::string(kind) + "Path", kDemoRoot);
    }
    return t;
}

// The lobby's desktop entry: the init parameters the runner gives `Stage.autorun`.
runtime::TableRef lobbyInitParams(const host::DesktopSettings& settings, const std::optional<std::string>& assets) {
    // The packages' paths are prefixes that file names are appended to: a folder ends in "/".
    std::string assetsPath = assets ? std::filesystem::absolute(*assets).lexically_normal().string()
                                    : kSourceRoot + "features/orvo/orvo/config/";
    // Normalizing keeps a trailing slash that was given, so one is added only when absent:
    // "/tmp/cards" becomes "/tmp/cards/", and "/tmp/cards/" stays as it is.
    if (assetsPath.back() != '/') assetsPath += '/';
    return runtime::Table::record({{"screen_width", settings.screenWidth},
                                   {"screen_height", settings.screenHeight},
                                   {"stagePath", kSourceRoot},
                                   {"assetsPath", assetsPath}});
}

// Values a user would otherwise have to set to see the lobby's two requests go out; the command line wins.
void lobbyDefaults(host::DesktopSettings& settings) {
    const std::pair<const char*, runtime::Value> defaults[] = {{"enableAvatarFeature", true},
                                                               {"acsId", "desktop-acs"},
                                                               {"enableSocialGraphFeature", true},
                                                               {"socialGraphId", "desktop-social"}};
    // The test is for the key's presence, not its value: a feature set to false in the settings
    // stays false.
    for (const auto& [key, value] : defaults)
        if (!settings.appConfig.count(key)) settings.appConfig[key] = value;
}

// Fires the running entry's trigger row of that name: its `func` ("Stage.kill") names a function of a global table.
void fireTrigger(host::Host& host, runtime::ScriptState* state, const std::string& name) {
    // The state is null when the run has no lobby, and it can have died during the run, so both
    // are checked before anything is called in it.
    if (!state || !host.alive(state)) {
        host.write("[WARN] orvo-desktop: no running entry for the trigger " + name);
        return;
    }
    host.call(state, [&] {
        runtime::Value triggers = runtime::field(state->global("Stage"), "triggers");
        runtime::Value func;
        if (triggers.isTable())
            triggers.asTable()->forEach([&](const runtime::Value&, const runtime::Value& row) {
                // The walk does not stop at a match, so of several rows with the same name the
                // last one counts.
                if (runtime::field(row, "name") == runtime::Value(name)) func = runtime::field(row, "func");
            });
        // The first dot parts table from function: "Stage.kill" gives the global "Stage" and its
        // field "kill". No matching row, a func that is not a string or a path without a dot
        // leaves fn nil, which ends in the warning below.
        std::string path = func.isString() ? func.asString() : "";
        auto dot = path.find('.');
        runtime::Value fn = dot == std::string::npos
                                ? runtime::Value()
                                : runtime::field(state->global(path.substr(0, dot)), path.substr(dot + 1));
        if (!fn.isFunction()) {
            host.write("[WARN] orvo-desktop: the running entry has no trigger " + name);
            return;
        }
        (*fn.asFunction())({});
    });
}

// A line typed on standard input with --realtime: one trigger word.
void typedTrigger(host::Host& host, runtime::ScriptState* state, std::string_view line) {
    std::string word(runtime::trimSpace(line));
    if (word.empty()) return;
    // Only these two words pass from standard input, while a trigger row of the events file
    // reaches fireTrigger with whatever name it holds.
    if (word == "kill" || word == "coupon") {
        fireTrigger(host, state, word);
        return;
    }
    host.write("[WARN] orvo-desktop: standard input names no trigger \"" + word +
               "\"; the triggers are kill and coupon");
}

// The repository's popup scenes and asset folders, shared with the tests.
const std::string kPopupScenes = std::string(ORVO_SOURCE_DIR) + "/tests/data/scenes/popups";
const std::string kPopupAssets = std::string(ORVO_SOURCE_DIR) + "/tests/data/popups";
// The app's own files of a popup on its own (the default pictures "anonImages/...").
const std::string kAppFiles = std::string(ORVO_SOURCE_DIR) + "/tests/data/app";
const std::string kVenues = std::string(ORVO_SOURCE_DIR) + "/tests/data/venues";

// Opens the popup of --popup: its scene from --scene or the repository's, its assets from the params or the default.
void openPopup(host::DesktopPopup& popups, const std::string& name, const std::optional<std::string>& sceneFile,
               const runtime::TableRef& params) {
    // The changed entry has to be stored before showPopup is called by name. For a popup without
    // an entry, the scene file and the assets path are not applied, and showPopup is still called.
    if (auto entry = popups.entryFor(name)) {
        if (sceneFile) entry->scene = std::filesystem::absolute(*sceneFile).lexically_normal().string();
        runtime::Value assets = params ? params->get("assetsPath") : runtime::Value();
        if (assets.isString() && !assets.asString().empty()) {
            entry->assets = std::filesystem::absolute(assets.asString()).lexically_normal().string();
            if (entry->assets.back() != '/') entry->assets += '/';
        }
        popups.setEntry(name, *entry);
    }
    // Without parameters the popup gets an empty table rather than nil.
    popups.showPopup(name, runtime::Value(params ? params : runtime::Table::make()), {});
}

// A press row: the button of the scene it names, else of the popup on screen; inside `parent` when given.
void pressRow(host::DesktopHost& host, const ScheduledEvent& e) {
    auto scenes = host.module<host::GameScene>();
    auto popups = host.module<host::DesktopPopup>();
    if (!scenes) return;
    // A scene named in the row is looked up by its id; only a row without one falls back to the
    // popup on screen, and that needs the popup module.
    std::shared_ptr<host::Scene> scene =
        e.scene.empty() ? (popups ? popups->shownScene() : nullptr) : scenes->getSceneById(runtime::Value(e.scene));
    if (!scene) {
        host.write("[WARN] orvo-desktop: no scene " + (e.scene.empty() ? std::string("on screen") : e.scene) +
                   " to press " + e.eventId + " in");
        return;
    }
    if (e.parent.empty()) {
        scenes->pressButton(runtime::Value(scene), runtime::Value(e.eventId));
        return;
    }
    scenes->pressButton(runtime::Value(scene), runtime::Value(e.eventId), true,
                        runtime::Value(scene->get(runtime::Value(e.parent))));
}

// A tap on the player's avatar, as the venue's engine reports a touch-down: at the avatar's middle.
// The developer window's rows: a tab opened ("close" closes it), a widget pressed, a field typed into, a cheat run
// by its id.
void devToolsRow(host::DesktopHost& host, const ScheduledEvent& e) {
    auto window = host.module<host::DesktopDevTools>();
    if (!window) {
        host.write("[WARN] orvo-desktop: the host has no developer window");
        return;
    }
    // The event id selects the action and the payload carries its argument. Whatever is not one of
    // the three names tested here is treated as a cheat row, with the cheat's id as payload.
    const std::string& what = e.eventId;
    if (what == "devTools") {
        window->openTab(e.payload.asString() == "close" ? std::string() : e.payload.asString());
    } else if (what == "devPress") {
        window->press(e.payload.asString());
    } else if (what == "devType") {
        window->type(runtime::toText(runtime::field(e.payload, "label")),
                     runtime::toText(runtime::field(e.payload, "text")));
    } else if (!window->activateCheat(e.payload.asString())) {
        host.write("[WARN] orvo-desktop: no package publishes the developer menu");
    }
}

// The row's event id holds the user's id. The venue room turns it into a point on the screen, and
// without a point nothing is dispatched.
void avatarTouchRow(host::DesktopHost& host, host::Events& events, const ScheduledEvent& e) {
    auto point = host.venueRoom().tapPoint(runtime::Value(e.eventId));
    if (!point) {
        host.write("[WARN] orvo-desktop: the venue room shows no avatar of the user " + e.eventId);
        return;
    }
    events.dispatch(
        "FULLSCREEN_TOUCH_EVENT",
        runtime::Value(runtime::Table::record({{"type", 0}, {"pointX", point->first}, {"pointY", point->second}})));
}

// The venues that travel knows, unless set: one for each machine file of the games menu's folder, named after the
// file and holding its machines, so that a machine the guide or a travel names is found in its venue.
void venuesOfMenuFolder(host::DesktopSettings& settings) {
    // Venues that are already a table are left alone, even an empty one.
    if (settings.venues.isTable() || settings.gamesMenuFolder.empty()) return;
    auto venues = runtime::Table::make();
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, so the loop body does not run.
    for (const auto& entry : std::filesystem::directory_iterator(settings.gamesMenuFolder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto records = host::parseJson(text.str());
        // A file that does not parse to a table is passed over without a warning, and the other
        // files still count.
        if (!records || !records->isTable()) continue;
        auto machines = runtime::Table::make();
        // Records without a text sceneName add nothing. A file harbor.json with the scene names
        // "a" and "b" becomes the venue "harbor" with the machines a and b.
        records->asTable()->forEach([&](const runtime::Value&, const runtime::Value& record) {
            runtime::Value machine = runtime::field(record, "sceneName");
            if (machine.isString()) machines->append(machine);
        });
        std::string venue = entry.path().stem().string();
        venues->set(venue, runtime::Table::record({{"name", venue}, {"machines", machines}}));
    }
    // When no file gave a venue the setting stays unset, rather than becoming an empty table.
    if (venues->count() > 0) settings.venues = runtime::Value(venues);
}

// The venue's players and their pictures, from the repository and the embedded back-end, unless set.
void venueDefaults(host::DesktopSettings& settings, const host::EmbeddedBackend& backend) {
    // The pictures can come from the embedded back-end only if it started, so this runs after
    // start has tried to launch the server. It also needs the games menu folder filled in, as the
    // venues are read from there.
    if (settings.venueRoom.empty()) settings.venueRoom = std::string(ORVO_SOURCE_DIR) + "/host/desktop/venue/room.json";
    if (!settings.baseUrl("pics") && backend.running()) settings.baseUrls["pics"] = backend.baseUrl();
    venuesOfMenuFolder(settings);
}

// Exit code 2 marks a run that never started, as against the 1 that run returns for a failed one.
int fail(const std::string& message) {
    std::fprintf(stderr, "orvo-desktop: %s\n", message.c_str());
    return 2;
}

// The first non-empty text of assetKey and assetName is the key. With neither, the position names
// the package, counted from one: index 0 gives "package1".
std::string launchKey(const runtime::TableRef& params, size_t index) {
    for (const char* field : {"assetKey", "assetName"}) {
        runtime::Value v = params->get(field);
        if (v.isString() && !v.asString().empty()) return v.asString();
    }
    return "package" + std::to_string(index + 1);
}

}  // namespace

// Defined here and not in the header, where the host and the back-end are only declared: the
// unique_ptr members need the complete types to destroy them.
DesktopRunner::DesktopRunner() = default;
DesktopRunner::~DesktopRunner() = default;

// The settings parser goes first and leaves the arguments it does not use in rest, which the
// runner's own options are parsed from. Help is answered before the input files are read, so a bad
// file does not get in its way.
std::optional<int> DesktopRunner::configure(const std::vector<std::string>& args) {
    load_ = host::parseCommandLine(args);
    auto parsed = parseRunnerOptions(load_.rest);
    if (parsed.error) return fail(*parsed.error + "\n" + kUsage);
    options_ = parsed.options;
    if (options_.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (auto error = readRunnerInputs(options_, inputs_)) return fail(*error);
    if (options_.journalFile) {
        // The journal is opened already here, so that a path that cannot be written ends the run
        // before the host starts. Opening empties a file that exists.
        journal_ = std::make_unique<JournalWriter>(*options_.journalFile);
        if (!journal_->good()) return fail("cannot write " + *options_.journalFile);
    }
    // The lobby is what runs when nothing else was asked for. Its defaults must go into the
    // settings now, before start makes the host from them.
    lobby_ = !inputs_.bootstrap && inputs_.launches.empty() && !options_.demo && !options_.popup;
    if (lobby_) lobbyDefaults(load_.settings);
    return std::nullopt;
}

// Plugins are called in the order they were added. Add them before run, or they miss their started
// call, and not from within a plugin's callback: the loops that call them iterate over this
// vector.
void DesktopRunner::addPlugin(std::shared_ptr<RunnerPlugin> plugin) { plugins_.push_back(std::move(plugin)); }

// Replaces the default action, which would end the process at once, so that the current frame
// finishes and teardown runs.
void DesktopRunner::stopOnSignals() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// Also called from the back-end's threads: the frame number is atomic, and the options do not
// change after configure.
std::string DesktopRunner::logText(std::string_view entry) const {
    return options_.logFrames ? withFramePrefix(entry, logFrame_) : std::string(entry);
}

// A stop by signal or requestStop is no failure and still gives 0. With zero frames start and
// teardown run all the same.
int DesktopRunner::run() {
    // Added before start, so that the scenario gets its started call with the other plugins.
    if (options_.scenario) addPlugin(std::make_shared<ScenarioPlugin>(*options_.scenario));
    start();
    // Taken once everything has started, so the time spent loading is not charged to the first
    // paced frames.
    paceStart_ = std::chrono::steady_clock::now();
    for (long frame = 1; frame <= options_.frames && !stop_ && !signalled; ++frame) runFrame(frame);
    teardown();
    return journalFailed_ || failed_ ? 1 : 0;
}

void DesktopRunner::start() {
    backend_ = std::make_unique<host::EmbeddedBackend>();
    auto backendLog = [this](const std::string& line) { std::fprintf(stderr, "%s\n", logText(line).c_str()); };
    backend_->setLog(backendLog);
    // There is no host to write to yet, so the warnings are collected here and written once it
    // exists.
    std::vector<std::string> backendWarnings;
    std::vector<std::filesystem::path> answerFolders;
    if (options_.answersDir) answerFolders.emplace_back(*options_.answersDir);
    answerFolders.emplace_back(std::string(ORVO_SOURCE_DIR) + "/host/desktop/answers");
    backend_->loadAnswers(answerFolders, backendWarnings);
    auto account = std::make_shared<host::AccountCheatService>();
    account->setLog(backendLog);
    host::AccountCheatService::serve(*backend_, account);
    std::string backendError;
    // A back-end that does not start is only a warning. The run goes on, and the code below asks
    // running() before it points anything at the server.
    if (!backend_->start(&backendError)) backendWarnings.push_back("[WARN] embedded back-end: " + backendError);

    // The repository's canned venues, unless the settings name a folder of their own.
    if (load_.settings.gamesMenuFolder.empty()) load_.settings.gamesMenuFolder = kVenues;
    host_ = std::make_unique<host::DesktopHost>(load_.settings);
    host::DesktopHost& host = *host_;
    if (options_.logFrames) {
        // The text is written by its size and flushed line by line, so output shows up as it
        // happens even when stdout is a pipe.
        host.setOutput([this](std::string_view entry) {
            std::string text = logText(entry);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    }
    if (backend_->running()) backend_->pointBaseUrls(host.settings());
    venueDefaults(host.settings(), *backend_);
    for (const auto& warning : backendWarnings) host.write(warning);
    for (const auto& warning : load_.warnings) host.write(warning);
    // The test account's deletion checks the word the developer menu sends: the same app configuration key.
    if (auto config = host.module<host::DesktopAppConfig>()) {
        // A missing key clears the word with nullopt instead of passing on the text of a nil
        // value.
        runtime::Value word = config->value("deleteUserParam");
        account->setDeleteWord(word.isNil() ? std::nullopt : std::optional(runtime::toText(word)));
    }
    // Recording is switched on only with a writer, because flushJournal is what empties the
    // journal; without one the calls would pile up for the whole run.
    if (journal_) host.journal().setEnabled(true);
    components_ = host.module<host::DesktopComponentManager>();
    smartAsset_ = host.module<host::DesktopSmartAsset>();
    events_ = host.module<host::Events>();
    http_ = host.module<host::DesktopHttp>();
    gaming_ = host.module<host::DesktopGamingNetwork>();
    downloads_ = host.module<host::DesktopDownloadManager>();
    // Popups the system opens on any road (the level-up one from the lobby) come from the repository too.
    if (auto popups = host.module<host::DesktopPopup>()) {
        popups->setSceneFolder(kPopupScenes);
        popups->setAssetsFolder(kPopupAssets);
    }

    auto app = std::make_shared<runtime::ModuleCatalog>();
    orvo::registerApp(*app);
    auto demo = std::make_shared<runtime::ModuleCatalog>();
    orvo::demo::registerDemo(*demo);
    // The mounts come before any package is started, and under the same root strings that the
    // packages receive as stagePath and basePath.
    components_->app().mount(kSourceRoot, app);
    components_->app().mount(kDemoRoot, demo);
    components_->setPackagePaths(options_.paths);

    host::presetSmartAssets(*smartAsset_, host.settings().lobby);
    // The demo's table takes the place of a bootstrap file when both are given.
    runtime::TableRef bootstrap = options_.demo ? demoInitTable() : inputs_.bootstrap;
    if (lobby_) {
        // If no state can be made the run continues without a lobby, and later triggers only write
        // a warning.
        lobbyState_ = components_->createPackageState("lobby", host::DesktopComponentManager::Road::Desktop);
        if (lobbyState_) {
            host.call(lobbyState_, [&] {
                lobbyState_->require("desktopStage");
                orvo::desktopStage::autorun(lobbyInitParams(host.settings(), options_.assetsDir));
            });
        }
    }
    if (bootstrap) components_->loadComponent("BootStrap", kSourceRoot + "libs/mvc/", true, bootstrap, ".lua");
    for (size_t i = 0; i < inputs_.launches.size(); ++i) {
        // The parameters are stored under the key and launch is given only that key, so both calls
        // must use the same one, in this order.
        std::string key = launchKey(inputs_.launches[i], i);
        smartAsset_->setInitParams(key, inputs_.launches[i]);
        smartAsset_->launch(key);
    }
    if (options_.popup) {
        // An asset root that is already set is kept. It is settled before the popup opens, and
        // because it is then no longer empty, the launch default further down does not replace it.
        if (auto scenes = host.module<host::FrameGameScene>(); scenes && scenes->assetRoot().empty())
            scenes->setAssetRoot(kAppFiles);
        if (auto popups = host.module<host::DesktopPopup>())
            openPopup(*popups, *options_.popup, options_.sceneFile, inputs_.popupParams);
    }
    // Launched packages (the venue's) find relative asset folders and the venue room's pictures in the repository.
    if (auto scenes = host.module<host::FrameGameScene>();
        scenes && scenes->assetRoot().empty() && !inputs_.launches.empty())
        scenes->setAssetRoot(ORVO_SOURCE_DIR);
    // Writes the calls made while starting apart from those of the first frame.
    flushJournal();

    // The rows are moved out of the inputs, one reason why run works only once.
    schedule_ = EventSchedule(std::move(inputs_.events));
    if (options_.realtime) typed_.emplace(STDIN_FILENO);
    for (const auto& plugin : plugins_) plugin->started(*this);
}

// Carries out one frame. Rows and typed words come before host.frame, so the packages meet their
// effects in the same frame, and the plugins' beforeFrame sees them already applied.
void DesktopRunner::runFrame(long frame) {
    frame_ = frame;
    logFrame_ = static_cast<unsigned long>(frame);
    host::DesktopHost& host = *host_;
    for (const auto& e : schedule_.take(frame)) {
        switch (e.kind) {
            case ScheduledEvent::Kind::Host:
                events_->dispatch(e.eventId, host::venueEventPayload(host, e.eventId, e.payload));
                break;
            case ScheduledEvent::Kind::GamingNetwork:
                // Without the gaming network module the row is dropped silently.
                if (gaming_) gaming_->deliverEvent(e.eventId, e.payload);
                break;
            case ScheduledEvent::Kind::Trigger:
                // Triggers go to the lobby's state only; in a run of other packages they end in
                // the warning of fireTrigger.
                fireTrigger(host, lobbyState_, e.eventId);
                break;
            case ScheduledEvent::Kind::Press:
                pressRow(host, e);
                break;
            case ScheduledEvent::Kind::Back:
                host::pressBackKey(host);
                break;
            case ScheduledEvent::Kind::Destroy:
                if (smartAsset_) smartAsset_->destroy(e.eventId);
                break;
            case ScheduledEvent::Kind::Answer:
                host.answers().give(e.eventId, e.payload);
                host.write("orvo-desktop: the next " + e.eventId + " is answered " + runtime::toText(e.payload));
                break;
            case ScheduledEvent::Kind::AvatarTouch:
                avatarTouchRow(host, *events_, e);
                break;
            case ScheduledEvent::Kind::Call:
                callRow(e);
                break;
            case ScheduledEvent::Kind::DevTools:
                devToolsRow(host, e);
                break;
            case ScheduledEvent::Kind::Suspend:
                host.write("orvo-desktop: back from the background after " + runtime::numberText(e.payload.asNumber()) +
                           " seconds");
                host.resumeAfter(e.payload.asNumber());
                break;
        }
    }
    // Lines are read only in real-time runs, and no longer once the input has ended.
    if (typed_ && !typed_->ended())
        for (const auto& line : typed_->poll()) typedTrigger(host, lobbyState_, line);
    for (const auto& plugin : plugins_) plugin->beforeFrame(frame);
    // The step is the fixed dt and not the time measured, so a run advances by the same steps
    // however fast it goes.
    host.frame(options_.dt);
    // Comes before afterFrame, so a call that a plugin causes there is written with the next
    // flush.
    flushJournal();
    for (const auto& plugin : plugins_) plugin->afterFrame(frame);
    if (options_.realtime) {
        // The deadline is counted from the start, not from the last frame: with dt 0.02, frame 50
        // ends one second after paceStart_. After a slow frame the deadlines already past return
        // at once, until the run has caught up.
        std::this_thread::sleep_until(paceStart_ +
                                      std::chrono::duration<double>(options_.dt * static_cast<double>(frame)));
    } else {
        // Unpaced frames take microseconds; give the transfers under way a moment, so that answers from a server
        // arrive within the run as they would on a device's frame time.
        if (http_) http_->wait(kTransferWaitMs);
        if (downloads_) downloads_->wait(kTransferWaitMs);
    }
}

// A call row: the module's function (a class's method, on a new instance, for a class module) in a package state
// of the runner's own under the desktop runner's flag. The argument "$function" stands for a function that writes
// the arguments it is called with, "$callback" for the callback record {callback = that function, selfReference =
// "orvo-desktop"}.
void DesktopRunner::callRow(const ScheduledEvent& e) {
    host::DesktopHost& host = *host_;
    // The state is kept from one call row to the next and made anew only if it has died, in which
    // case the flag has to be set again.
    if (!callState_ || !host.alive(callState_)) {
        callState_ = components_->createPackageState("calls", host::DesktopComponentManager::Road::Desktop);
        if (!callState_) return;
        callState_->setGlobal("RUNNING_IN_WEXO", true);
    }
    const std::string& call = e.eventId;
    // The last dot is the divider, since module names may hold dots themselves: "shop.cart.open"
    // is the function open of the module shop.cart.
    auto dot = call.rfind('.');
    std::string module = call.substr(0, dot);
    std::string function = call.substr(dot + 1);
    runtime::ScriptState& state = *callState_;
    host.call(&state, [&] {
        runtime::Value loaded = state.require(module);
        runtime::Values args;
        runtime::Value fn = runtime::field(loaded, function);
        // For a class the function is looked up among its methods, and the new instance goes in as
        // the first argument, ahead of those of the row.
        if (auto cls = loaded.as<runtime::Class>()) {
            fn = runtime::field(cls->methods(), function);
            args.emplace_back(cls->create(nullptr));
        }
        if (!fn.isFunction()) {
            host.write("[WARN] orvo-desktop: the module " + module + " has no function " + function);
            return;
        }
        if (const auto& given = e.payload.asTable()) {
            // The highest key decides how many arguments are passed, so gaps keep their place:
            // with the keys 1 and 3 the count is 3, and the second argument is whatever the table
            // gives for a missing key.
            size_t count = 0;
            given->forEach([&](const runtime::Value& k, const runtime::Value&) {
                count = std::max(count, static_cast<size_t>(k.asNumber()));
            });
            // The name is captured by copy because the module may keep the function and call it
            // after this row is done. The host is captured by reference, as it outlives the states
            // it runs.
            auto callback = runtime::Function::closure(
                [&host, call](runtime::Args a) -> runtime::Value {
                    auto got = runtime::Table::make();
                    for (const auto& v : a) got->append(v);
                    host.write("orvo-desktop: " + call + " called back with " + jsonText(runtime::Value(got)));
                    return {};
                },
                "orvo-desktop callback");
            for (size_t i = 1; i <= count; ++i) {
                runtime::Value arg = given->get(static_cast<double>(i));
                // Only an argument that is itself the placeholder is replaced; the same text
                // inside a table is passed on unchanged.
                if (arg == runtime::Value("$callback")) {
                    arg = runtime::Table::record({{"callback", callback}, {"selfReference", "orvo-desktop"}});
                } else if (arg == runtime::Value("$function")) {
                    arg = callback;
                }
                args.push_back(arg);
            }
        }
        runtime::Value result = (*fn.asFunction())(args);
        host.write(result.isNil() ? "orvo-desktop: called " + call
                                  : "orvo-desktop: " + call + " gave " + jsonText(result));
    });
}

// The plugins hear of the end first, while the packages still run. The lobby is stopped before
// unloadAll, as its stop has to run in a live state, and the last flush catches the calls made by
// unloading.
void DesktopRunner::teardown() {
    for (const auto& plugin : plugins_) plugin->stopping();
    if (lobbyState_ && host_->alive(lobbyState_)) host_->call(lobbyState_, [] { orvo::desktopStage::stop(); });
    components_->unloadAll();
    flushJournal();
}

// The order of the tests matters: flush is called even after a failure, because it also empties
// the host's journal, while journalFailed_ keeps the message to one.
void DesktopRunner::flushJournal() {
    if (!journal_ || journal_->flush(host_->journal(), host_->frameCount()) || journalFailed_) return;
    journalFailed_ = true;
    std::fprintf(stderr, "orvo-desktop: cannot write %s\n", options_.journalFile->c_str());
}

}  // namespace orvo::desktop
