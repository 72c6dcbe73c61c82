/*
 * Checks the context-config writer the way a package uses it: what is written inside asPublisher
 * lands in the node "Foo", where the store and a separately made reader can see it. The first test
 * follows one node in order through write, erase, listen, clear and calls with a nil key, so each
 * step relies on what the earlier ones left. The second loads the four modules by path and calls
 * the writer through its script table.
 */
#include "clientUtils/contextConfigFolder/ReadWriteContextConfig.h"

#include <gtest/gtest.h>

#include "ContextConfigFixture.h"
#include "clientUtils/contextConfigFolder/ReadWriteDynamicContextConfig.h"
#include "registerApp.h"
#include "runtime/Class.h"
#include "runtime/ModuleCatalog.h"

using runtime::Value;
namespace rw = orvo::ReadWriteContextConfig;

namespace {
struct ContextWriter : ::testing::Test, testutil::ContextConfigFixture {};
}  // namespace

TEST_F(ContextWriter, WritesAndReadsTheCallersOwnNode) {
    asPublisher([&] {
        rw::setProperty("k", "v");
        rw::setProperty("n", 3);
        EXPECT_EQ(rw::getString("k"), Value("v"));
        EXPECT_EQ(rw::getNumber("n"), Value(3));
        // Writing nil erases the key: the untyped getter and the store both read nil afterwards,
        // while "n" keeps its 3.
        rw::setProperty("k", Value());
        EXPECT_TRUE(rw::getUnknownTypeProperty("k").isNil());
        EXPECT_TRUE(rw::getAllActiveListenedKeys().isNil());
    });
    EXPECT_TRUE(store->property("Foo", "k").isNil());
    EXPECT_EQ(store->property("Foo", "n"), Value(3));

    auto subscriber = std::make_shared<testutil::Subscriber>();
    auto reader = makeReader("Foo", Value(subscriber));
    reader->registerOnKey("n");
    asPublisher([&] {
        // The reader registered above makes the count 1. A key nobody listens to gives nil, not 0.
        EXPECT_EQ(rw::getListenerCount("n"), Value(1));
        EXPECT_TRUE(rw::getListenerCount("unknown").isNil());
        EXPECT_EQ(rw::getAllActiveListenedKeys().asTable()->get(1), Value("n"));
        rw::clearData();
        EXPECT_TRUE(rw::getNumber("n").isNil());
    });
    // A clear reaches listeners as a change of their key to nil.
    EXPECT_EQ(subscriber->calls, std::vector<std::string>{"change Foo n nil"});
    reader->destroy();

    host.journal().clear();
    asPublisher([&] {
        // With the journal just emptied, the zero below proves that a nil key is turned away
        // before the store is asked.
        rw::setProperty(Value(), 1);
        EXPECT_TRUE(rw::getListenerCount(Value()).isNil());
        EXPECT_TRUE(rw::getString(Value()).isNil());
    });
    EXPECT_EQ(storeCalls(), 0u);
}

TEST_F(ContextWriter, TheModulesLoadByTheirPathInTheLayout) {
    auto catalog = std::make_shared<runtime::ModuleCatalog>();
    orvo::registerApp(*catalog);
    auto& state = host.createState("Foo2");
    state.mount("src/", catalog);
    // Each "?" stands for the required name, so the names below resolve under src/clientUtils/,
    // with or without ".lua".
    state.setSearchPath("src/clientUtils/?;src/clientUtils/?.lua;");
    runtime::CurrentState inState(state);
    for (const char* name :
         {"contextConfigFolder/ReadOnlyContextConfigBase", "contextConfigFolder/ReadOnlyContextConfig",
          "contextConfigFolder/ReadWriteContextConfig", "contextConfigFolder/ReadWriteDynamicContextConfig"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(state.require(name).isNil());
    }
    Value writer = state.require("contextConfigFolder/ReadWriteContextConfig");
    (*writer.asTable()->get("setProperty").asFunction())({"k", true});
    EXPECT_EQ((*writer.asTable()->get("getBoolean").asFunction())({"k"}), Value(true));
    auto dynamicClass = state.require("contextConfigFolder/ReadWriteDynamicContextConfig").as<runtime::Class>();
    ASSERT_TRUE(dynamicClass);
    EXPECT_TRUE(runtime::ensure<orvo::ReadWriteDynamicContextConfig>(
        Value(dynamicClass->create(runtime::Table::record({{"contextName", "xDynamic"}})))));
}
