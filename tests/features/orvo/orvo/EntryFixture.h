#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/orvo/orvo/LobbyFixture.h"
#include "features/orvo/orvo/OrvoContext.h"
#include "features/orvo/orvo/registerOrvo.h"
#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopLobbyModules.h"
#include "host/desktop/DesktopPopup.h"
#include "host/desktop/DesktopScriptController.h"
#include "host/desktop/DesktopSmartAsset.h"
#include "host/test/TestHost.h"
#include "registerApp.h"
#include "runtime/ModuleCatalog.h"

// The lobby package started the way the host starts it: the app's catalog (with the lobby's modules) answers for
// the source tree, and each test makes the package's state through the component manager.
namespace lobbytest {

struct EntryFixture : ::testing::Test {
    // With `fakeHttp` the test answers the requests; without, the host's Http sends them.
    explicit EntryFixture(bool fakeHttp = true) : catalog(std::make_shared<runtime::ModuleCatalog>()) {
        orvo::registerApp(*catalog);
        orvo::registerOrvo(*catalog);
        components = host.module<host::DesktopComponentManager>();
        smartAsset = host.module<host::DesktopSmartAsset>();
        components->app().mount(src, catalog);
        http = std::make_shared<FakeHttp>(host, host.journal());
        if (fakeHttp) host.addModule(http);
        lobby = std::make_shared<host::DesktopLobbySettings>();
        utils = std::make_shared<host::DesktopScriptUtils>(host, host.journal(), lobby);
        popups = std::make_shared<host::DesktopPopup>(host, host.journal());
        for (std::shared_ptr<host::HostModule> m : std::vector<std::shared_ptr<host::HostModule>>{
                 utils, popups, std::make_shared<host::DesktopGameFrame>(host, host.journal(), lobby),
                 std::make_shared<host::DesktopSlotsGame>(host.journal(), lobby),
                 std::make_shared<host::DesktopContextConfig>(host, host.journal())})
            host.addModule(m);
    }

    // The packages go as the runner ends them: their components destroyed, which takes their contexts down.
    ~EntryFixture() override { components->unloadAll(); }

    // A package state of the desktop road with the lobby's desktop entry loaded, as the runner prepares it.
    runtime::ScriptState& loadDesktopEntry() {
        components->unload("BootStrap");
        state = components->createPackageState("lobby", host::DesktopComponentManager::Road::Desktop);
        host.call(state, [&] { state->require("features/orvo/orvo/desktopStage"); });
        packagePath = state->searchPath();
        return *state;
    }
    // The lobby started by the desktop entry's autorun, with the runner's init parameters and `extra`.
    runtime::ScriptState& startDesktop(runtime::TableRef extra = runtime::Table::make()) {
        loadDesktopEntry();
        auto p = runtime::Table::record({{"screen_width", 1136},
                                         {"screen_height", 640},
                                         {"stagePath", src},
                                         {"assetsPath", src + "features/orvo/orvo/config/"}});
        extra->forEach([&](const Value& k, const Value& v) { p->set(k, v); });
        callStage("Stage.autorun", p);
        return *state;
    }
    // Calls a function of the global table `Stage` by its dotted name, as the runner fires a trigger.
    void callStage(const std::string& dotted, runtime::TableRef arg = nullptr) {
        std::string name = dotted.substr(dotted.find('.') + 1);
        host.call(state, [&] {
            Value fn = stage()->get(name);
            (*fn.asFunction())({arg ? Value(arg) : Value()});
        });
    }
    runtime::TableRef stage() const { return state->global("Stage").asTable(); }

    std::shared_ptr<orvo::OrvoContext> contextOf(runtime::ScriptState* state) const {
        return state ? state->global("_context").as<orvo::OrvoContext>() : nullptr;
    }
    bool printed(const std::string& line) const {
        return std::find(host.printed().begin(), host.printed().end(), line) != host.printed().end();
    }
    bool printedStarting(const std::string& start) const {
        return std::any_of(host.printed().begin(), host.printed().end(),
                           [&](const std::string& p) { return p.rfind(start, 0) == 0; });
    }

    host::TestHost host{{.withPlatformAppData = true, .developVersion = true}};
    std::string src = srcRoot();
    std::shared_ptr<runtime::ModuleCatalog> catalog;
    std::shared_ptr<host::DesktopComponentManager> components;
    std::shared_ptr<host::DesktopSmartAsset> smartAsset;
    std::shared_ptr<FakeHttp> http;
    std::shared_ptr<host::DesktopLobbySettings> lobby;
    std::shared_ptr<host::DesktopScriptUtils> utils;
    std::shared_ptr<host::DesktopPopup> popups;
    runtime::ScriptState* state = nullptr;
    std::string packagePath;  // the package state's search path before the entry ran
};

// Records the frame values it gets.
struct FrameProbe : runtime::Object, orvo::Updateable {
    std::vector<std::vector<std::optional<double>>> frames;
    void update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) override {
        frames.push_back({dt, absoluteDt, absoluteTime});
    }
};

}  // namespace lobbytest
