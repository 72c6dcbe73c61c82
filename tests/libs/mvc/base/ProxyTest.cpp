/*
 * Drives a Proxy through set, get and named access, and checks the record behind it as well as the
 * events it sends. A guarded write posts an event to the context's event manager, and nothing is
 * heard until pass() updates the context. The fixture's listener then turns each event into one
 * line of text in heard, so a test writes first, calls pass() and compares the lines last.
 */
#include "libs/mvc/base/Proxy.h"

#include <gtest/gtest.h>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "util/UtilFixture.h"

using orvo::Event;
using orvo::Proxy;
using runtime::Table;
using runtime::Value;

namespace {

// The feature name is set before Context::init runs, so the base initialisation already finds it.
struct ProxyContext : orvo::Context {
    void init(const runtime::TableRef& params) override {
        feature = "proxy";
        Context::init(params);
    }
};

// Each proxy event heard as "<id> <key> <oldValue>><newValue> now <the value stored while the listener runs>".
struct Proxies : ::testing::Test, testutil::UtilState {
    // One closure serves both event ids. It takes the event from the last argument and reads the
    // proxy back out of the payload, so it also sees the state that the write left behind.
    Proxies() {
        for (const char* id : {Proxy::UPDATE_EVENT, Proxy::LOCK_ERROR}) {
            context->eventManager->addListener(
                id, orvo::Listener{{},
                                   runtime::Function::closure([this](runtime::Args a) {
                                       auto event = a.back().asTable();
                                       auto payload = Event::payload(event).asTable();
                                       auto proxy = payload->get("selfReference").as<Proxy>();
                                       // Setting coins from 5 to 7 gives "PROXY_UPDATE_EVENT coins
                                       // 5>7 now 7". A refused write of b over a ends in "now a",
                                       // which shows that the old value was kept.
                                       heard.push_back(runtime::toText(Event::eventId(event)) + " " +
                                                       runtime::toText(payload->get("key")) + " " +
                                                       runtime::toText(payload->get("oldValue")) + ">" +
                                                       runtime::toText(payload->get("newValue")) + " now " +
                                                       runtime::toText(proxy->get(payload->get("key"))));
                                       return Value();
                                   }),
                                   {},
                                   false});
        }
    }
    ~Proxies() override { context->destroy(); }

    // Writes the fixture's context into the caller's table, so the proxy posts to the event
    // manager that has the listener.
    std::shared_ptr<Proxy> proxy(runtime::TableRef params) {
        params->set("context", Value(context));
        return runtime::make<Proxy>(params);
    }
    void pass() { context->update(0.1, 0.1, 1); }

    std::shared_ptr<ProxyContext> context = runtime::make<ProxyContext>(Table::make());
    std::vector<std::string> heard;
};

}  // namespace

TEST_F(Proxies, GuardedWritesPostTheirEvents) {
    auto vo = Table::record({{"coins", 5}, {"name", "a"}});
    auto p = proxy(Table::record({{"vo", vo},
                                  {"notifyTable", Table::record({{"coins", true}, {"name", true}})},
                                  {"lockTable", Table::record({{"name", true}})}}));
    p->set("coins", 7);
    p->set("name", "b");                    // locked and watched: only the lock error
    p->set("other", 1);                     // neither
    EXPECT_EQ(vo->get("coins"), Value(7));  // the caller's record itself
    EXPECT_EQ(vo->get("name"), Value("a"));
    EXPECT_EQ(vo->get("other"), Value(1));
    EXPECT_TRUE(heard.empty());  // posted
    pass();
    EXPECT_EQ(heard, (std::vector<std::string>{"PROXY_UPDATE_EVENT coins 5>7 now 7",
                                               "PROXY_LOCK_ERROR_EVENT name a>b now a"}));
}

// The two equal writes give two events, the second as 1>1, so an unchanged value is announced too.
// With both flags set, the lock wins: only the error is posted and the key stays nil.
TEST_F(Proxies, EveryWriteIsAnnouncedOrRefusedWithTheAllFlags) {
    auto watched = proxy(Table::record({{"notifyAll", true}}));
    watched->set("k", 1);
    watched->set("k", 1);
    auto locked = proxy(Table::record({{"lockAll", true}, {"notifyAll", true}}));
    locked->set("k", 1);
    pass();
    EXPECT_EQ(heard, (std::vector<std::string>{"PROXY_UPDATE_EVENT k nil>1 now 1", "PROXY_UPDATE_EVENT k 1>1 now 1",
                                               "PROXY_LOCK_ERROR_EVENT k nil>1 now nil"}));
}

TEST_F(Proxies, NamedAccessReachesTheValueObject) {
    auto vo = Table::record({{"level", 3}});
    auto p = proxy(Table::record({{"vo", vo}, {"lockTable", Table::record({{"level", true}})}}));
    EXPECT_EQ(Value((*p)["level"]), Value(3));
    (*p)["level"] = 4;  // refused like set
    (*p)["fresh"] = "x";
    EXPECT_EQ(vo->get("level"), Value(3));
    EXPECT_EQ(vo->get("fresh"), Value("x"));
    // Own fields and the class's constants stay reachable by name.
    EXPECT_EQ(Value((*p)["vo"]), Value(vo));
    EXPECT_EQ(Value((*p)["LOCK_ERROR"]), Value("PROXY_LOCK_ERROR_EVENT"));
    (*p)["notifyAll"] = true;
    // A name that belongs to the proxy is written to its own field and does not land in the value
    // object.
    EXPECT_TRUE(p->notifyAll);
    EXPECT_FALSE(vo->has("notifyAll"));
    pass();
    // Writing "fresh" leaves no line, as it came before notifyAll was switched on.
    EXPECT_EQ(heard, std::vector<std::string>{"PROXY_LOCK_ERROR_EVENT level 3>4 now 3"});
}
