#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "EventSchedule.h"
#include "JournalWriter.h"
#include "RunnerOptions.h"
#include "RunnerText.h"
#include "demo/registerDemo.h"
#include "features/orvo/orvo/DesktopStage.h"
#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopDownloadManager.h"
#include "host/desktop/DesktopGamingNetwork.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopHttp.h"
#include "host/desktop/DesktopSmartAsset.h"
#include "host/desktop/EmbeddedBackend.h"
#include "host/modules/Events.h"
#include "registerApp.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/NumberText.h"

namespace {

using orvo::desktop::RunnerOptions;
using orvo::desktop::ScheduledEvent;

volatile std::sig_atomic_t stopRequested = 0;

constexpr int kTransferWaitMs = 2;

void requestStop(int) { stopRequested = 1; }

// Where the app's compiled modules answer: the source tree they were built from, whose data files lie there.
const std::string kSourceRoot = std::string(ORVO_SOURCE_DIR) + "/src/";
const std::string kDemoRoot = std::string(ORVO_SOURCE_DIR) + "/apps/desktop/demo/";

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
    for (const auto& [key, value] : defaults)
        if (!settings.appConfig.count(key)) settings.appConfig[key] = value;
}

// Fires the running entry's trigger row of that name: its `func` ("Stage.kill") names a function of a global table.
void fireTrigger(host::Host& host, runtime::ScriptState* state, const std::string& name) {
    if (!state || !host.alive(state)) {
        host.write("[WARN] orvo-desktop: no running entry for the trigger " + name);
        return;
    }
    host.call(state, [&] {
        runtime::Value triggers = runtime::field(state->global("Stage"), "triggers");
        runtime::Value func;
        if (triggers.isTable())
            triggers.asTable()->forEach([&](const runtime::Value&, const runtime::Value& row) {
                if (runtime::field(row, "name") == runtime::Value(name)) func = runtime::field(row, "func");
            });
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
    if (word == "kill" || word == "coupon") {
        fireTrigger(host, state, word);
        return;
    }
    host.write("[WARN] orvo-desktop: standard input names no trigger \"" + word + "\"; the triggers are kill and coupon");
}

void carryOut(const ScheduledEvent& e, host::Host& host, runtime::ScriptState* lobbyState, host::Events& events,
              host::DesktopGamingNetwork* gaming) {
    switch (e.kind) {
        case ScheduledEvent::Kind::Host:
            events.dispatch(e.eventId, e.payload);
            break;
        case ScheduledEvent::Kind::GamingNetwork:
            if (gaming) gaming->deliverEvent(e.eventId, e.payload);
            break;
        case ScheduledEvent::Kind::Trigger:
            fireTrigger(host, lobbyState, e.eventId);
            break;
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "orvo-desktop: %s\n", message.c_str());
    return 2;
}

std::string launchKey(const runtime::TableRef& params, size_t index) {
    for (const char* field : {"assetKey", "assetName"}) {
        runtime::Value v = params->get(field);
        if (v.isString() && !v.asString().empty()) return v.asString();
    }
    return "package" + std::to_string(index + 1);
}

int run(int argc, char** argv) {
    auto load = host::parseCommandLine(argc, argv);
    auto parsed = orvo::desktop::parseRunnerOptions(load.rest);
    if (parsed.error) return fail(*parsed.error + "\n" + orvo::desktop::kUsage);
    const RunnerOptions& options = parsed.options;
    if (options.help) {
        std::fputs(orvo::desktop::kUsage, stdout);
        return 0;
    }
    orvo::desktop::RunnerInputs inputs;
    if (auto error = orvo::desktop::readRunnerInputs(options, inputs)) return fail(*error);
    std::unique_ptr<orvo::desktop::JournalWriter> journal;
    if (options.journalFile) {
        journal = std::make_unique<orvo::desktop::JournalWriter>(*options.journalFile);
        if (!journal->good()) return fail("cannot write " + *options.journalFile);
    }

    // The frame that log lines belong to: 0 before the first frame. The back-end logs from its own threads.
    std::atomic<unsigned long> logFrame{0};
    auto logText = [&](std::string_view entry) {
        return options.logFrames ? orvo::desktop::withFramePrefix(entry, logFrame) : std::string(entry);
    };

    bool lobby = !inputs.bootstrap && inputs.launches.empty() && !options.demo;
    if (lobby) lobbyDefaults(load.settings);
    // Declared before the host, so the server outlives every request the host makes.
    host::EmbeddedBackend backend;
    backend.setLog([&](const std::string& line) { std::fprintf(stderr, "%s\n", logText(line).c_str()); });
    std::vector<std::string> backendWarnings;
    std::vector<std::filesystem::path> answerFolders;
    if (options.answersDir) answerFolders.emplace_back(*options.answersDir);
    answerFolders.emplace_back(std::string(ORVO_SOURCE_DIR) + "/host/desktop/answers");
    backend.loadAnswers(answerFolders, backendWarnings);
    std::string backendError;
    if (!backend.start(&backendError)) backendWarnings.push_back("[WARN] embedded back-end: " + backendError);

    host::DesktopHost host(load.settings);
    if (options.logFrames) {
        host.setOutput([&](std::string_view entry) {
            std::string text = logText(entry);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    }
    if (backend.running()) backend.pointBaseUrls(host.settings());
    for (const auto& warning : backendWarnings) host.write(warning);
    for (const auto& warning : load.warnings) host.write(warning);
    if (journal) host.journal().setEnabled(true);
    auto components = host.module<host::DesktopComponentManager>("ComponentManager");
    auto smartAsset = host.module<host::DesktopSmartAsset>("SmartAsset");
    auto events = host.module<host::Events>("Events");
    auto http = host.module<host::DesktopHttp>("Http");
    auto gaming = host.module<host::DesktopGamingNetwork>("GamingNetwork");
    auto downloads = host.module<host::DesktopDownloadManager>("DownloadManager");

    auto app = std::make_shared<runtime::ModuleCatalog>();
    orvo::registerApp(*app);
    auto demo = std::make_shared<runtime::ModuleCatalog>();
    orvo::demo::registerDemo(*demo);
    components->app().mount(kSourceRoot, app);
    components->app().mount(kDemoRoot, demo);
    components->setPackagePaths(options.paths);

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    host::presetSmartAssets(*smartAsset, host.settings().lobby);
    runtime::TableRef bootstrap = inputs.bootstrap;
    if (options.demo) bootstrap = demoInitTable();
    runtime::ScriptState* lobbyState = nullptr;
    if (lobby) {
        lobbyState = components->createPackageState("lobby", host::DesktopComponentManager::Road::Desktop);
        if (lobbyState) {
            host.call(lobbyState, [&] {
                lobbyState->require("desktopStage");
                orvo::desktopStage::autorun(lobbyInitParams(host.settings(), options.assetsDir));
            });
        }
    }
    if (bootstrap) components->loadComponent("BootStrap", kSourceRoot + "libs/mvc/", true, bootstrap, ".lua");
    for (size_t i = 0; i < inputs.launches.size(); ++i) {
        std::string key = launchKey(inputs.launches[i], i);
        smartAsset->setInitParams(key, inputs.launches[i]);
        smartAsset->launch(key);
    }
    bool journalFailed = false;
    auto flushJournal = [&] {
        if (!journal || journal->flush(host.journal(), host.frameCount()) || journalFailed) return;
        journalFailed = true;
        std::fprintf(stderr, "orvo-desktop: cannot write %s\n", options.journalFile->c_str());
    };
    flushJournal();

    orvo::desktop::EventSchedule schedule(std::move(inputs.events));
    std::optional<orvo::desktop::LineReader> typed;
    if (options.realtime) typed.emplace(STDIN_FILENO);
    auto start = std::chrono::steady_clock::now();
    for (long frame = 1; frame <= options.frames && !stopRequested; ++frame) {
        logFrame = static_cast<unsigned long>(frame);
        for (const auto& e : schedule.take(frame)) carryOut(e, host, lobbyState, *events, gaming.get());
        if (typed && !typed->ended())
            for (const auto& line : typed->poll()) typedTrigger(host, lobbyState, line);
        host.frame(options.dt);
        flushJournal();
        // Unpaced frames take microseconds; give the transfers under way a moment, so that answers from a server
        // arrive within the run as they would on a device's frame time.
        if (!options.realtime) {
            if (http) http->wait(kTransferWaitMs);
            if (downloads) downloads->wait(kTransferWaitMs);
        }
        if (options.realtime)
            std::this_thread::sleep_until(start +
                                          std::chrono::duration<double>(options.dt * static_cast<double>(frame)));
    }

    if (lobbyState && host.alive(lobbyState)) host.call(lobbyState, [] { orvo::desktopStage::stop(); });
    components->unloadAll();
    flushJournal();
    return journalFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvo-desktop: %s\n", e.what());
        return 1;
    }
}
