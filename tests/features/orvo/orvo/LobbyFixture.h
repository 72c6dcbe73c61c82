/*
 * Builds a lobby context inside the test process, on a host whose HTTP answers and smart assets
 * the test controls. The fixture's constructor mounts the modules, sets the search path and
 * installs the host modules; the context itself is made only when a test calls build(), so
 * settings that matter at startup have to be changed before that. A test then sends events with
 * dispatch(), lets frames() carry them to their commands, and reads the result from the host's
 * journal and printed lines. The free functions make the tables that FakeHttp hands back as
 * answers.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/orvo/orvo/OrvoContext.h"
#include "features/orvo/orvo/registerOrvo.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopLobbyModules.h"
#include "host/desktop/DesktopPopup.h"
#include "host/modules/Events.h"
#include "host/modules/Http.h"
#include "host/modules/SmartAsset.h"
#include "host/test/JournalQueries.h"
#include "host/test/TestFakes.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/registerFramework.h"
#include "runtime/ModuleCatalog.h"
#include "util/UtilFixture.h"

// The lobby on the test host: the app's compiled modules mounted over the source tree, the lobby's search path
// as its desktop entry sets it, the venue modules on settings the test changes, and two stand-ins: an Http whose
// requests the test answers and a SmartAsset whose assets the test marks as running.
namespace lobbytest {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

inline std::string srcRoot() {
    // canonical() resolves the ".." parts and throws if the folder doesn't exist. Its result has
    // no trailing slash, so one is added here: the fixtures join paths by plain concatenation, as
    // in src + "features/...".
    return std::filesystem::canonical(std::filesystem::path(ORVO_TEST_DATA) / ".." / ".." / "src").string() + "/";
}

using FakeHttp = host::FakeHttp;
using FakeSmartAsset = host::FakeSmartAsset;

// The outer table of an HTTP answer. What the server itself sent goes into payload, so an app
// server's answer is nested: goodAnswer(envelope(x)) has one success flag for the transfer and
// another, inside payload, for the server's own verdict.
inline TableRef response(Value success, Value code, Value payload = {}, Value cCode = 0) {
    return Table::record({{"success", success}, {"responseCode", code}, {"cCode", cCode}, {"payload", payload}});
}
inline TableRef goodAnswer(Value payload) { return response(true, 200, payload); }
// An app server's envelope.
inline Value envelope(Value payload, Value success = true, Value errorCode = {}) {
    return Value(Table::record({{"success", success}, {"errorCode", errorCode}, {"payload", payload}}));
}

// UtilState is a base class, so its host and script state exist before this constructor's body
// uses them and outlive the members declared here.
struct LobbyFixture : ::testing::Test, testutil::UtilState {
    LobbyFixture() : testutil::UtilState(testutil::developBuild()) {
        auto catalog = std::make_shared<runtime::ModuleCatalog>();
        orvo::registerFramework(*catalog);
        orvo::registerOrvo(*catalog);
        state.mount(src, catalog);
        // Each folder becomes one "?.lua;" pattern: "util" gives src + "util/?.lua;". The empty
        // entry is the source root itself and gets no slash, because src already ends in one.
        std::string path;
        for (const char* dir :
             {"features/orvo/orvo", "features/orvo/orvo/config", "features/orvo/orvo/viewf",
              "features/orvo/orvo/control", "features/orvo/orvo/service", "", "libs/mvc", "libs/mvc/base",
              "libs/mvc/model", "libs/mvc/viewf", "libs/mvc/control", "libs/mvc/control/command", "libs/mvc/service",
              "libs/services/gameServerService", "util"})
            path += src + dir + (*dir ? "/" : "") + "?.lua;";
        // The lobby's folders go in front of the existing path, so a module name found in both
        // places resolves to the lobby's file. Among the folders themselves the order of the list
        // decides.
        state.setSearchPath(path + state.searchPath());

        http = std::make_shared<FakeHttp>(host, host.journal());
        smartAssets = std::make_shared<FakeSmartAsset>(host.journal());
        lobby = std::make_shared<host::DesktopLobbySettings>();
        // Begins with no assets in the venue settings; tests describe theirs in
        // smartAssets->assets instead.
        lobby->smartAssets.clear();
        frame = std::make_shared<host::DesktopGameFrame>(host, host.journal(), lobby);
        slots = std::make_shared<host::DesktopSlotsGame>(host.journal(), lobby);
        popups = std::make_shared<host::DesktopPopup>(host, host.journal());
        utils = std::make_shared<host::DesktopScriptUtils>(host, host.journal(), lobby);
        contextConfig = std::make_shared<host::DesktopContextConfig>(host, host.journal());
        // frame, slots and utils share the one settings object, so a change a test makes through
        // lobby reaches all of them. The modules have to be in place before build(), as the
        // context already uses them while it starts.
        for (std::shared_ptr<host::HostModule> m : std::vector<std::shared_ptr<host::HostModule>>{
                 http, smartAssets, frame, slots, popups, utils, contextConfig})
            host.addModule(m);
        config = host.module<host::DesktopAppConfig>();
    }
    ~LobbyFixture() override {
        // Takes down the context while the host and its modules still exist. A test that has
        // destroyed the context itself may leave it here, since a second destroy is allowed;
        // without build() there is nothing to do.
        if (context) context->destroy();
    }

    // The lobby's context from its four files, as the desktop entry's init table names them; both launch
    // switches are off unless a test turns them on.
    std::shared_ptr<orvo::OrvoContext> build(TableRef params = nullptr) {
        // Without params the table of initTable() is used; a test that needs other values changes
        // such a table and passes it in. Build once per test: the member holds one context, and
        // the destructor destroys only that one.
        if (!params) params = initTable();
        context = runtime::make<orvo::OrvoContext>(params);
        return context;
    }
    TableRef initTable() const {
        // The three configuration files are read from the real source tree. The asset paths name a
        // folder that need not exist, since tests only compare them as text.
        std::string configPath = src + "features/orvo/orvo/config";
        return Table::record({{"contextClass", "OrvoContext"},
                              {"modelFile", "modelConfig"},
                              {"modelPath", configPath},
                              {"controlFile", "controlConfig"},
                              {"controlPath", configPath},
                              {"serviceFile", "serviceConfig"},
                              {"servicePath", configPath},
                              {"viewFile", "viewConfig"},
                              {"viewPath", "/nowhere/assets/"},
                              {"viewParams", Table::make()},
                              {"assetPath", "/nowhere/assets/"},
                              {"basePath", ""}});
    }
    // Runs the context's frames: queued events reach their commands.
    void frames(int n = 1) {
        // Updates the context alone, with a sixtieth of a second a frame; the host's own frames
        // don't advance. An event sent just before needs one frame to reach its command.
        for (int i = 0; i < n; ++i) context->update(1.0 / 60, 1.0 / 60, 0);
    }
    // The call goes through the real Events module and is itself written to the journal as a
    // "dispatch", so a test that counts dispatches has to filter by event id.
    void dispatch(const std::string& eventId, const TableRef& payload = Table::make()) {
        host.module<host::Events>()->dispatch(eventId, Value(payload));
    }

    // The journal's calls of one module, as "call arg1 arg2 ..." texts (tables as "{}").
    std::vector<std::string> calls(const std::string& module) const { return host::callLines(host.journal(), module); }
    size_t count(const std::string& module, const std::string& call) const {
        return host::countOf(host.journal(), module, call);
    }
    bool printed(const std::string& line) const { return host.hasPrinted(line); }
    size_t printedWith(const std::string& text) const { return host.printedWith(text); }
    // Analytics reports as "context action" texts.
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        // Arguments 1 and 2 are the context and the action; a test that needs the others takes the
        // full calls from reportCalls().
        for (const auto& c : host.journal().callsOf("Analytics", "reportAnalytics"))
            out.push_back(runtime::toText(c.args[1]) + " " + runtime::toText(c.args[2]));
        return out;
    }
    std::vector<host::HostCall> reportCalls() const { return host.journal().callsOf("Analytics", "reportAnalytics"); }

    std::string src = srcRoot();
    std::shared_ptr<FakeHttp> http;
    std::shared_ptr<FakeSmartAsset> smartAssets;
    std::shared_ptr<host::DesktopLobbySettings> lobby;
    std::shared_ptr<host::DesktopGameFrame> frame;
    std::shared_ptr<host::DesktopSlotsGame> slots;
    std::shared_ptr<host::DesktopPopup> popups;
    std::shared_ptr<host::DesktopScriptUtils> utils;
    std::shared_ptr<host::DesktopContextConfig> contextConfig;
    std::shared_ptr<host::DesktopAppConfig> config;
    // Null until build() is called.
    std::shared_ptr<orvo::OrvoContext> context;
};

}  // namespace lobbytest
