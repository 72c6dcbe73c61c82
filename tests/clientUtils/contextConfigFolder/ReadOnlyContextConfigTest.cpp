/*
 * Tests how a ReadOnlyContextConfig reads another package's context and passes its changes to a
 * subscriber. Writes go through the store as the publisher, travel as events whose ids carry the
 * lower-cased context name, and end as lines in the recording subscriber. Two counts are watched
 * throughout: the store's listeners per key and the event listeners per context. Readers are
 * destroyed explicitly, because that is what gives back both.
 */
#include "clientUtils/contextConfigFolder/ReadOnlyContextConfig.h"

#include <gtest/gtest.h>

#include "ContextConfigFixture.h"
#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"

using runtime::Table;
using runtime::Value;
using Lines = std::vector<std::string>;

namespace {

struct ContextReader : ::testing::Test, testutil::ContextConfigFixture {
    // Held here because a reader does not keep its subscriber alive.
    std::shared_ptr<testutil::Subscriber> subscriber = std::make_shared<testutil::Subscriber>();
    // The default is lower case since event ids contain the lower-cased name, while the store is
    // asked for "Foo" as given.
    size_t changeListeners(const std::string& name = "foo") const {
        return events->listenerCount("CONTEXT_CONFIG_CHANGE_" + name);
    }
};

}  // namespace

TEST_F(ContextReader, BaseGettersReadANamedNodeOrTheOwnOneAndAskNothingWithoutAKey) {
    asPublisher([&] { orvo::ReadOnlyContextConfigBase::getString("k"); });  // the publisher's own, still empty
    store->_setPropertyOnSpecificContext("Foo", "k", "v");
    store->_setPropertyOnSpecificContext("reader", "k", 5);
    host.journal().clear();
    EXPECT_EQ(orvo::ReadOnlyContextConfigBase::getString("k", "Foo"), Value("v"));
    // The stored value is a text, and a typed getter answers nil instead of converting it.
    EXPECT_TRUE(orvo::ReadOnlyContextConfigBase::getNumber("k", "Foo").isNil());  // another type
    EXPECT_EQ(orvo::ReadOnlyContextConfigBase::getNumber("k"), Value(5));         // the reader's own node
    ASSERT_EQ(storeCalls(), 3u);
    EXPECT_EQ(host.journal().callsOf("_ContextConfig", "getNumber").back().args.size(), 1u);  // the key alone

    auto inert = makeReader(Value(), Value(subscriber));
    // A nil key and a key that is a number are both turned down before the store is asked. The
    // count of three checked further down proves it, and it also covers building the nameless
    // reader.
    for (const auto& [name, getter] : orvo::ReadOnlyContextConfigBase::getters()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(getter(Value(), "Foo").isNil());
        EXPECT_TRUE(getter(Value(7), Value()).isNil());
    }
    auto reader = makeReader("Foo", Value(subscriber));
    EXPECT_TRUE(reader->getString(Value()).isNil());
    EXPECT_TRUE(reader->registerOnKey(Value()).isNil());
    EXPECT_EQ(storeCalls(), 3u);
    EXPECT_EQ(reader->getUnknownTypeProperty("k"), Value("v"));
    reader->destroy();
}

// A key raises the store's count once per reader, however often it is registered. The change event
// has one registration per reader, made with the first key and dropped with the last, while the
// destroyed and cleared events are listened to from construction on.
TEST_F(ContextReader, SubscriptionsRaiseOneCountPerKeyAndRegisterForChangesOnlyWhileAKeyIsHeld) {
    store->_setPropertyOnSpecificContext("Foo", "k", "v");
    auto reader = makeReader("Foo", Value(subscriber));
    EXPECT_EQ(reader->listenerId.rfind("ReadOnlyContextConfig_", 0), 0u);
    EXPECT_EQ(reader->eventIdkeyChange, "CONTEXT_CONFIG_CHANGE_foo");
    EXPECT_EQ(events->listenerCount("CONTEXT_CONFIG_DESTROYED_foo"), 1u);
    EXPECT_EQ(events->listenerCount("CONTEXT_CONFIG_CLEARED_foo"), 1u);
    EXPECT_EQ(changeListeners(), 0u);

    EXPECT_EQ(reader->registerOnKey("k"), Value("v"));
    // The second registration still returns the value but only prints a note, so a single
    // unregister is enough to bring the count back to zero.
    EXPECT_EQ(reader->registerOnKey("k"), Value("v"));
    EXPECT_EQ(host.printed().back(), "registerOnKey: key 'k' already exists in array.");
    EXPECT_EQ(store->listenerCount("Foo", "k"), 1);
    EXPECT_EQ(changeListeners(), 1u);
    reader->registerOnKey("j");
    // "j" is still held, so the change registration has to survive this.
    reader->unRegisterOnKey("k");
    EXPECT_EQ(changeListeners(), 1u);
    reader->unRegisterOnKey("j");
    EXPECT_EQ(changeListeners(), 0u);  // the last key took the registration with it
    EXPECT_EQ(store->listenerCount("Foo", "k"), 0);
    reader->unRegisterOnKey("j");
    EXPECT_EQ(host.printed().back(), "unRegisterOnKey: key 'j' doesn't exist in array.");
    reader->registerOnKey("k");
    EXPECT_EQ(changeListeners(), 1u);  // and the next key brings it back

    // Two readers of one context: two counts; a reader's second destroy lowers nothing.
    auto second = makeReader("Foo", Value(subscriber));
    second->registerOnKey("k");
    EXPECT_EQ(store->listenerCount("Foo", "k"), 2);
    second->destroy();
    second->destroy();
    EXPECT_EQ(store->listenerCount("Foo", "k"), 1);
    // destroy releases the key map, and its absence is what marks the reader as finished.
    // Registering afterwards returns the current value, prints an error and leaves the count
    // alone.
    EXPECT_FALSE(second->_registeredKeysMap);
    EXPECT_EQ(second->getString("k"), Value("v"));  // the getters still read
    EXPECT_EQ(second->registerOnKey("k"), Value("v"));
    EXPECT_EQ(host.printed().back(), "[ERROR] registerOnKey - one or more mandatory fields are missing");
    EXPECT_EQ(store->listenerCount("Foo", "k"), 1);
    reader->destroy();
    EXPECT_EQ(store->listenerCount("Foo", "k"), 0);
    EXPECT_EQ(events->listenerCount("CONTEXT_CONFIG_DESTROYED_foo"), 0u);
    EXPECT_EQ(changeListeners(), 0u);
}

TEST_F(ContextReader, WithoutASubscriberOrANameNothingIsSubscribed) {
    store->_setPropertyOnSpecificContext("Foo", "k", 1);
    auto lonely = makeReader("Foo", Value());
    // Reading and subscribing are separate: the value comes back even though there is nobody to
    // notify and no count is raised.
    EXPECT_EQ(lonely->registerOnKey("k"), Value(1));
    EXPECT_EQ(host.printed().back(), "[ERROR] registerOnKey - one or more mandatory fields are missing");
    lonely->unRegisterOnKey("k");
    EXPECT_EQ(host.printed().back(), "[ERROR] unRegisterOnKey - one or more mandatory fields are missing");
    EXPECT_EQ(store->listenerCount("Foo", "k"), 0);
    lonely->destroy();

    // A subscriber that has gone counts as none: the reader does not keep it alive.
    auto gone = std::make_shared<testutil::Subscriber>();
    auto reader = makeReader("Foo", Value(gone));
    // The test held the only strong reference, so from here on the reader sees no subscriber.
    gone.reset();
    EXPECT_TRUE(reader->callbackSelfReference().isNil());
    reader->registerOnKey("k");
    EXPECT_EQ(store->listenerCount("Foo", "k"), 0);
    reader->destroy();

    // Clears the journal so that the checks below cover the nameless reader alone. It raises an
    // alert, then touches neither the store nor the events.
    host.journal().clear();
    auto inert = makeReader(Value(), Value(subscriber));
    EXPECT_EQ(alerts(), Lines{"ALERT: ReadOnlyContextConfig - must provide a contextName param!"});
    EXPECT_TRUE(inert->registerOnKey("k").isNil());
    inert->unRegisterOnKey("k");
    EXPECT_EQ(host.printed().back(), "[ERROR] unRegisterOnKey - one or more mandatory fields are missing");
    inert->destroy();
    EXPECT_EQ(storeCalls(), 0u);
    EXPECT_TRUE(host.journal().callsOf("Events", "listenTo").empty());
}

TEST_F(ContextReader, ChangesOfSubscribedKeysReachTheSubscriberWithTheNameAsGiven) {
    auto reader = makeReader("Foo", Value(subscriber));
    reader->registerOnKey("k");
    // Three writes lead to two notifications: "other" is not subscribed, and removing "k" counts
    // as a change to nil.
    asPublisher([&] {
        orvo::ReadOnlyContextConfigBase::store()->setProperty("k", 1);
        orvo::ReadOnlyContextConfigBase::store()->setProperty("other", 2);
        orvo::ReadOnlyContextConfigBase::store()->setProperty("k", Value());
    });
    EXPECT_EQ(subscriber->calls, (Lines{"change Foo k 1", "change Foo k nil"}));

    // A table subscriber is called with the table first.
    std::vector<Value> seen;
    auto table = Table::record({{"onKeyChange", runtime::Function::closure([&](runtime::Args a) {
                                     seen.assign(a.begin(), a.end());
                                     return Value();
                                 })}});
    auto tableReader = makeReader("Foo", Value(table));
    tableReader->registerOnKey("t");
    asPublisher([&] { orvo::ReadOnlyContextConfigBase::store()->setProperty("t", "x"); });
    // The arguments are the table, the context name, the key and the value, in that order, so the
    // function can be written as a method of the table.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], Value(table));
    EXPECT_EQ(seen[1], Value("Foo"));
    EXPECT_EQ(seen[3], Value("x"));
    reader->destroy();
    tableReader->destroy();
}

TEST_F(ContextReader, ClearedNewsTellsEachSubscribedKeyOnceAndDestroyedNewsOnlyThatTheContextWent) {
    auto reader = makeReader("Foo", Value(subscriber));
    asPublisher([&] { orvo::ReadOnlyContextConfigBase::store()->clearData(); });
    EXPECT_TRUE(subscriber->calls.empty());  // no key subscribed

    for (const char* key : {"a", "b", "c"}) reader->registerOnKey(key);
    // The first key told unsubscribes another: that one is not told afterwards.
    subscriber->onChange = [&](const std::string& key) {
        if (key == "a") reader->unRegisterOnKey("b");
    };
    asPublisher([&] { orvo::ReadOnlyContextConfigBase::store()->clearData(); });
    // Keys are told in sorted order. "a" is told first and its hook removes "b", so delivery must
    // check that a key is still subscribed before telling it, and must cope with the set changing
    // meanwhile.
    EXPECT_EQ(subscriber->calls, (Lines{"change Foo a nil", "change Foo c nil"}));
    EXPECT_EQ(*reader->_registeredKeysMap, (std::set<std::string>{"a", "c"}));  // subscriptions stay

    subscriber->calls.clear();
    subscriber->onChange = nullptr;
    host.destroyState(publisher);  // the package ends: its node is destroyed
    EXPECT_EQ(subscriber->calls, Lines{"destroyed Foo"});
    // The end of the context does not undo the subscription; the count stays raised until the
    // reader itself is destroyed.
    EXPECT_EQ(store->listenerCount("Foo", "a"), 1);
    reader->destroy();
}

// "Foo" and "foo" are separate nodes in the store but lead to the same event ids, so both readers
// receive both packages' events. Each has to compare the name sent along with its own, letter case
// included, and drop what is not meant for it.
TEST_F(ContextReader, NamesDifferingInLetterCaseShareEventIdsButNotNews) {
    auto& lower = host.createState("foo");
    auto upperSubscriber = subscriber;
    auto lowerSubscriber = std::make_shared<testutil::Subscriber>();
    auto upper = makeReader("Foo", Value(upperSubscriber));
    auto lowerReader = makeReader("foo", Value(lowerSubscriber));
    EXPECT_EQ(upper->eventIdkeyChange, lowerReader->eventIdkeyChange);
    upper->registerOnKey("k");
    lowerReader->registerOnKey("k");
    asPublisher([&] { orvo::ReadOnlyContextConfigBase::store()->setProperty("k", "upper"); });
    {
        // Acts as the package "foo": its write and its clearing must reach the lower-case reader
        // only.
        runtime::CurrentState inState(lower);
        orvo::ReadOnlyContextConfigBase::store()->setProperty("k", "lower");
        orvo::ReadOnlyContextConfigBase::store()->clearData();
    }
    EXPECT_EQ(upperSubscriber->calls, Lines{"change Foo k upper"});
    EXPECT_EQ(lowerSubscriber->calls, (Lines{"change foo k lower", "change foo k nil"}));
    EXPECT_EQ(upper->getString("k"), Value("upper"));
    EXPECT_TRUE(lowerReader->getString("k").isNil());

    // News without a name is taken as the reader's own.
    events->dispatch("CONTEXT_CONFIG_DESTROYED_foo");
    EXPECT_EQ(upperSubscriber->calls.back(), "destroyed Foo");
    EXPECT_EQ(lowerSubscriber->calls.back(), "destroyed foo");
    upper->destroy();
    lowerReader->destroy();
}

TEST_F(ContextReader, ADestroyedReaderIsFreedOnceItsOwnerLetsGo) {
    auto reader = makeReader("Foo", Value(subscriber));
    reader->registerOnKey("k");
    std::weak_ptr<orvo::ReadOnlyContextConfig> weak = reader;
    // destroy has to remove the event callbacks as well. If one of them still owned the reader,
    // the weak pointer would not expire after the reset.
    reader->destroy();
    reader.reset();
    EXPECT_TRUE(weak.expired());
}
