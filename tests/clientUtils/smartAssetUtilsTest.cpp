/*
 * Checks the smart-asset helpers, which validate an asset description, hand it to the host and
 * call waiters back when the host reports a preload, launch or destroy as complete. Waiters are
 * kept per script state, per kind of completion and per asset key, and share one event
 * registration that is dropped once it fires. The tests drive completions either by running a
 * frame or by dispatching the event directly, then compare the recorded callbacks, the journal of
 * host calls and the listener counts.
 */
#include "clientUtils/smartAssetUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "host/modules/Events.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"
#include "util/registerUtil.h"

using runtime::Table;
using runtime::Value;
using Lines = std::vector<std::string>;
namespace sau = orvo::smartAssetUtils;

namespace {

// A package state with the module loadable by name; callbacks append "selfRef:key" to `called`.
struct SmartAssetUtils : ::testing::Test {
    // Loading the modules may itself leave journal entries and printed lines, so both are cleared
    // last and the tests see their own calls only.
    SmartAssetUtils() : events(host.module<host::Events>()), state(prepare(host.createState("pkg"))) {
        guard.emplace(state);
        host.journal().clear();
        host.clearPrinted();
    }
    // Runs while the members are still being initialised, so it makes the state current for its
    // own duration; the lasting guard is set afterwards. It is also used to set up a second
    // package.
    runtime::ScriptState& prepare(runtime::ScriptState& s) {
        runtime::CurrentState inState(s);
        orvo::registerUtil(s);
        s.preload("smartAssetUtils", sau::loadSmartAssetUtils);
        s.require("smartAssetUtils");
        return s;
    }
    // The optional action runs after the call is recorded, so a nested call made by it shows up
    // later in the list than its cause.
    Value callback(std::function<void()> also = {}) {
        return Value(runtime::Function::closure([this, also](runtime::Args a) {
            called.push_back(runtime::toText(runtime::argAt(a, 0)) + ":" + runtime::toText(runtime::argAt(a, 1)));
            if (also) also();
            return Value();
        }));
    }
    static runtime::TableRef bundle(const char* key) {
        return Table::record({{"assetKey", key}, {"asset", "b.zip"}, {"data", Table::make()}, {"version", 3}});
    }
    // Counts registrations with the host, not waiters: several callbacks on one key still give 1
    // per state.
    size_t registrations(const std::string& eventId) const { return events->listenerCount(eventId); }
    // One line per call, with the arguments joined by spaces, so a nil argument reads as "nil".
    Lines calls(const char* call) const {
        Lines out;
        for (const auto& c : host.journal().callsOf("SmartAsset", call)) {
            std::string line;
            for (const auto& a : c.args) line += (line.empty() ? "" : " ") + runtime::toText(a);
            out.push_back(line);
        }
        return out;
    }
    Lines alerts() const {
        Lines out;
        for (const auto& c : host.journal().callsOf("Alerts", "showSimpleAlert"))
            out.push_back(runtime::toText(c.args[0]) + ": " + runtime::toText(c.args[1]));
        return out;
    }

    host::TestHost host;
    // Taken from the host, so the host has to be declared, and thereby built, before it.
    std::shared_ptr<host::Events> events;
    runtime::ScriptState& state;
    std::optional<runtime::CurrentState> guard;
    Lines called;
};

}  // namespace

TEST_F(SmartAssetUtils, ValidationTakesTheFirstMissingFieldAndCountsEmptyTextAndZeroAsPresent) {
    auto with = [](std::initializer_list<std::pair<Value, Value>> fields) { return Value(Table::record(fields)); };
    struct Row {
        Value description;
        const char* alert;  // null: passes
    };
    // Each row lacks one thing more than the alert names or passes outright. The second has
    // neither key, data nor version and is reported for the key alone; the third shows that false
    // counts as absent, unlike the empty text and the 0 further down.
    const Row rows[] = {
        {Value(), "Failed to setAndPreload. assetKey = nil reason = missing smartAsset."},
        {with({{"asset", "a"}}), "Failed to setAndPreload. assetKey = nil reason = missing assetKey."},
        {with({{"assetKey", "k"}, {"asset", false}}),
         "Failed to setAndPreload. assetKey = k reason = missing asset or assetUrlPackage."},
        {with({{"assetKey", "k"}, {"assetUrlPackage", "u"}}),
         "Failed to setAndPreload. assetKey = k reason = missing data."},
        {with({{"assetKey", "k"}, {"asset", "a"}, {"data", ""}}),
         "Failed to setAndPreload. assetKey = k reason = missing version."},
        {with({{"assetKey", "k"}, {"asset", "a"}, {"data", ""}, {"version", 0}}), nullptr},
        {with({{"assetKey", ""}, {"assetUrlPackage", "u"}, {"data", 1}, {"version", "1"}}), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(runtime::toText(row.alert ? row.alert : "passes"));
        host.journal().clear();
        EXPECT_EQ(sau::smartAssetValidation(row.description), row.alert == nullptr);
        // A passing row must raise no alert at all, hence the comparison with an empty list.
        EXPECT_EQ(alerts(), row.alert ? Lines{std::string("Client Error: ") + row.alert} : Lines{});
    }

    // A failed description stores nothing and asks the host nothing.
    host.journal().clear();
    EXPECT_FALSE(sau::create(Value(), true, Value(), callback()));
    EXPECT_TRUE(host.journal().callsOf("SmartAsset", "setData").empty());
    EXPECT_TRUE(host.journal().callsOf("Events", "listenTo").empty());
}

TEST_F(SmartAssetUtils, SetAndPreloadHandsTheBundleOrThePackageFormToTheHost) {
    // This description carries both an asset and a package address, to show which of them is used.
    auto both = bundle("b");
    both->set("assetUrlPackage", "http://x/p.zip");
    EXPECT_TRUE(sau::setAndPreload(Value(both)));
    auto package = Table::record({{"assetKey", "p"},
                                  {"assetUrlPackage", "http://x/p.zip"},
                                  {"data", "d"},
                                  {"version", 2},
                                  {"addParams", Table::record({{"a", 1}})}});
    EXPECT_TRUE(sau::setAndPreload(Value(package)));
    auto setData = host.journal().callsOf("SmartAsset", "setData");
    ASSERT_EQ(setData.size(), 2u);
    EXPECT_EQ(setData[0].args[1], Value("b.zip"));  // the bundle wins; no package address passed
    // The package form still stores its data, with an empty text in place of the bundle; its
    // address goes to the host in a call of its own.
    EXPECT_EQ(setData[1].args[1], Value(""));
    EXPECT_EQ(setData[1].args[4].asTable()->get("a"), Value(1));
    EXPECT_EQ(calls("setAssetUrlPackage"), Lines{"p http://x/p.zip nil"});  // without a version the host gets nil
    EXPECT_EQ(calls("preload"), (Lines{"b", "p"}));
    EXPECT_TRUE(host.journal().callsOf("Events", "listenTo").empty());  // no callback, no registration
}

TEST_F(SmartAssetUtils, WaitersOfOneKeyShareOneRegistrationAndAreCalledInOrderOnce) {
    // Three waiters on one key: two for the preload, which share a registration, and one for the
    // launch, which gets its own.
    EXPECT_TRUE(sau::setAndPreload(Value(bundle("k")), "first", callback()));
    sau::addPreloadCallback("k", Value(), callback());
    sau::addLaunchCallback("k", "launcher", callback());
    EXPECT_EQ(registrations("SMAS_PRELOAD_COMPLETE_k"), 1u);
    // The registration comes before anything is asked of the host.
    const auto& journal = host.journal().calls();
    auto listen = std::find_if(journal.begin(), journal.end(), [](const auto& c) { return c.call == "listenTo"; });
    auto setData = std::find_if(journal.begin(), journal.end(), [](const auto& c) { return c.call == "setData"; });
    // Both iterators point into the same journal, so the smaller one is the earlier call. A
    // listenTo that never happened would leave its iterator at the end and fail here.
    EXPECT_LT(listen, setData);

    host.frame(1.0 / 60);                            // the desktop host completes the preload
    EXPECT_EQ(called, (Lines{"first:k", "nil:k"}));  // a missing selfRef still comes first
    EXPECT_EQ(registrations("SMAS_PRELOAD_COMPLETE_k"), 0u);
    // The key's entry goes along with the registration, otherwise the table would keep growing
    // with finished keys.
    EXPECT_TRUE(state.require("smartAssetUtils").asTable()->get("preloadEventTable").asTable()->empty());
    EXPECT_EQ(registrations("SMAS_LAUNCH_COMPLETE_k"), 1u);  // the kinds are independent

    events->dispatch("SMAS_PRELOAD_COMPLETE_k");
    // The preload event fires a second time with nobody registered, so the count stays at the two
    // calls already made.
    EXPECT_EQ(called.size(), 2u);
    events->dispatch("SMAS_LAUNCH_COMPLETE_k");
    EXPECT_EQ(called.back(), "launcher:k");
    EXPECT_EQ(host.printed().back(), "smartAssetUtils.onLaunchComplete");
}

TEST_F(SmartAssetUtils, ACallbackAddedDuringACompletionWaitsForTheNextOne) {
    // A retry from inside the callback: its callback must not hear of a preload that has not started.
    bool retried = false;
    // The flag limits the retry to one, so a repeated call of this callback would not start yet
    // another preload.
    Value retry = callback([&] {
        if (retried) return;
        retried = true;
        sau::setAndPreload(Value(bundle("k")), "retry", callback());
    });
    sau::setAndPreload(Value(bundle("k")), "first", retry);
    host.frame(1.0 / 60);
    // The frame completed the first preload and ran the retry inside the same pass. A pass that
    // walked the live list would already show "retry:k" here.
    EXPECT_EQ(called, Lines{"first:k"});
    EXPECT_EQ(registrations("SMAS_PRELOAD_COMPLETE_k"), 1u);  // a fresh registration for the retry
    host.frame(1.0 / 60);
    EXPECT_EQ(called, (Lines{"first:k", "retry:k"}));

    // Plain additions during the pass wait alike.
    sau::addDestroyCallback("d", "outer", callback([&] { sau::addDestroyCallback("d", "inner", callback()); }));
    // The first dispatch calls "outer", which adds "inner" while the pass is running; the second
    // dispatch then finds "inner" alone.
    events->dispatch("SMAS_DESTROY_COMPLETE_d");
    EXPECT_EQ(called.back(), "outer:d");
    events->dispatch("SMAS_DESTROY_COMPLETE_d");
    EXPECT_EQ(called.back(), "inner:d");
    EXPECT_EQ(registrations("SMAS_DESTROY_COMPLETE_d"), 0u);
}

TEST_F(SmartAssetUtils, LaunchAndDestroyNeedAKeyAndLaunchNeedsData) {
    // The key is given but no data was stored for it, so the host is asked for details and the
    // launch is refused.
    EXPECT_FALSE(sau::launch("k", true, Value(), callback()));
    EXPECT_FALSE(sau::launch(Value(), true));
    EXPECT_FALSE(sau::destroy(Value(), Value(), callback()));
    EXPECT_EQ(alerts(), (Lines{"Client Error: Trying to launch without assetKey or setData before",
                               "Client Error: Trying to launch without assetKey or setData before",
                               "Client Error: smartAssetUtils.destroy: Missing assetKey"}));
    EXPECT_EQ(calls("getDataDetails"), Lines{"k"});  // without a key the host is not asked
    // A refused launch must not leave its callback waiting, or a later launch of "k" would call
    // it.
    EXPECT_EQ(registrations("SMAS_LAUNCH_COMPLETE_k"), 0u);

    // create launches at once, before the preload completed; its callback waits for the launch.
    EXPECT_TRUE(sau::create(Value(bundle("k")), true, "me", callback()));
    EXPECT_EQ(calls("launch"), Lines{"k true"});
    EXPECT_EQ(registrations("SMAS_PRELOAD_COMPLETE_k"), 0u);
    events->dispatch("SMAS_LAUNCH_COMPLETE_k");
    EXPECT_EQ(called, Lines{"me:k"});
    // The key alone is enough here; unlike launch, destroy does not look for stored data.
    EXPECT_TRUE(sau::destroy("k", "me", callback()));
    EXPECT_EQ(calls("destroy"), Lines{"k"});
}

TEST_F(SmartAssetUtils, TwoPackagesWaitingOnOneKeyAreBothCalledBack) {
    // The module is loaded once more in this state, so it has a waiting table of its own.
    auto& other = prepare(host.createState("other"));
    sau::addLaunchCallback("k", "mine", callback());
    {
        // The helper works on the current state, so the second package has to be made current
        // before it adds its callback.
        runtime::CurrentState inState(other);
        sau::addLaunchCallback("k", "theirs", callback());
    }
    EXPECT_EQ(registrations("SMAS_LAUNCH_COMPLETE_k"), 2u);
    events->dispatch("SMAS_LAUNCH_COMPLETE_k");
    // Both are reached by one dispatch although the first removes its registration while the event
    // is still being delivered.
    EXPECT_EQ(called, (Lines{"mine:k", "theirs:k"}));
    EXPECT_EQ(registrations("SMAS_LAUNCH_COMPLETE_k"), 0u);  // each removed only its own, and both went
}
