#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/Guide/GuideCode.h"
#include "features/Guide/GuideContext.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopSmartAsset.h"
#include "host/modules/Events.h"
#include "host/scene/FrameGameScene.h"
#include "host/test/JournalQueries.h"
#include "host/test/TestFakes.h"
#include "host/test/TestHost.h"
#include "registerApp.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/Table.h"

// The guide package started as the host starts it, through the smart-asset runner on the device road, with its
// assets (view configuration and scene) in tests/data/guide. The test answers the server through FakeHttp.
namespace guidetest {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

struct GuideFixture : ::testing::Test {
    static constexpr const char* kKey = "GuideKey";

    GuideFixture() : catalog(std::make_shared<runtime::ModuleCatalog>()) {
        orvo::registerApp(*catalog);
        components = host.module<host::DesktopComponentManager>();
        smartAsset = host.module<host::DesktopSmartAsset>();
        events = host.module<host::Events>();
        scenes = host.module<host::FrameGameScene>();
        config = host.module<host::DesktopAppConfig>();
        // At the source tree, whose data files (the package's configuration) lie beside the compiled modules.
        components->app().mount(
            std::filesystem::canonical(std::filesystem::path(ORVO_TEST_DATA) / ".." / ".." / "src").string() + "/",
            catalog);
        http = std::make_shared<host::FakeHttp>(host, host.journal());
        host.addModule(http);
    }
    ~GuideFixture() override { components->unloadAll(); }

    TableRef initParams(const TableRef& launch) const {
        return Table::record({{"scriptUrl", "main/features/Guide/"},
                              {"scriptName", "Stage"},
                              {"assetUrl", std::string(ORVO_TEST_DATA) + "/guide/"},
                              {"assetVer", "3"},
                              {"assetName", "Guide"},
                              {"assetKey", kKey},
                              {"params", Value(launch)}});
    }
    // Launches the package and runs the frame that carries the launch out.
    runtime::ScriptState* start(const TableRef& launch, TableRef params = nullptr) {
        if (!params) params = initParams(launch);
        smartAsset->setInitParams(kKey, params);
        smartAsset->launch(kKey);
        host.frame(0.1);
        state = smartAsset->stateOf(kKey);
        return state;
    }
    std::shared_ptr<orvo::GuideContext> context() const {
        return state ? state->global("_context").as<orvo::GuideContext>() : nullptr;
    }
    std::shared_ptr<orvo::GuideCode> code() const {
        auto c = context();
        return c ? std::dynamic_pointer_cast<orvo::GuideCode>(c->guideCode) : nullptr;
    }
    bool running() const { return smartAsset->stateOf(kKey) != nullptr; }

    void send(const std::string& eventId, const TableRef& payload = Table::make()) {
        host.call(nullptr, [&] { events->dispatch(eventId, Value(payload)); });
    }
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) host.frame(dt);
    }
    std::shared_ptr<host::Scene> scene() const { return scenes->getSceneById(Value("GuideCode")); }
    std::shared_ptr<host::Entity> entity(const std::string& id) const {
        auto s = scene();
        return s ? s->get(Value(id)) : nullptr;
    }
    std::string stateOf(const std::string& id) const {
        auto e = entity(id);
        return e ? runtime::toText(e->getState()) : "none";
    }
    // Presses a button of the guide's scene, the one inside `parent` when given; false when the scene refuses.
    bool press(const std::string& button, const std::string& parent = {}) {
        auto s = scene();
        if (!s) return false;
        if (parent.empty()) return scenes->pressButton(Value(s), Value(button));
        return scenes->pressButton(Value(s), Value(button), true, Value(s->get(Value(parent))));
    }

    // The host calls, in the test kit's terms.
    std::vector<host::HostCall> calls(const char* module, const char* call) const {
        return host.journal().callsOf(module, call);
    }
    size_t count(const char* module, const char* call) const { return host::countOf(host.journal(), module, call); }
    std::vector<Value> dispatched(const std::string& eventId) const {
        std::vector<Value> out;
        for (const auto& c : calls("Events", "dispatch"))
            if (c.args[0] == Value(eventId)) out.push_back(c.args[1]);
        return out;
    }
    // The guide's reports: "feature/context/action" and the parameters, in order.
    struct Report {
        std::string where;
        std::string action;
        TableRef params;
    };
    std::vector<Report> reports() const {
        std::vector<Report> out;
        for (const auto& c : calls("Analytics", "reportAnalytics"))
            out.push_back({runtime::toText(c.args[0]) + "/" + runtime::toText(c.args[1]), runtime::toText(c.args[2]),
                           c.args[3].asTable()});
        return out;
    }
    std::vector<Report> reports(const std::string& action) const {
        auto all = reports();
        std::erase_if(all, [&](const Report& r) { return r.action != action; });
        return all;
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& r : reports()) out.push_back(r.action);
        return out;
    }
    std::vector<std::string> activities() const {
        std::vector<std::string> out;
        for (const auto& c : calls("UserActivityLogger", "logUserActivity")) out.push_back(runtime::toText(c.args[0]));
        return out;
    }
    bool printed(const std::string& line) const { return host.hasPrinted(line); }
    // A template's name with the host's form factor, as the guide names its entities.
    std::string tplName(const std::string& name) const { return name + "_" + host.settings().formFactor; }
    bool backVisible() const {
        auto e = entity("BackBtnTemplate");
        return e && e->visible();
    }

    // Guide mode over the lobby: the portal shows, the login screen asks for the scene, the player enters.
    void greet() {
        send("SMART_LOBBY_PORTAL_SHOWN_EVENT");
        send("showLoginEvent");
        frames(1);
    }
    void enterCasino() {
        send("lobbyEnterCasinoClicked");
        frames(6);  // the fade: its cue at 0.3 s, its end at 0.6 s
    }
    // A skin tone picked: the pick's animation runs 0.4 s, then the dressing 1 s, then the play button is armed.
    void pickSkinTone(int n) {
        frames(6);  // the selector's entry animation
        ASSERT_TRUE(press("itemBtn", "item_" + std::to_string(n)));
        frames(16);
    }

    // The package's asset folder: its view configuration and its scene.
    static std::string assets(const std::string& folder = "guide") {
        return std::string(ORVO_TEST_DATA) + "/" + folder + "/";
    }

    host::TestHost host{{.withPlatformAppData = true, .developVersion = true}};
    std::shared_ptr<runtime::ModuleCatalog> catalog;
    std::shared_ptr<host::DesktopComponentManager> components;
    std::shared_ptr<host::DesktopSmartAsset> smartAsset;
    std::shared_ptr<host::Events> events;
    std::shared_ptr<host::FrameGameScene> scenes;
    std::shared_ptr<host::DesktopAppConfig> config;
    std::shared_ptr<host::FakeHttp> http;
    runtime::ScriptState* state = nullptr;
};

inline TableRef newPlayer(std::initializer_list<std::pair<Value, Value>> extra = {}) {
    auto p = Table::record(
        {{"isRaceAvailable", true}, {"loginType", "Anon"}, {"loginTypeBI", "guest"}, {"currentMachine", "goldRush"}});
    for (const auto& [k, v] : extra) p->set(k, v);
    return p;
}
inline TableRef editor(std::initializer_list<std::pair<Value, Value>> extra = {}) {
    auto p = Table::record(
        {{"updateUser", true}, {"isRaceAvailable", true}, {"loginType", "Facebook"}, {"loginTypeBI", "fb"}});
    for (const auto& [k, v] : extra) p->set(k, v);
    return p;
}

}  // namespace guidetest
