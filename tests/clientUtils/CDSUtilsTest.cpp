/*
 * Checks how sales triggers, purchases and offers pass from CDSUtils to the host, judged by the
 * host's journal of calls, the alerts and the printed lines. The plain fixture looks at what
 * reaches CDSHandler or a fake Http, while the derived one starts an embedded back-end and follows
 * a trigger from the request to the callback. A test has one host for all its cases, so it clears
 * the journal between them; otherwise earlier calls and alerts would be counted again.
 */
#include "clientUtils/CDSUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/desktop/EmbeddedBackend.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/Http.h"
#include "host/test/TestFakes.h"
#include "host/test/TestServerTimeManager.h"
#include "runtime/Function.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;
namespace cds = orvo::CDSUtils;

namespace {

// Flow ids made from the server time are expected in seconds, so the clock's start value is
// divided by 1000 before it is compared.
constexpr double kServerSeconds = host::TestServerTimeManager::kStart / 1000;

struct CDSUtilsTest : ::testing::Test, testutil::UtilState {
    // Drops what was journaled while the host was being built, so that the tests count only their
    // own calls.
    CDSUtilsTest() { host.journal().clear(); }

    std::vector<host::HostCall> triggers() const { return host.journal().callsOf("CDSHandler", "internalTrigger"); }
    // The trigger record of the one trigger fired.
    runtime::TableRef triggerRecord() const {
        // A wrong number of triggers fails the test but doesn't stop it. With no call, or no
        // second argument, the result is null, so a caller has to assert on it before reading
        // fields.
        auto calls = triggers();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() || calls[0].args.size() < 2 ? nullptr : calls[0].args[1].asTable();
    }
};

// The sales service of the embedded back-end, with the runner's canned sales items, and a reporting analytics.
struct SalesServiceTest : CDSUtilsTest {
    SalesServiceTest() {
        std::vector<std::string> warnings;
        backend.loadAnswers(std::filesystem::path(ORVO_TEST_DATA) / ".." / ".." / "host" / "desktop" / "answers",
                            warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{});
        std::string error;
        // EXPECT doesn't leave the constructor, so after a failed start the rest still runs and
        // the message printed here tells the cause.
        EXPECT_TRUE(backend.start(&error)) << error;
        backend.pointBaseUrls(host.settings());
        // The replacement writes to this host's journal, which is where reports() looks for the
        // analytics calls.
        host.removeModule("Analytics");
        host.addModule(std::make_shared<testutil::RecordingAnalytics>(host.journal()));
    }

    struct Answer {
        // Tells a callback that came with nil values apart from one that never came.
        bool called = false;
        Value self;
        Value item;
    };
    // Fetches the trigger's item and waits for the callback.
    Answer fetch(const std::string& trigger, const Value& postParams = {}, bool mustContainItems = false) {
        // Shared with the callback, so one that fires after the wait has given up still writes to
        // a living object.
        auto answer = std::make_shared<Answer>();
        auto callback = runtime::Function::closure(
            [answer](runtime::Args a) -> Value {
                *answer = {true, runtime::argAt(a, 0), runtime::argAt(a, 1)};
                return {};
            },
            "callback");
        cds::sendCDSExternalTrigger(trigger, "owner", callback, postParams, mustContainItems);
        // The callback comes while frames run, so the wait drives the host until the flag is set.
        EXPECT_TRUE(host.frameUntil([&] { return answer->called; }));
        return *answer;
    }
    std::vector<host::HostCall> reports() const { return host.journal().callsOf("Analytics", "reportAnalytics"); }

    host::EmbeddedBackend backend;
};

}  // namespace

TEST_F(CDSUtilsTest, ShowStoreFiresTheStoreFormNamedAfterWhereThePlayerIs) {
    cds::ShowStore();
    auto record = triggerRecord();
    ASSERT_TRUE(record);
    // The default form depends on portalShown: here it gives the lobby form, and once the flag is
    // false below, the same call gives the env form.
    EXPECT_EQ(triggers()[0].args[0], Value("lobby_event_dialog"));
    EXPECT_EQ(record->get("flowId"), Value(kServerSeconds));
    for (const char* flag : {"isUserAction", "isResumer", "isStoreTrigger"})
        EXPECT_EQ(record->get(flag), Value("true"));
    // The flow id and the three flags make up the four fields, so this shows that nothing else is
    // sent.
    EXPECT_EQ(record->count(), 4u);

    struct Case {
        Value flowId;
        Value sent;
    };
    // A flow id that is given must be a number or a text that reads as one: "123" is sent as 123.
    // For "12a" and true the field reads back as nil, and the server time doesn't step in as it
    // does when no flow id is given.
    const Case cases[] = {{"123", 123}, {123, 123}, {"12a", Value()}, {true, Value()}};
    host.settings().portalShown = false;
    for (const auto& c : cases) {
        host.journal().clear();
        cds::ShowStore({}, c.flowId);
        ASSERT_TRUE(triggerRecord());
        EXPECT_EQ(triggers()[0].args[0], Value("env_event_dialog"));
        EXPECT_EQ(triggerRecord()->get("flowId"), c.sent) << runtime::toText(c.flowId);
    }
    host.journal().clear();
    // A form named by the caller wins over the default, whatever portalShown says.
    cds::ShowStore("closedStore", 7);
    EXPECT_EQ(triggers()[0].args[0], Value("closedStore"));
}

TEST_F(CDSUtilsTest, PostParamsGoAsTextsAndARecordAmongThemAlerts) {
    // Numbers and flags turn into text, 2.5 into "2.5" for instance. The nested table is left out
    // with an alert, but the trigger still goes out with the other fields.
    cds::sendCDSTriggerWithPostParams(
        "productEvent",
        Table::record(
            {{"count", 5}, {"flag", true}, {"ratio", 2.5}, {"action", "popBalloon"}, {"nested", Table::make()}}));
    auto record = triggerRecord();
    ASSERT_TRUE(record);
    auto post = record->get("postParams").asTable();
    ASSERT_TRUE(post);
    EXPECT_EQ(post->get("count"), Value("5"));
    EXPECT_EQ(post->get("flag"), Value("true"));
    EXPECT_EQ(post->get("ratio"), Value("2.5"));
    EXPECT_EQ(post->get("action"), Value("popBalloon"));
    EXPECT_FALSE(post->has("nested"));
    EXPECT_EQ(alerts(),
              (testutil::Alerts{{"Client CDS params error",
                                 "Got a table in the CDS post params, there can be only strings.", "OK", "true"}}));
    EXPECT_NE(std::find(host.printed().begin(), host.printed().end(),
                        "sending CDS trigger (NOTE THAT ALL POST PARAMS MUST BE STRINGS)\tproductEvent"),
              host.printed().end());

    host.journal().clear();
    cds::sendCDSTriggerWithPostParams("login");
    ASSERT_TRUE(triggerRecord());
    // Without post params the handler still gets a table as second argument, just an empty one.
    EXPECT_TRUE(triggerRecord()->empty());
}

TEST_F(CDSUtilsTest, ResultRecordsNeedTextKeys) {
    cds::callCDSUpdate(Table::record({{"shown", true}, {"id", 4}}));
    EXPECT_EQ(host.journal().callsOf("CDSHandler", "callCDSUpdate").size(), 1u);
    // An array has numbers as keys, so the check stops at key 1, and nil is refused as well.
    // Neither call reaches the handler, so the count stays at the one from the good record.
    cds::callCDSUpdate(Table::array({"a"}));
    cds::callCDSUpdate({});
    EXPECT_EQ(host.journal().callsOf("CDSHandler", "callCDSUpdate").size(), 1u);
    EXPECT_EQ(alerts(), (testutil::Alerts{{"CDSUtils.callCDSUpdate error", "key 1 is not a string", "OK", "true"},
                                          {"CDSUtils.callCDSUpdate error", "table is nil", "OK", "true"}}));
}

TEST_F(CDSUtilsTest, PurchasesWriteTheFlowIdIntoTheCallersItem) {
    auto kept = Table::record({{"id", "sale"}, {"flowId", 99}});
    auto bare = Table::record({{"id", "sale"}});
    auto overridden = Table::record({{"id", "sale"}, {"flowId", 99}});
    // The third argument asks for the flow id to be replaced. Without it an id already in the item
    // stays, 99 here, and only a missing one is filled in with the server time; with it 99 gives
    // way to the server time.
    cds::purchaseItemAtIndex("closedStore", Value(kept), false, 2);
    cds::purchaseItemAtIndex("closedStore", Value(bare), false, 1);
    cds::purchaseItemAtIndex("closedStore", Value(overridden), true, 1);
    EXPECT_EQ(kept->get("flowId"), Value(99));
    EXPECT_EQ(bare->get("flowId"), Value(kServerSeconds));
    EXPECT_EQ(overridden->get("flowId"), Value(kServerSeconds));
    auto calls = host.journal().callsOf("CDSHandler", "purchaseItemAtIndex");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args[0], Value("closedStore"));
    EXPECT_EQ(calls[0].args[1].asTable()->get("id"), Value("sale"));
    // The handler's third argument is the index, 2 in this call, as the replace flag is used up
    // before and not passed on.
    EXPECT_EQ(calls[0].args[2], Value(2));

    // A host whose sales facility lacks the member.
    host.journal().clear();
    // The module is still there and only the function is gone, which calls for an alert that names
    // the function.
    ASSERT_TRUE(host.withholdMember("CDSHandler.purchaseItemAtIndex"));
    cds::purchaseItemAtIndex("closedStore", Value(Table::record({{"id", "sale"}})), false, 1);
    EXPECT_TRUE(host.journal().callsOf("CDSHandler", "purchaseItemAtIndex").empty());
    EXPECT_EQ(alerts(), (testutil::Alerts{{"CDSUtils.purchaseItemAtIndex error",
                                           "CDSHandler.purchaseItemAtIndex function doesn't exist.", "OK", "true"}}));
}

TEST_F(CDSUtilsTest, WithoutTheSalesFacilityNothingIsSent) {
    host.removeModule<host::CDSHandler>();
    auto item = Table::record({{"id", "sale"}});
    cds::ShowStore();
    cds::sendCDSTriggerWithPostParams("login", Table::record({{"level", 3}}));
    cds::callCDSUpdate(Table::record({{"id", 1}}));
    cds::purchaseItemAtIndex("closedStore", Value(item), true, 1);
    // Entries of the Host module itself are let through; one of another module would mean that
    // something was sent.
    for (const auto& c : host.journal().calls())
        if (c.module != "Host") ADD_FAILURE() << c.module << "." << c.call;
    // The purchase asked for a new flow id, yet the item has none, so the facility is looked for
    // before the caller's item is changed.
    EXPECT_FALSE(item->has("flowId"));
}

TEST_F(CDSUtilsTest, OffersAreFlattenedUnderCustomPropertiesOfTheSameName) {
    // price1 is set here as well as by the first offer, whose 4.99 has to give way. The first
    // offer still supplies coins1, since the custom properties have no such field.
    auto custom = Table::record({{"price1", "custom"}, {"nested", Table::record({{"a", 1}})}});
    auto item = Table::record(
        {{"customProperties", custom},
         {"purchaseOffers", Table::array({Table::record({{"priceInDollars", 4.99}, {"itemAmount", 500}}),
                                          Table::record({{"priceInDollars", 9.99}, {"itemAmount", 1200}})})}});
    item->get("purchaseOffers").asTable()->set(4, Table::record({{"priceInDollars", 1}}));  // after a gap
    Value flat = cds::combineOffersAndProperties(Value(item));
    ASSERT_TRUE(flat.isTable());
    const auto& t = flat.asTable();
    EXPECT_EQ(t->get("price1"), Value("custom"));
    EXPECT_EQ(t->get("coins1"), Value(500));
    EXPECT_EQ(t->get("price2"), Value(9.99));
    EXPECT_EQ(t->get("coins2"), Value(1200));
    // There is no third offer, so the walk over the list ends after the second and the one at
    // index 4 isn't reached.
    EXPECT_FALSE(t->has("price4"));
    EXPECT_NE(t->get("nested").asTable(), custom->get("nested").asTable());  // a deep copy
    // The flattened fields went into the copy: the caller's record still holds just price1 and
    // nested.
    EXPECT_EQ(custom->count(), 2u);

    // Nil stays nil, whereas an item with neither custom properties nor offers gives an empty
    // table, so a caller can tell the two apart.
    EXPECT_TRUE(cds::combineOffersAndProperties({}).isNil());
    Value none = cds::combineOffersAndProperties(Value(Table::make()));
    ASSERT_TRUE(none.isTable());
    EXPECT_TRUE(none.asTable()->empty());
}

TEST_F(SalesServiceTest, AnItemOfTheSalesServiceReachesTheCallback) {
    auto post = Table::record({{"level", "12"}});
    Answer answer = fetch("closedStore", Value(post));
    EXPECT_EQ(answer.self, Value("owner"));
    auto item = orvo::CDSItem::of(answer.item);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), Value("coinsSale1"));
    EXPECT_EQ(item->purchaseOffers().size(), 2u);
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(alerts().empty());
    // The caller's record keeps what was sent with it.
    EXPECT_EQ(post->get("trigger"), Value("closedStore"));
    EXPECT_EQ(post->get("media"), Value("MOBILE_SALE"));

    auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v2/sales/trigger");
    // A multimap can hold a name twice, so the comparison also fails if a parameter was sent more
    // than once.
    std::multimap<std::string, std::string> sent{{"level", "12"}, {"trigger", "closedStore"}, {"media", "MOBILE_SALE"}};
    EXPECT_EQ(requests[0].params, sent);
}

TEST_F(SalesServiceTest, FailedFetchesCallBackWithNothingAndAreReported) {
    struct Case {
        const char* trigger;
        bool mustContainItems;
        bool item;          // the callback gets the first item
        const char* alert;  // title, or null
        Value itemsCount;   // in the report; nil: no report or none in it
        bool reported;
    };
    // No items is a normal answer unless the caller insists on some, in which case it is reported
    // with a count of 0 but without an alert. Two items are alerted and reported, yet the first
    // one still reaches the callback. A failed request has no items to count, so its itemsCount is
    // nil.
    const Case cases[] = {
        {"desktop_no_items", false, false, nullptr, {}, false},
        {"desktop_no_items", true, false, nullptr, 0, true},
        {"desktop_two_items", false, true, "CDS Config Error", 2, true},
        {"desktop_error", false, false, "Server CDS Trigger API - CDSUtils", {}, true},
    };
    for (const auto& c : cases) {
        host.journal().clear();
        SCOPED_TRACE(std::string(c.trigger) + (c.mustContainItems ? " with mustContainItems" : ""));
        Answer answer = fetch(c.trigger, {}, c.mustContainItems);
        EXPECT_EQ(answer.self, Value("owner"));
        EXPECT_EQ(answer.item.isTable(), c.item);
        auto shown = alerts();
        EXPECT_EQ(shown.size(), c.alert ? 1u : 0u);
        if (c.alert && !shown.empty()) {
            EXPECT_EQ(shown[0][0], c.alert);
        }
        auto sent = reports();
        // An assert rather than an expect, because the lines below index the report.
        ASSERT_EQ(sent.size(), c.reported ? 1u : 0u);
        if (!c.reported) continue;
        EXPECT_EQ(sent[0].args[0], Value("cds"));
        EXPECT_EQ(sent[0].args[1], Value("cdsTriggerError"));
        EXPECT_EQ(sent[0].args[2], Value("client_error"));
        const auto& params = sent[0].args[3].asTable();
        EXPECT_EQ(params->get("trigger"), Value(c.trigger));
        EXPECT_EQ(params->get("media"), Value("MOBILE_SALE"));
        EXPECT_EQ(params->get("itemsCount"), c.itemsCount);
        // Only desktop_error fails as a request. The other reported cases are good replies with an
        // unwanted number of items, so their reports say 200 and success.
        bool good = std::string(c.trigger) != "desktop_error";
        EXPECT_EQ(params->get("responseCode"), Value(good ? 200 : 500));
        EXPECT_EQ(params->get("success"), Value(good));
    }
    // The journal was last cleared before desktop_error, so this is that case's alert; the check
    // relies on it being the last row.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0][1], "cds trigger api failed");
}

TEST_F(CDSUtilsTest, AnAnswerIsGoodOnlyForTheTextsTrueAnd200) {
    // The fake keeps each request until the test answers it, which allows replies with values
    // chosen freely.
    auto http = std::make_shared<host::FakeHttp>(host, host.journal());
    host.addModule(http);
    struct Case {
        Value success;
        Value responseCode;
        bool good;
    };
    // Both values are compared as texts, so true equals "true" and 200 equals "200". The number
    // 200.5 isn't cut down to 200, and "yes" doesn't count as true.
    const Case cases[] = {{"true", 200, true}, {true, "200", true}, {true, "500", false},
                          {false, 200, false}, {"yes", 200, false}, {true, 200.5, false}};
    for (const auto& c : cases) {
        host.journal().clear();
        http->requests.clear();
        Value got;
        // Capturing by reference holds here because the reply is given, and the callback run,
        // within the same round of the loop.
        auto callback = runtime::Function::closure(
            [&](runtime::Args a) -> Value {
                got = runtime::argAt(a, 1);
                return {};
            },
            "callback");
        cds::sendCDSExternalTrigger("login", "owner", callback);
        ASSERT_EQ(http->requests.size(), 1u);
        EXPECT_EQ(http->requests[0].url, "http://api.test/v2/sales/trigger");
        EXPECT_EQ(http->requests[0].method, Value("POST"));
        auto item = Table::record({{"id", "sale"}});
        auto response = Table::record({{"success", c.success},
                                       {"responseCode", c.responseCode},
                                       {"payload", Table::record({{"payload", Table::array({item})}})}});
        ASSERT_TRUE(http->answer("http://api.test/", response));
        SCOPED_TRACE(runtime::toText(c.success) + " " + runtime::toText(c.responseCode));
        EXPECT_EQ(got == Value(item), c.good);
        // A reply that isn't good is reported, so the journal lacks a report exactly when the item
        // was handed over.
        EXPECT_EQ(host.journal().callsOf("Analytics", "reportAnalytics").empty(), c.good);
    }
}

TEST_F(CDSUtilsTest, AnExternalTriggerWithoutItsCallbackRecordSendsNothing) {
    auto callback = runtime::Function::closure([](runtime::Args) -> Value { return {}; }, "callback");
    // The callback and its owner are both mandatory. Each of the two calls lacks one of them, so
    // each alerts and returns before a request is made.
    cds::sendCDSExternalTrigger("login", "owner", nullptr);
    cds::sendCDSExternalTrigger("login", {}, callback);
    EXPECT_TRUE(host.journal().callsOf("Http", "sendRequestNew").empty());
    EXPECT_EQ(alerts().size(), 2u);
    EXPECT_EQ(alerts()[0], (testutil::Lines{"Developer Error",
                                            "CDSUtils.sendCDSExternalTrigger, your are missing mandatory fields in "
                                            "your callbackData",
                                            "OK", "true"}));
}

TEST_F(CDSUtilsTest, TheModuleTableTakesTheCallbackRecord) {
    state.preload("CDSUtils", cds::loadCDSUtils);
    Value module = state.require("CDSUtils");
    ASSERT_TRUE(module.isTable());
    EXPECT_EQ(module.asTable()->get("API"), Value("v2/sales/"));
    auto callback = runtime::Function::closure([](runtime::Args) -> Value { return {}; }, "callback");
    // Scripts pass the callback and its owner in one record, unlike the C++ function, which takes
    // them as separate arguments.
    auto send = module.asTable()->get("sendCDSExternalTrigger").asFunction();
    (*send)({"login", Table::record({{"callback", callback}})});
    // This record has no selfReference, so the call ends in the alert for missing fields.
    EXPECT_EQ(alerts().size(), 1u);
    auto http = std::make_shared<host::FakeHttp>(host, host.journal());
    host.addModule(http);
    (*send)({"login", Table::record({{"callback", callback}, {"selfReference", "owner"}})});
    // The fake was added after the refused call, so the one request it holds stems from the
    // complete record.
    EXPECT_EQ(http->requests.size(), 1u);
}
