/*
 * Checks the view base class through a subclass that writes each hook call as a line of text into
 * a journal shared by the views of a test. Drivers such as load, show and disable change the
 * view's flags and locks and then call a hook, so comparing the lines shows order, arguments and
 * how often a hook ran. Adding and removing children is checked the same way, with each line also
 * telling how many entries the parent held at that moment. Tests that need posted events use a
 * real context and run its update to deliver them.
 */
#include "libs/mvc/viewf/View.h"

#include <gtest/gtest.h>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "util/UtilFixture.h"

using orvo::Event;
using orvo::View;
using runtime::Table;
using runtime::Value;

namespace {

using Calls = std::vector<std::string>;

// Records every hook call as "<name>:<hook>[:arg]" in a journal shared by the views of one test.
struct RecordingView : View {
    std::string_view className() const override { return "RecordingView"; }

    bool setLoaded(bool on, runtime::Args rest) override { return record("setLoaded", on, rest, loadAnswer); }
    bool setShown(bool on, runtime::Args rest) override { return record("setShown", on, rest, true); }
    bool setEnabled(bool on, runtime::Args rest) override { return record("setEnabled", on, rest, true); }
    void onAdded(const std::shared_ptr<View>& parent) override {
        // The count in brackets is taken while the hook runs, which shows whether the entry was
        // added or removed before or after the call.
        calls->push_back(name + ":onAdded:" + nameOf(parent) + holding(parent));
    }
    void onRemoved(const std::shared_ptr<View>& parent) override {
        calls->push_back(name + ":onRemoved:" + nameOf(parent) + holding(parent));
    }

    // Arguments are appended in order, each after a colon: load with 1 and "two" on view v gives
    // "v:setLoaded:true:1:two".
    bool record(const char* hook, bool on, runtime::Args rest, bool answer) {
        std::string line = name + ":" + hook + ":" + (on ? "true" : "false");
        for (const auto& v : rest) line += ":" + runtime::toText(v);
        calls->push_back(line);
        return answer;
    }
    static std::string nameOf(const std::shared_ptr<View>& v) {
        // The cast yields null both for a null parent and for a view of another class, and both
        // print as "?".
        auto r = std::dynamic_pointer_cast<RecordingView>(v);
        return r ? r->name : "?";
    }
    // How many entries of the parent hold this view while the hook runs.
    std::string holding(const std::shared_ptr<View>& parent) {
        int n = 0;
        // Compares the child and not its key, so a view held under two keys counts as 2.
        for (const auto& [key, child] : parent->childViews) n += child.get() == this;
        return "(" + std::to_string(n) + ")";
    }

    // This and `calls` are filled in by Views::view after the object is made. A hook that ran
    // earlier would write through a null `calls`.
    std::string name;
    std::shared_ptr<Calls> calls;
    // False stands for a load that goes on after the hook; loadComplete then stays false until
    // onLoadComplete or another load whose hook answers true.
    bool loadAnswer = true;
};

struct TestContext : orvo::Context {
    std::string_view className() const override { return "TestContext"; }
    void init(const runtime::TableRef& params) override {
        feature = "test";
        Context::init(params);
    }
};

struct Views : ::testing::Test, testutil::UtilState {
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();

    // Views without a context: each alerts once at init, which the fixture forgets.
    std::shared_ptr<RecordingView> view(const std::string& name, const std::shared_ptr<orvo::Context>& ctx = {}) {
        auto v = runtime::make<RecordingView>(ctx ? Table::record({{"context", Value(ctx)}}) : nullptr);
        v->name = name;
        v->calls = calls;
        // Clears the whole journal, not just this view's alert, so views have to be made before
        // the actions a test wants to check.
        host.journal().clear();
        host.clearPrinted();
        return v;
    }
};

// Posted events reach a listener of the context's event manager on its next pass.
struct ViewsInContext : Views {
    std::shared_ptr<TestContext> context = runtime::make<TestContext>(Table::make());
    std::vector<runtime::TableRef> heard;

    void listen(const char* id) {
        auto fn = runtime::Function::closure([this](runtime::Args args) {
            // The event record is the last argument a listener gets, whatever comes before it.
            heard.push_back(args.back().asTable());
            return Value();
        });
        context->eventManager->addListener(id, orvo::Listener{{}, fn, {}, false});
    }
    // Ends the context while the listener's closure, which holds `this`, still has its `heard`
    // list: members are destroyed after this body.
    ~ViewsInContext() override { context->destroy(); }
};

}  // namespace

TEST_F(Views, ANewViewIsInNoConditionAndTheBaseHooksAcceptEverything) {
    auto v = runtime::make<View>();
    EXPECT_FALSE(v->loaded || v->loadComplete || v->shown || v->enabled);
    EXPECT_TRUE(v->enableLocks.empty() && v->childViews.empty());
    EXPECT_TRUE(v->load());
    EXPECT_TRUE(v->loadComplete);
    EXPECT_TRUE(v->show());
    // The result is optional: a value is the hook's answer, and an empty one means that other
    // locks kept the hook from being called.
    EXPECT_EQ(v->enable(), std::optional<bool>(true));
    EXPECT_TRUE(v->enabled);
}

TEST_F(Views, DriversSetTheirFlagsFirstAndPassTheirArgumentsOn) {
    auto v = view("v");
    v->loadAnswer = false;  // loading goes on after the hook
    const runtime::Values args{Value(1), Value("two")};
    EXPECT_FALSE(v->load(args));
    EXPECT_TRUE(v->loaded);
    EXPECT_FALSE(v->loadComplete);
    // Showing does not wait for the load, which is still unfinished here.
    EXPECT_TRUE(v->show(args));
    EXPECT_TRUE(v->shown);
    // The conditions are independent: hiding and disabling leave the load alone.
    EXPECT_TRUE(v->hide());
    // The lock comes first and the hook's arguments after it. An empty lock means the default one,
    // and the lock itself is not handed to the hook, as the recorded line shows.
    EXPECT_TRUE(v->disable({}, args));
    EXPECT_TRUE(v->loaded);
    EXPECT_FALSE(v->shown);
    v->loadAnswer = true;
    // The hook is called again although `loaded` is already true, and this time its answer
    // completes the load.
    EXPECT_TRUE(v->load());
    EXPECT_TRUE(v->loadComplete);
    EXPECT_TRUE(v->unload(args));
    EXPECT_FALSE(v->loaded || v->loadComplete);
    EXPECT_EQ(*calls, (Calls{"v:setLoaded:true:1:two", "v:setShown:true:1:two", "v:setShown:false",
                             "v:setEnabled:false:1:two", "v:setLoaded:true", "v:setLoaded:false:1:two"}));
}

TEST_F(Views, EnableLocks) {
    // Two empty tables with equal content, yet two different locks, because a table lock is
    // compared by identity.
    auto a = Value(Table::make()), b = Value(Table::make());
    struct Step {
        const char* op;  // "disable" or "enable"
        Value lock;
        // Disabling calls the hook every time, even on a disabled view. Enabling calls it only
        // when no lock is left, so with a and b held, releasing a gives nothing and releasing b
        // gives true.
        std::optional<bool> result;  // nothing: the hook was not called
        bool enabledAfter;
    };
    struct Case {
        const char* name;
        // Locks form a set and not a count: two disables without a lock are undone by one enable.
        std::vector<Step> steps;
    } cases[] = {
        {"the last of several owners enables",
         {{"disable", a, true, false},
          {"disable", b, true, false},
          {"enable", a, {}, false},
          {"enable", b, true, true}}},
        {"calls without a lock share one lock",
         {{"disable", {}, true, false}, {"disable", {}, true, false}, {"enable", {}, true, true}}},
        {"false stands for the default lock", {{"disable", false, true, false}, {"enable", {}, true, true}}},
        {"a lock that was never held enables again", {{"enable", {}, true, true}, {"enable", a, true, true}}},
        {"a lock is its identity, not its content",
         {{"disable", a, true, false}, {"enable", Value(Table::make()), {}, false}, {"enable", a, true, true}}},
        {"a text lock is its text", {{"disable", "popup", true, false}, {"enable", std::string("popup"), true, true}}},
    };
    for (const auto& c : cases) {
        auto v = view("v");
        calls->clear();
        // Counts the steps that expect an answer, so a hook call in a step that expects none shows
        // up as a surplus. The first case has four steps and three hook calls.
        size_t hookCalls = 0;
        for (const auto& s : c.steps) {
            std::optional<bool> result;
            if (std::string(s.op) == "disable") {
                result = v->disable(s.lock);
            } else {
                result = v->enable(s.lock);
            }
            EXPECT_EQ(result, s.result) << c.name;
            EXPECT_EQ(v->enabled, s.enabledAfter) << c.name;
            if (s.result) ++hookCalls;
        }
        EXPECT_EQ(calls->size(), hookCalls) << c.name;
    }
}

TEST_F(Views, TheDefaultLockIsSharedByAllViews) {
    auto first = view("first"), second = view("second");
    first->disable();
    // Naming the default lock is the same as leaving the lock out, so the enable without arguments
    // below releases it. What is shared is the lock value; each view still keeps its own
    // enableLocks.
    second->disable(View::defaultLock());
    EXPECT_TRUE(first->holdsLock(View::defaultLock()));
    EXPECT_EQ(second->enableLocks.size(), 1u);
    EXPECT_EQ(second->enable(), std::optional<bool>(true));
}

TEST_F(ViewsInContext, AddChildReplacesUnderATakenKey) {
    auto parent = view("parent", context), old = view("old"), fresh = view("fresh");
    // addChild returns the child that was replaced, or null when the key was free.
    EXPECT_EQ(parent->addChild("k", old), nullptr);
    EXPECT_EQ(parent->addChild("k", fresh), old);
    EXPECT_EQ(parent->getChild("k"), fresh);
    EXPECT_EQ(parent->childViews.size(), 1u);
    // `fresh` was made without a context and takes over its parent's when it is added.
    EXPECT_EQ(fresh->context(), context);
    // The old child's entry is gone before its onRemoved, the new one's is there for its onAdded.
    EXPECT_EQ(*calls, (Calls{"old:onAdded:parent(1)", "old:onRemoved:parent(0)", "fresh:onAdded:parent(1)"}));

    calls->clear();
    // Adding a child again under its own key is no special case: it is removed, added back and
    // returned as the replaced one.
    EXPECT_EQ(parent->addChild("k", fresh), fresh);
    EXPECT_EQ(*calls, (Calls{"fresh:onRemoved:parent(0)", "fresh:onAdded:parent(1)"}));
}

TEST_F(Views, AChildTakesTheParentsContextEvenWhenThatIsNone) {
    auto context = runtime::make<TestContext>(Table::make());
    auto parent = view("parent"), child = view("child", context);
    parent->addChild("k", child);
    // The child had a context of its own before, so null shows that the parent's lack of one
    // overwrites it.
    EXPECT_EQ(child->context(), nullptr);
    // This fixture owns no context, so the test ends the one it made.
    context->destroy();
}

TEST_F(Views, AddChildWithoutAChildOnlyAlerts) {
    auto parent = view("parent"), kept = view("kept");
    parent->addChild("k", kept);
    // Drops the line of the first addChild, so an empty list below means that the refused call ran
    // no hook.
    calls->clear();
    EXPECT_EQ(parent->addChild("k", nullptr), nullptr);
    EXPECT_EQ(alerts(),
              (testutil::Alerts{{"View.addChild error", "child k is nil, check your viewConfig.", "OK", "true"}}));
    // A null child does not count as a replacement: the key keeps its earlier child.
    EXPECT_EQ(parent->getChild("k"), kept);
    EXPECT_TRUE(calls->empty());
}

TEST_F(Views, RemovingChildren) {
    auto parent = view("parent"), child = view("child"), other = view("other");
    EXPECT_EQ(parent->removeChildByKey("absent"), nullptr);
    EXPECT_FALSE(parent->removeChildByValue(child));
    parent->addChild("a", child);
    parent->addChild("b", other);
    // The same child now sits under "a" and "c", which is what lets the removal by value be tried
    // twice.
    parent->addChild("c", child);
    calls->clear();

    // By value: one entry per call, still held while onRemoved runs.
    auto first = parent->removeChildByValue(child);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, Value("a"));
    EXPECT_EQ(first->second, child);
    EXPECT_EQ(parent->getChild("c"), child);
    EXPECT_EQ(parent->removeChildByValue(child)->first, Value("c"));
    EXPECT_FALSE(parent->removeChildByValue(child));
    // The first removal sees both entries, (2), and the second sees one, (1). The third call finds
    // none and runs no hook.
    EXPECT_EQ(*calls, (Calls{"child:onRemoved:parent(2)", "child:onRemoved:parent(1)"}));

    // By key: the entry is gone when onRemoved runs.
    calls->clear();
    EXPECT_EQ(parent->removeChildByKey("b"), other);
    EXPECT_EQ(parent->getChild("b"), nullptr);
    EXPECT_TRUE(parent->childViews.empty());
    // Here the count is 0, because removal by key takes the entry out before the hook, the reverse
    // of removal by value.
    EXPECT_EQ(*calls, (Calls{"other:onRemoved:parent(0)"}));
}

TEST_F(ViewsInContext, LoadEndsPostedByTheView) {
    auto v = view("v", context);
    // With a true answer load would complete by itself; false leaves that to onLoadComplete.
    v->loadAnswer = false;
    listen(View::LOAD_COMPLETE);
    listen(View::LOAD_ERROR);

    v->load();
    v->onLoadComplete();
    EXPECT_TRUE(v->loadComplete);
    v->onLoadError("x");
    // An error takes back both flags, even after the load had been completed.
    EXPECT_FALSE(v->loaded || v->loadComplete);
    EXPECT_TRUE(heard.empty());  // queued for the next pass

    // Runs one pass of the context, which delivers the queued events in the order they were
    // posted.
    context->update(0, 0, 0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(Event::eventId(heard[0]), Value("VIEW_LOAD_COMPLETE"));
    EXPECT_EQ(Event::dispatcher(heard[0]), Value(v));
    // The payload is an empty table and not nil, so a listener can index it without a check.
    EXPECT_TRUE(Event::payload(heard[0]).asTable()->empty());
    EXPECT_EQ(Event::eventId(heard[1]), Value("VIEW_LOAD_ERROR"));
    EXPECT_EQ(Event::dispatcher(heard[1]), Value(v));
    EXPECT_EQ(Event::payload(heard[1]).asTable()->get("message"), Value("x"));
}

TEST_F(ViewsInContext, GetModelIsTheContextsModel) {
    auto v = view("v", context);
    EXPECT_EQ(v->getModel(), context->model);
    auto lost = view("lost");
    EXPECT_EQ(lost->getModel(), nullptr);
    // view() cleared the printed lines when it made `lost`, so the one line left comes from
    // getModel.
    ASSERT_EQ(host.printed().size(), 1u);
    EXPECT_NE(host.printed()[0].find("Actor:getModel - bad context"), std::string::npos);
}
