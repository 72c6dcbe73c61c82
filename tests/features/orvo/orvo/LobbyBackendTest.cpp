// The lobby on the desktop host against the embedded back-end and the lobby's canned answers: the requests as the
// server sees them, the answers as the host's smart-asset module and popups get them.
#include "features/orvo/orvo/EntryFixture.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopHttp.h"
#include "host/desktop/EmbeddedBackend.h"

using runtime::Table;
using runtime::Value;

namespace {

struct LobbyBackendTest : lobbytest::EntryFixture {
    LobbyBackendTest() : lobbytest::EntryFixture(false) {
        std::vector<std::string> warnings;
        EXPECT_GT(backend.loadAnswers(std::filesystem::path(src) / ".." / "host" / "desktop" / "answers", warnings),
                  0u);
        EXPECT_EQ(warnings, std::vector<std::string>{});
        std::string error;
        EXPECT_TRUE(backend.start(&error)) << error;
        backend.pointBaseUrls(host.settings());
        auto config = host.module<host::DesktopAppConfig>();
        config->set("enableAvatarFeature", true);
        config->set("acsId", "acs-1");
        config->set("enableSocialGraphFeature", true);
        config->set("socialGraphId", "sg 1");
    }
    ~LobbyBackendTest() override { components->unloadAll(); }

    const host::EmbeddedBackend::Request* request(const std::string& path) const {
        for (const auto& r : requests)
            if (r.path == path) return &r;
        return nullptr;
    }
    // The SmartAsset calls of one key, as "call arg1 ...", tables as "{}".
    std::vector<std::string> smartAssetCalls(const std::string& key) const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().calls()) {
            if (c.module != "SmartAsset" || c.args.empty() || c.args[0] != Value(key)) continue;
            std::string line = c.call;
            for (size_t i = 1; i < c.args.size(); ++i)
                line += " " + (c.args[i].isTable() ? std::string("{}") : runtime::toText(c.args[i]));
            out.push_back(line);
        }
        return out;
    }

    host::EmbeddedBackend backend;
    std::vector<host::EmbeddedBackend::Request> requests;
};

}  // namespace

TEST_F(LobbyBackendTest, TheLobbyAsksForItsFeaturesAndLaunchesWhatTheServerDescribes) {
    startDesktop();
    ASSERT_TRUE(contextOf(state));
    ASSERT_TRUE(host.frameUntil([&] { return host.journal().callsOf("SmartAsset", "launch").size() == 2; }));
    host.frame(0.1);  // the launches are carried out a frame later
    requests = backend.requests();

    const auto* acs = request("/closet/acs");
    ASSERT_TRUE(acs);
    EXPECT_EQ(acs->method, "GET");
    EXPECT_EQ(acs->params, (std::multimap<std::string, std::string>{{"acsId", "acs-1"}, {"formFactor", "1136_640"}}));
    const auto* friends = request("/api/social/configurations");
    ASSERT_TRUE(friends);
    EXPECT_EQ(friends->params,
              (std::multimap<std::string, std::string>{{"formFactor", "1136_640"}, {"socialGraphId", "sg 1"}}));

    EXPECT_EQ(
        smartAssetCalls("ACS"),
        (std::vector<std::string>{"setData ACS {} 1 {}", "getDataDetails", "setPermContext true",
                                  "setOverrideParams true", "setResetOnScriptError true", "preload", "launch nil"}));
    auto friendsCalls = smartAssetCalls("FriendsService");
    ASSERT_GE(friendsCalls.size(), 2u);
    EXPECT_EQ(friendsCalls[0], "setData  {} 3 {}");
    // The canned answer names the package on the embedded back-end itself.
    EXPECT_EQ(friendsCalls[1],
              "setAssetUrlPackage " + backend.baseUrl() + "packages/FriendsService/3/FriendsService.zip 3");
    EXPECT_EQ(friendsCalls.back(), "launch nil");
    // Packages this build does not contain are launched as far as the host can, and say so.
    EXPECT_TRUE(printed("[WARN] SmartAsset.launch: ACS has no entry class in this build; it is not started"));
    EXPECT_TRUE(
        printed("[WARN] SmartAsset.launch: FriendsService has no entry class in this build; it is not started"));
    EXPECT_TRUE(host.journal().callsOf("Alerts", "showSimpleAlert").empty());
    EXPECT_EQ(contextOf(state)->liveCmds->size(), 0u);
}

TEST_F(LobbyBackendTest, AGameServerChequeOpensItsPopup) {
    startDesktop();
    ASSERT_TRUE(host.deliverGameServerEvent("QUOL_showChequeSmass", Value(Table::record({{"amount", 5}}))));
    ASSERT_TRUE(host.frameUntil([&] { return !popups->shown().empty(); }));
    const auto& shown = popups->shown()[0];
    EXPECT_EQ(shown.assetKey, "sp_42");
    EXPECT_EQ(shown.params.asTable()->get("smartAsset").asTable()->get("amount"), Value(5));
}
