#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "JournalWriter.h"
#include "RunnerOptions.h"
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
runtime::TableRef lobbyInitParams(const host::DesktopSettings& settings) {
    return runtime::Table::record({{"screen_width", settings.screenWidth},
                                   {"screen_height", settings.screenHeight},
                                   {"stagePath", kSourceRoot},
                                   {"assetsPath", kSourceRoot + "features/orvo/orvo/config/"}});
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

int fail(const std::string& message) {
    std::fprintf(stderr, "orvo-desktop: %s\n", message.c_str());
    return 2;
}

struct Inputs {
    runtime::TableRef bootstrap;
    std::vector<runtime::TableRef> launches;
    std::vector<ScheduledEvent> events;
};

// Reads every file the options name before anything starts, so a bad one stops the run at once.
std::optional<std::string> readInputs(const RunnerOptions& options, Inputs& in) {
    std::string error;
    if (options.bootstrapFile) {
        in.bootstrap = orvo::desktop::readJsonObject(*options.bootstrapFile, error);
        if (!in.bootstrap) return error;
    }
    for (const auto& file : options.launchFiles) {
        auto params = orvo::desktop::readJsonObject(file, error);
        if (!params) return error;
        in.launches.push_back(params);
    }
    if (options.eventsFile) {
        auto events = orvo::desktop::readEvents(*options.eventsFile, error);
        if (!events) return error;
        in.events = std::move(*events);
    }
    return std::nullopt;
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
    Inputs inputs;
    if (auto error = readInputs(options, inputs)) return fail(*error);
    std::unique_ptr<orvo::desktop::JournalWriter> journal;
    if (options.journalFile) {
        journal = std::make_unique<orvo::desktop::JournalWriter>(*options.journalFile);
        if (!journal->good()) return fail("cannot write " + *options.journalFile);
    }

    bool lobby = !inputs.bootstrap && inputs.launches.empty() && !options.demo;
    if (lobby) lobbyDefaults(load.settings);
    // Declared before the host, so the server outlives every request the host makes.
    host::EmbeddedBackend backend;
    backend.setLog([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    std::vector<std::string> backendWarnings;
    backend.loadAnswers(std::string(ORVO_SOURCE_DIR) + "/host/desktop/answers", backendWarnings);
    std::string backendError;
    if (!backend.start(&backendError)) backendWarnings.push_back("[WARN] embedded back-end: " + backendError);

    host::DesktopHost host(load.settings);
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
                orvo::desktopStage::autorun(lobbyInitParams(host.settings()));
            });
        }
    }
    if (bootstrap) components->loadComponent("BootStrap", kSourceRoot + "libs/mvc/", true, bootstrap, ".lua");
    for (size_t i = 0; i < inputs.launches.size(); ++i) {
        std::string key = launchKey(inputs.launches[i], i);
        smartAsset->setInitParams(key, inputs.launches[i]);
        smartAsset->launch(key);
    }
    if (journal) journal->flush(host.journal(), host.frameCount());

    auto start = std::chrono::steady_clock::now();
    for (long frame = 1; frame <= options.frames && !stopRequested; ++frame) {
        for (const auto& e : inputs.events) {
            if (e.frame != frame && !(frame == 1 && e.frame < 1)) continue;
            switch (e.kind) {
                case ScheduledEvent::Kind::Host:
                    events->dispatch(e.eventId, e.payload);
                    break;
                case ScheduledEvent::Kind::GamingNetwork:
                    if (gaming) gaming->deliverEvent(e.eventId, e.payload);
                    break;
                case ScheduledEvent::Kind::Trigger:
                    fireTrigger(host, lobbyState, e.eventId);
                    break;
            }
        }
        host.frame(options.dt);
        if (journal) journal->flush(host.journal(), host.frameCount());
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
    if (journal) journal->flush(host.journal(), host.frameCount());
    return 0;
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
