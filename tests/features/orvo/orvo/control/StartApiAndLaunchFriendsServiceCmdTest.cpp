/*
 * Drives the friends service command through its request, the launch of the returned package and
 * its failure paths. A test runs the command by name, answers the recorded request and compares
 * the resulting smart asset calls, alerts and reports. The answer passes through several checks in
 * turn: the HTTP status, the envelope's own success, its payload, and the FriendsService entry in
 * it. Failing at one of them gives a report name of its own, and the live commands set shows
 * whether the command is still at work.
 */
#include "features/orvo/orvo/control/StartApiAndLaunchFriendsServiceCmd.h"

#include "features/orvo/orvo/control/LaunchFixture.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"

using lobbytest::envelope;
using lobbytest::goodAnswer;
using runtime::Table;
using runtime::Value;

namespace {

constexpr const char* kFriends = "http://socialfe.test/api/social/configurations";

struct FriendsTest : lobbytest::LaunchFixture {
    // Drops the requests made during setup, so that the counts below start at zero.
    FriendsTest() { http->requests.clear(); }
    // The request is found by the bare address although its URL also carries the query string. The
    // HTTP answer itself is good here, so a failure has to come from the envelope.
    bool answer(Value env) { return http->answer(kFriends, goodAnswer(env)); }
};

}  // namespace

TEST_F(FriendsTest, AsksTheSocialServerByGetWithTheFormFactorAndTheId) {
    auto cmd = run("startApiAndLaunchFriendsService");
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->requests[0].url, std::string(kFriends) + "?formFactor=1136_640&socialGraphId=sg-1");
    EXPECT_EQ(http->requests[0].method, Value("GET"));
    EXPECT_EQ(host.journal().callsOf("Http", "getUrlForSubDomain").at(0).args[0], Value("socialfe"));
    // The command stays in the live set while it waits for the answer.
    EXPECT_TRUE(context->liveCmds->contains(cmd));
}

TEST_F(FriendsTest, OffItLeavesAFrameEntityWithoutTheComingSoonStateAlone) {
    // The flag is read when the command runs, so it must be changed before run().
    config->set("enableSocialGraphFeature", false);
    run("startApiAndLaunchFriendsService");
    EXPECT_TRUE(http->requests.empty());
    EXPECT_EQ(frameScene->get("friends_ent")->getState(), Value("idle"));
    // The entity is asked once whether it has the state. As it does not, setState is never called
    // and the entity stays "idle".
    EXPECT_EQ(count("Entity", "hasState"), 1u);
    EXPECT_EQ(count("Entity", "setState"), 0u);
}

TEST_F(FriendsTest, OnlyThePackageFormIsLaunched) {
    run("startApiAndLaunchFriendsService");
    Value single = Value(Table::record({{"asset", "fs"}, {"version", 2}}));
    ASSERT_TRUE(answer(envelope(assets({{"FriendsService", single}}))));
    // The key is written into the entry even though it has no package URL and is not launched.
    // Nothing is alerted or reported either, so this case ends quietly.
    EXPECT_EQ(single.asTable()->get("assetKey"), Value("FriendsService"));
    EXPECT_TRUE(smartAssetCalls().empty());
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(reports().empty());

    run("startApiAndLaunchFriendsService");
    Value package = Value(Table::record({{"asset", "ignored"},
                                         {"data", "d"},
                                         {"version", 2},
                                         {"assetUrlPackage", "http://p/fs.zip"},
                                         {"assetUrlPackageVer", 4}}));
    ASSERT_TRUE(answer(envelope(assets({{"FriendsService", package}}))));
    // The value of "asset" appears in neither of these calls. In setData the 2 is the entry's
    // version, while the 4 in setAssetUrlPackage is the package's own version.
    std::vector<std::string> expected = {"setData FriendsService  d 2 {}",
                                         "setAssetUrlPackage FriendsService http://p/fs.zip 4"};
    for (const auto& c : launchOf("FriendsService")) expected.push_back(c);
    EXPECT_EQ(smartAssetCalls(), expected);
}

TEST_F(FriendsTest, FailuresAreAlertedAndReportedUnderTheFriendsServiceNames) {
    struct Row {
        Value env;
        testutil::Lines alert;
        std::string report;
    };
    // The rows fail one step later each time: an unsuccessful envelope, one without a payload, and
    // a payload without the FriendsService entry.
    for (const Row& row :
         {Row{envelope({}, false, "E1"),
              {"FriendsService api failed", "ErrorCode: E1", "OK", "true"},
              "error_FriendsService_api_failed"},
          Row{envelope({}),
              {"FriendsService api payload failed", "no payload from the server", "OK", "true"},
              "error_FriendsService_api_missing_payload"},
          Row{envelope(assets({})),
              {"FriendsService api error", "no FriendsService in the payload from the server", "OK", "true"},
              "error_FriendsService_api_missing_FriendsService"}}) {
        host.journal().clear();
        auto cmd = run("startApiAndLaunchFriendsService");
        ASSERT_TRUE(answer(row.env));
        EXPECT_EQ(alerts(), (testutil::Alerts{row.alert}));
        EXPECT_EQ(reports(), (std::vector<std::string>{row.report + " client_error"}));
        // A failed command has to leave the live set, or a later kill pass would still reach it.
        EXPECT_FALSE(context->liveCmds->contains(cmd));
    }

    host.journal().clear();
    run("startApiAndLaunchFriendsService");
    // An HTTP failure is reported under another name and without the "client_error" ending that
    // the envelope failures get.
    ASSERT_TRUE(http->answer(kFriends, lobbytest::response(true, 503)));
    frames();
    EXPECT_EQ(reports(), (std::vector<std::string>{"error friendsServiceConfigurationApiError"}));
    // The list of ends is not cleared with the journal, so it covers the four runs: the three
    // envelope failures end as "complete" and only the HTTP failure ends as "error".
    EXPECT_EQ(ends, (std::vector<std::string>{
                        "complete StartApiAndLaunchFriendsServiceCmd", "complete StartApiAndLaunchFriendsServiceCmd",
                        "complete StartApiAndLaunchFriendsServiceCmd", "error StartApiAndLaunchFriendsServiceCmd"}));
}
