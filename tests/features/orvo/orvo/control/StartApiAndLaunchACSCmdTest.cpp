/*
 * Follows the "startApiAndLaunchACS" command from its request to the closet server to the launch
 * of the "ACS" smart asset. run() executes the command, answer() delivers an envelope, and the
 * tests compare the SmartAsset calls, alerts, reports and end events. The payload's `assets`
 * should hold an "ACS" and a "Closet" record; each one present is given its key, and a missing one
 * is alerted and reported. If the feature is off or memory is low, no request is sent and the
 * closet button shows as coming soon.
 */
#include "features/orvo/orvo/control/StartApiAndLaunchACSCmd.h"

#include "features/orvo/orvo/control/LaunchFixture.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"

using lobbytest::envelope;
using lobbytest::goodAnswer;
using runtime::Table;
using runtime::Value;

namespace {

constexpr const char* kAcs = "http://closet.test/closet/acs";

struct AcsTest : lobbytest::LaunchFixture {
    AcsTest() { http->requests.clear(); }  // the one the lobby's start sent
    // The transport succeeds here, so when a test using this sees a failure, the envelope is the
    // cause.
    bool answer(Value env) { return http->answer(kAcs, goodAnswer(env)); }
    static Value acsRecord(std::initializer_list<std::pair<Value, Value>> fields) {
        return Value(Table::record(fields));
    }
};

}  // namespace

TEST_F(AcsTest, AsksTheClosetServerWithTheFormFactorAndTheId) {
    auto cmd = run("startApiAndLaunchACS");
    ASSERT_EQ(http->requests.size(), 1u);
    // The id comes from the config, where it is "acs 7", and its space has to be encoded as "%20".
    EXPECT_EQ(http->requests[0].url, std::string(kAcs) + "?formFactor=1136_640&acsId=acs%207");
    EXPECT_TRUE(http->requests[0].method.isNil());
    EXPECT_TRUE(http->requests[0].params.isNil());
    EXPECT_EQ(count("Http", "getClosetApiUrl"), 1u);
    // The address comes from the closet server's own call, so the lookup by sub domain must not be
    // used as well.
    EXPECT_EQ(count("Http", "getUrlForSubDomain"), 0u);
    EXPECT_TRUE(context->liveCmds->contains(cmd));
}

TEST_F(AcsTest, OffOrShortOfMemoryItSendsNothingAndShowsTheButtonAsComingSoon) {
    // The first pair has the feature off with enough memory, the second has it on with low memory;
    // either reason is enough to skip the request.
    for (auto [on, low] : {std::pair{false, false}, std::pair{true, true}}) {
        config->set("enableAvatarFeature", on);
        lobby->memoryLow = low;
        // Set back before each run, otherwise the second round would pass on the state left by the
        // first.
        frameScene->get("closet_ent")->setState("idle");
        auto cmd = run("startApiAndLaunchACS");
        EXPECT_TRUE(http->requests.empty());
        EXPECT_EQ(frameScene->get("closet_ent")->getState(), Value("coming_soon"));
        EXPECT_FALSE(context->liveCmds->contains(cmd));
    }
    // The end events go through the event manager and need frames to arrive. A skipped launch
    // counts as complete, not as an error.
    frames();
    EXPECT_EQ(ends, (std::vector<std::string>{"complete StartApiAndLaunchACSCmd", "complete StartApiAndLaunchACSCmd"}));

    // Without a frame scene there is nothing to show.
    frame->setScene(nullptr);
    run("startApiAndLaunchACS");
    EXPECT_TRUE(http->requests.empty());
}

TEST_F(AcsTest, TheServiceRecordTakesTheSingleAssetOrThePackageForm) {
    struct Row {
        const char* name;
        Value record;
        std::vector<std::string> calls;
    };
    std::vector<std::string> launch = launchOf("ACS");
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), launch.begin(), launch.end());
        return head;
    };
    // The `asset` field decides the form by being present: with it the package address is ignored,
    // and even an empty one selects the single asset. Only without it does setAssetUrlPackage
    // follow setData, whose asset is then empty. A record with neither field makes no call at all.
    std::vector<Row> rows = {
        {"both forms",
         acsRecord({{"asset", "acs.zip"}, {"data", "d"}, {"version", 3}, {"assetUrlPackage", "http://p/"}}),
         with({"setData ACS acs.zip d 3 {}"})},
        {"empty asset", acsRecord({{"asset", ""}, {"version", 3}}), with({"setData ACS  nil 3 {}"})},
        {"package",
         acsRecord({{"data", "d"}, {"version", 3}, {"assetUrlPackage", "http://p/acs.zip"}, {"assetUrlPackageVer", 9}}),
         with({"setData ACS  d 3 {}", "setAssetUrlPackage ACS http://p/acs.zip 9"})},
        {"neither", acsRecord({{"data", "d"}}), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A service that still runs would not be launched again, so each row has to start with
        // none.
        smartAssets->assets.clear();
        smartAssets->running.clear();
        run("startApiAndLaunchACS");
        host.journal().clear();
        Value payload = assets({{"ACS", row.record}, {"Closet", Table::make()}});
        ASSERT_TRUE(answer(envelope(payload)));
        EXPECT_EQ(smartAssetCalls(), row.calls);
        // The key is written into the record even when the record has nothing to launch.
        EXPECT_EQ(row.record.asTable()->get("assetKey"), Value("ACS"));
        auto setData = host.journal().callsOf("SmartAsset", "setData");
        if (!setData.empty()) {
            // The service gets the whole payload as its params, not just its own record.
            EXPECT_TRUE(host::Journal::matches(setData[0].args[4].asTable()->get("params"), payload));
        }
        EXPECT_TRUE(alerts().empty());
    }
}

TEST_F(AcsTest, MissingRecordsAreAlertedAndReportedAndThePresentOnesStillHandled) {
    run("startApiAndLaunchACS");
    Value acs = acsRecord({{"asset", "a"}});
    ASSERT_TRUE(answer(envelope(assets({{"ACS", acs}}))));
    // The missing "Closet" record does not hold back the launch of the service.
    EXPECT_EQ(smartAssetCalls().back(), "launch ACS nil");
    EXPECT_EQ(alerts(),
              (testutil::Alerts{{"ACS api error", "no Closet in the payload from the server", "OK", "true"}}));
    EXPECT_EQ(reports(), (std::vector<std::string>{"error_avatars_acs_api_missing_closet client_error"}));
    EXPECT_EQ(reportCalls()[0].args[3].asTable()->get("el"), Value("USAGE"));

    host.journal().clear();
    run("startApiAndLaunchACS");
    // An empty table is enough to count as present, and the key written into it shows that it was
    // handled although "ACS" is missing.
    Value closet = Value(Table::make());
    ASSERT_TRUE(answer(envelope(assets({{"Closet", closet}}))));
    EXPECT_EQ(closet.asTable()->get("assetKey"), Value("Closet"));
    EXPECT_EQ(reports(), (std::vector<std::string>{"error_avatars_acs_api_missing_acs client_error"}));

    // A payload without `assets` counts as one whose records are all missing.
    host.journal().clear();
    run("startApiAndLaunchACS");
    ASSERT_TRUE(answer(envelope(Value(Table::record({{"other", 1}})))));
    EXPECT_EQ(reports(), (std::vector<std::string>{"error_avatars_acs_api_missing_closet client_error",
                                                   "error_avatars_acs_api_missing_acs client_error"}));
    EXPECT_TRUE(smartAssetCalls().empty());
}

TEST_F(AcsTest, AFailedEnvelopeOrNoPayloadLaunchesNothing) {
    struct Row {
        Value env;
        testutil::Lines alert;
        std::string report;
    };
    // An envelope passes only with a success value, so the second row fails on its nil success
    // despite a usable record, and a text in place of a table fails in the same way. A successful
    // envelope without a payload is a case of its own, with its own alert and report. A missing
    // error code is shown as "nil".
    for (const Row& row :
         {Row{envelope({}, false, 1234),
              {"ACS api failed", "ErrorCode: 1234", "OK", "true"},
              "error_avatars_acs_api_failed"},
          Row{envelope(assets({{"ACS", acsRecord({{"asset", "a"}})}}), Value()),
              {"ACS api failed", "ErrorCode: nil", "OK", "true"},
              "error_avatars_acs_api_failed"},
          Row{envelope({}),
              {"ACS api payload failed", "no payload from the server", "OK", "true"},
              "error_avatars_acs_api_missing_payload"},
          Row{Value("<html>"), {"ACS api failed", "ErrorCode: nil", "OK", "true"}, "error_avatars_acs_api_failed"}}) {
        host.journal().clear();
        auto cmd = run("startApiAndLaunchACS");
        ASSERT_TRUE(answer(row.env));
        EXPECT_EQ(alerts(), (testutil::Alerts{row.alert}));
        EXPECT_EQ(reports(), (std::vector<std::string>{row.report + " client_error"}));
        EXPECT_TRUE(smartAssetCalls().empty());
        // A bad envelope still ends the command, so it must not stay in the list.
        EXPECT_FALSE(context->liveCmds->contains(cmd));
    }
}

TEST_F(AcsTest, AGoodAnswerCompletesAndAFailedOneEndsInErrorOnly) {
    auto good = run("startApiAndLaunchACS");
    ASSERT_TRUE(answer(envelope(assets({{"Closet", Table::make()}, {"ACS", acsRecord({{"asset", "a"}})}}))));
    EXPECT_FALSE(context->liveCmds->contains(good));
    frames();
    EXPECT_EQ(ends, (std::vector<std::string>{"complete StartApiAndLaunchACSCmd"}));

    ends.clear();
    host.journal().clear();
    auto failed = run("startApiAndLaunchACS");
    // This time the transport itself fails, so the envelope is not looked at: the single report is
    // the request's "ACSApiError", and no complete event comes with the error.
    ASSERT_TRUE(http->answer(kAcs, lobbytest::response(false, 0, {}, 7)));
    frames();
    EXPECT_EQ(ends, (std::vector<std::string>{"error StartApiAndLaunchACSCmd"}));
    EXPECT_EQ(reports(), (std::vector<std::string>{"error ACSApiError"}));
    EXPECT_FALSE(context->liveCmds->contains(failed));
    EXPECT_TRUE(printed("[DEBUG] StartApiAndLaunchACSCmd:onFailed"));
}

TEST_F(AcsTest, ASecondAnswerForARunningServiceRegistersItAgainWithoutASecondLaunch) {
    // The running services are kept between the rounds, so the second answer meets one that is
    // already launched: its data is set again, which makes two setData calls, but launch stays at
    // one.
    for (int i = 0; i < 2; ++i) {
        run("startApiAndLaunchACS");
        ASSERT_TRUE(answer(envelope(assets({{"Closet", Table::make()}, {"ACS", acsRecord({{"asset", "a"}})}}))));
    }
    EXPECT_EQ(count("SmartAsset", "setData"), 2u);
    EXPECT_EQ(count("SmartAsset", "launch"), 1u);
    EXPECT_TRUE(printed("skipping smart asset launch because it is already launched. smartAssetKey=ACS"));
}
