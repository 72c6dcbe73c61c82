/*
 * Checks writer objects that are bound to a node by their contextName parameter instead of by the
 * calling package. The first test writes through two instances of one node, made in different
 * package states, and compares them with an instance of another node. The second makes an instance
 * without a name and expects one alert and no store traffic.
 */
#include "clientUtils/contextConfigFolder/ReadWriteDynamicContextConfig.h"

#include <gtest/gtest.h>

#include "ContextConfigFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct DynamicContext : ::testing::Test, testutil::ContextConfigFixture {
    std::shared_ptr<orvo::ReadWriteDynamicContextConfig> make(const Value& name) {
        return runtime::make<orvo::ReadWriteDynamicContextConfig>(Table::record({{"contextName", name}}));
    }
};

}  // namespace

TEST_F(DynamicContext, InstancesOfOneNodeShareItAndAClearRemovesWhatAllWrote) {
    auto mine = make("scoreDynamic");
    std::shared_ptr<orvo::ReadWriteDynamicContextConfig> theirs;
    // The second instance is made in the publisher's state, so the sharing below cannot come from
    // both living in one state.
    asPublisher([&] {
        theirs = make("scoreDynamic");
        theirs->setProperty("b", 2);
    });
    auto elsewhere = make("otherDynamic");
    mine->setProperty("a", 1);
    elsewhere->setProperty("a", "kept");
    EXPECT_EQ(theirs->getNumber("a"), Value(1));
    EXPECT_EQ(mine->getNumber("b"), Value(2));

    auto subscriber = std::make_shared<testutil::Subscriber>();
    auto reader = makeReader("scoreDynamic", Value(subscriber));
    reader->registerOnKey("a");
    EXPECT_EQ(mine->getListenerCount("a"), Value(1));
    EXPECT_EQ(theirs->getAllActiveListenedKeys().asTable()->get(1), Value("a"));
    theirs->setProperty("a", 3);
    theirs->clearData();
    // The reader listens to "a" alone: it hears the 3, then the nil of the clear, and nothing
    // about "b".
    EXPECT_EQ(subscriber->calls, (std::vector<std::string>{"change scoreDynamic a 3", "change scoreDynamic a nil"}));
    // "b" was written by the other instance's owner, yet the clear took it too: clearing works on
    // the node, not on what one instance wrote.
    EXPECT_TRUE(mine->getUnknownTypeProperty("b").isNil());
    EXPECT_EQ(elsewhere->getString("a"), Value("kept"));
    reader->destroy();
}

TEST_F(DynamicContext, WithoutANameItAlertsAndDoesNothing) {
    auto inert = make(Value());
    EXPECT_EQ(alerts(),
              std::vector<std::string>{"ALERT: ReadWriteDynamicContextConfig - must provide a contextName param!"});
    inert->setProperty("a", 1);
    EXPECT_TRUE(inert->getUnknownTypeProperty("a").isNil());
    EXPECT_TRUE(inert->getListenerCount("a").isNil());
    EXPECT_TRUE(inert->getAllActiveListenedKeys().isNil());
    inert->clearData();
    // The store saw none of the five calls above, clearData included.
    EXPECT_EQ(storeCalls(), 0u);
}
