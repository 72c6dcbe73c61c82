/*
 * Exercises a key-value store that keeps one node per script package, plus shared nodes whose
 * names end in "Dynamic". Calls without a node name act on the node of the current script state,
 * so the tests enter a state before making them. Writes to keys with a listener count are
 * announced as events, and clearing or destroying a node has an event of its own. Values are
 * copied on the way in and out, so no caller holds a table of the store.
 */
#include "host/desktop/DesktopContextConfig.h"

#include <gtest/gtest.h>

#include "host/modules/Events.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;

namespace {

// A store on the test host, a package state "Foo" that writes its own node, and the news each event id brought.
struct ContextStore : ::testing::Test {
    // foo refers to a state owned by the host, which is why host must stay the first member. After
    // host.destroyState(foo) the reference must not be used again.
    ContextStore() : store(host.module<host::DesktopContextConfig>()), foo(host.createState("Foo")) {}

    // Subscribes to one event id and collects the event tables in arrival order. Ids heard in the
    // same test share the news list, so such tests tell them apart by the eventId field.
    void hear(const std::string& eventId) {
        host.module<host::Events>()->listenTo(eventId, Value(), runtime::Function::closure([this](runtime::Args a) {
                                                  news.push_back(a[0].asTable());
                                                  return Value();
                                              }),
                                              "test");
    }
    // Makes foo the current state for as long as f runs; the guard restores the former one on
    // leaving, also when f throws.
    template <class F>
    void asFoo(F f) {
        runtime::CurrentState guard(foo);
        f();
    }

    host::TestHost host;
    std::shared_ptr<host::DesktopContextConfig> store;
    runtime::ScriptState& foo;
    std::vector<runtime::TableRef> news;
};

}  // namespace

TEST_F(ContextStore, TypedReadsOfTheOwnAndNamedNodesHandOutCopies) {
    // The table is nested on purpose: a copy of the outer level alone would still share "inner"
    // with the caller.
    auto table = Table::record({{"inner", Table::record({{"n", 1}})}});
    asFoo([&] {
        store->setProperty("s", "text");
        // Zero and false are stored to show that they come back as values and are not taken for
        // nil.
        store->setProperty("n", 0);
        store->setProperty("b", false);
        store->setProperty("t", table);
    });
    table->get("inner").asTable()->set("n", 2);  // the caller's later writes stay its own

    // Expected result of each typed getter for one key. A getter of the wrong kind gives nil and
    // does not convert, so "n" holding 0 is nil as a string and as a boolean.
    struct Row {
        const char* key;
        Value string, number, boolean;
        bool isTable;
    };
    const Row rows[] = {{"s", "text", {}, {}, false},
                        {"n", {}, 0, {}, false},
                        {"b", {}, {}, false, false},
                        {"t", {}, {}, {}, true},
                        {"missing", {}, {}, {}, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(store->getString(row.key, "Foo"), row.string);
        EXPECT_EQ(store->getNumber(row.key, "Foo"), row.number);
        EXPECT_EQ(store->getBoolean(row.key, "Foo"), row.boolean);
        EXPECT_EQ(store->getProperty(row.key, "Foo").isTable(), row.isTable);
        EXPECT_EQ(store->getUnknownTypeProperty(row.key, "foo"), Value());  // names are exact
    }
    Value read = store->getProperty("t", "Foo");
    // Still 1 although the caller set its own inner table to 2 after storing it: the write took a
    // deep copy.
    EXPECT_EQ(read.asTable()->get("inner").asTable()->get("n"), Value(1));
    // Changes the table that was read; the next read must still find a table under "inner", so
    // reads hand out copies too.
    read.asTable()->set("inner", "overwritten");
    asFoo([&] { EXPECT_TRUE(store->getProperty("t").asTable()->get("inner").isTable()); });

    // Without a calling package there is no own node.
    EXPECT_TRUE(store->getString("s").isNil());
    store->setProperty("s", "other");
    EXPECT_EQ(host.printed().back(),
              "[ERROR] _ContextConfig.setProperty: no package is calling, so there is no own node");
    // The refused write must not have landed in some other package's node, such as the one that
    // was current last.
    EXPECT_EQ(store->property("Foo", "s"), Value("text"));
}

TEST_F(ContextStore, EveryWriteOfACountedKeyIsAnnouncedUnderTheLowerCasedName) {
    // The event id carries the node name in lower case, while contextName inside the event keeps
    // the spelling "Foo".
    hear("CONTEXT_CONFIG_CHANGE_foo");
    asFoo([&] { store->setProperty("k", 1); });
    EXPECT_TRUE(news.empty());  // nobody listens to the key yet

    store->incListenerCount("k", "Foo");
    asFoo([&] {
        store->setProperty("k", 2);
        store->setProperty("k", 2);  // an equal value is news too
        store->setProperty("other", 3);
        store->setProperty("k", Value());
    });
    // Five writes were made and three are news. The first k came before the count was raised, and
    // "other" has no listener count.
    ASSERT_EQ(news.size(), 3u);
    EXPECT_EQ(news[0]->get("key"), Value("k"));
    EXPECT_EQ(news[0]->get("value"), Value(2));
    EXPECT_EQ(news[0]->get("contextName"), Value("Foo"));
    EXPECT_EQ(news[1]->get("value"), Value(2));
    // Deletion is told by the missing field, so a listener sees nil when it reads value.
    EXPECT_FALSE(news[2]->has("value"));  // deleted
    EXPECT_TRUE(store->property("Foo", "k").isNil());

    // The lobby's path into named nodes is announced alike.
    store->incListenerCount("status", "ProductEvents");
    hear("CONTEXT_CONFIG_CHANGE_productevents");
    // The node is named outright, so this works with no current state, unlike setProperty.
    store->_setPropertyOnSpecificContext("ProductEvents", "status", "dead");
    EXPECT_EQ(news.back()->get("value"), Value("dead"));
    EXPECT_EQ(store->property("ProductEvents", "status"), Value("dead"));
}

TEST_F(ContextStore, ListenerCountsAndActiveKeys) {
    asFoo([&] {
        // Before the node exists both questions answer nil; once "held" has been written, its
        // count is a plain 0.
        EXPECT_TRUE(store->getListenerCount("k").isNil());
        EXPECT_TRUE(store->getAllActiveListenedKeys().isNil());
        store->setProperty("held", 1);
        EXPECT_EQ(store->getListenerCount("held"), Value(0));
    });
    store->incListenerCount("k", "Foo");
    store->incListenerCount("k", "Foo");
    store->incListenerCount("j", "Foo");
    store->decListenerCount("j", "Foo");
    store->decListenerCount("j", "Foo");  // never below 0
    // Lowering a count on a node that does not exist must pass without harm.
    store->decListenerCount("k", "Nobody");
    asFoo([&] {
        EXPECT_EQ(store->getListenerCount("k"), Value(2));
        EXPECT_EQ(store->getListenerCount("j"), Value(0));
        Value keys = store->getAllActiveListenedKeys();
        ASSERT_TRUE(keys.isTable());
        // k was raised twice and stays at 2; j went 1, 0, 0 and is therefore left out, so the list
        // has one entry, at index 1 as Lua tables count.
        EXPECT_EQ(keys.asTable()->length(), 1u);
        EXPECT_EQ(keys.asTable()->get(1), Value("k"));
    });
}

TEST_F(ContextStore, DynamicNodesAreSharedAndOnlyDynamicNamesAreWrittenThatWay) {
    hear("CONTEXT_CONFIG_CLEARED_shareddynamic");
    runtime::ScriptState& other = host.createState("Other");
    asFoo([&] { store->setPropertyDynamic("sharedDynamic", "a", 1); });
    {
        // A second state now works on the same node: it adds b, raises the count of a, and clears
        // what both states wrote.
        runtime::CurrentState guard(other);
        store->setPropertyDynamic("sharedDynamic", "b", 2);
        store->incListenerCount("a", "sharedDynamic");
        EXPECT_EQ(store->getListenerCountDynamic("sharedDynamic", "a"), Value(1));
        EXPECT_EQ(store->getAllActiveListenedKeysDynamic("sharedDynamic").asTable()->get(1), Value("a"));
        store->clearDataDynamic("sharedDynamic");
    }
    EXPECT_TRUE(store->property("sharedDynamic", "a").isNil());
    EXPECT_TRUE(store->property("sharedDynamic", "b").isNil());
    ASSERT_EQ(news.size(), 1u);  // the cleared event alone, no change per key
    EXPECT_EQ(news[0]->get("contextName"), Value("sharedDynamic"));

    asFoo([&] { store->setProperty("mine", 1); });
    // The name lacks the required ending, so both dynamic calls on it are refused and the
    // package's own value stays 1.
    store->setPropertyDynamic("Foo", "mine", 2);
    EXPECT_EQ(host.printed().back(),
              "[ERROR] _ContextConfig.setPropertyDynamic: Foo is no dynamic node (the name must end in \"Dynamic\"); "
              "nothing changed");
    store->clearDataDynamic("Foo");
    EXPECT_EQ(store->property("Foo", "mine"), Value(1));
}

TEST_F(ContextStore, APackageEndingDestroysItsNodeAndClearDataClearsIt) {
    hear("CONTEXT_CONFIG_DESTROYED_foo");
    hear("CONTEXT_CONFIG_CLEARED_foo");
    store->incListenerCount("k", "Foo");
    asFoo([&] {
        store->setProperty("k", 1);
        store->setProperty("j", 1);
        store->clearData();
    });
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0]->get("eventId"), Value("CONTEXT_CONFIG_CLEARED_foo"));
    EXPECT_TRUE(store->property("Foo", "j").isNil());

    asFoo([&] { store->setProperty("k", 2); });
    news.clear();
    // Ending the state is the package's end: its node goes, and the event is sent during this
    // call, with no frame in between.
    host.destroyState(foo);
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0]->get("eventId"), Value("CONTEXT_CONFIG_DESTROYED_foo"));
    EXPECT_EQ(news[0]->get("contextName"), Value("Foo"));
    EXPECT_TRUE(store->property("Foo", "k").isNil());
    EXPECT_EQ(store->listenerCount("Foo", "k"), 1);  // the readers' counts stay theirs

    // A package that never had a node ends without news.
    news.clear();
    // createState returns a reference that is handed straight on, so this state lives just long
    // enough to end without ever writing.
    host.destroyState(host.createState("Quiet"));
    EXPECT_TRUE(news.empty());
}
