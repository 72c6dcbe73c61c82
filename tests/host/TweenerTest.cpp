/*
 * Checks tweens, which move a value over time and report it to a script callback or set an alpha.
 * A tween is built by the Tweener module, stands still until addTween starts it, and then moves
 * with the host's frames. Script tweens step at a fixed tenth of a second whatever the frame
 * length, while alpha tweens set their value once a frame. A chain plays its members one after
 * another and then calls its completion callback. As with timers, a tween belongs to the state
 * current at its creation and ends with it.
 */
#include "host/core/FrameTweener.h"

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"

using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

struct Tweens : ::testing::Test {
    // A script callback that logs its tag and the value it got.
    runtime::FunctionRef note(std::string tag) {
        return Function::closure([this, tag](runtime::Args args) {
            // The tweened value is the last argument, after the owner if there is one. A
            // completion callback without an owner gets no arguments and is logged as "none".
            calls.push_back(tag + " " + (args.empty() ? "none" : runtime::toText(args.back())));
            return Value();
        });
    }
    // The self-checks' tween: one second from 0 to 1, no delay, no ease.
    std::shared_ptr<host::Tween> checkTween(runtime::FunctionRef callback) {
        // After the owner and the callback come the duration, the start and end values, the delay
        // and the name of the ease.
        return tweener->scriptTween(owner, std::move(callback), 1, 0, 1, 0, "");
    }
    void run(double seconds, double dt) {
        // The tolerance keeps rounding in the summed time from adding a frame, and a dt longer
        // than the total still runs one whole frame.
        for (double t = 0; t + 1e-9 < seconds; t += dt) host.frame(dt);
    }
    std::vector<double> alphas() const {
        std::vector<double> out;
        // The default alpha setter leaves a journal entry with the entity first and the alpha
        // second; these are the alphas in the order they were set.
        for (const auto& c : host.journal().callsOf("Tweener", "alpha")) out.push_back(c.args[1].asNumber());
        return out;
    }

    host::TestHost host;
    // The module is fetched from the host during initialisation, so it has to come after the host
    // among the members.
    std::shared_ptr<host::FrameTweener> tweener = host.module<host::FrameTweener>();
    runtime::TableRef owner = Table::record({{"name", "owner"}});
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(Tweens, AScriptTweenOfOneSecondCallsBackTenTimesWhateverTheFrames) {
    // The frames range from shorter than a step to longer than the whole tween; at 5.0 a single
    // frame has to deliver all ten steps.
    for (double dt : {0.1, 0.25, 1.0 / 60, 5.0}) {
        SCOPED_TRACE(dt);
        std::vector<double> values;
        auto tween = checkTween(Function::closure([&](runtime::Args args) {
            EXPECT_EQ(args[0], Value(owner));
            values.push_back(args[1].asNumber());
            return Value();
        }));
        tweener->addTween(tween);
        run(3, dt);
        ASSERT_EQ(values.size(), 10u);
        // Step i carries (i + 1) / 10 within rounding, but the last one must be exactly the end
        // value.
        for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(values[i], (i + 1) / 10.0, 1e-12);
        EXPECT_EQ(values.back(), 1);
    }
    EXPECT_EQ(tweener->runningCount(), 0u);
}

TEST_F(Tweens, StepsFollowTheDurationDelayAndEase) {
    // A delay of 0.5 and a duration of 0.3 put the steps at 0.6, 0.7 and 0.8 seconds.
    tweener->addTween(tweener->scriptTween(Value(), note("s"), 0.3, 10, 20, 0.5, "QuadEaseIn"));
    host.frame(0.5);
    host.frame(0.05);
    EXPECT_TRUE(calls.empty());  // still in its delay plus half a step
    host.frame(0.05);
    EXPECT_EQ(calls.size(), 1u);
    run(1, 0.1);
    // Three steps of 0.1 s, eased: 10 + 10 * (k/3)^2.
    ASSERT_EQ(calls.size(), 3u);
    // The eased values are 10 + 10/9 = 11.11 and 10 + 40/9 = 14.44. Only their leading digits are
    // compared, whereas the last step must hit 20 exactly.
    EXPECT_EQ(calls[0].substr(0, 6), "s 11.1");
    EXPECT_EQ(calls[1].substr(0, 6), "s 14.4");
    EXPECT_EQ(calls[2], "s 20");
}

TEST_F(Tweens, AnAlphaTweenSetsTheAlphaEveryFrameAndEndsOnTheTarget) {
    auto entity = Table::record({{"id", "logo"}});
    tweener->addTween(tweener->alphaTween(entity, 1, 0, 1, "QuadEaseIn"));
    run(2, 0.25);
    // Progress of 0.25, 0.5, 0.75 and 1 is squared by the ease. The run lasts twice as long as the
    // tween, so a fifth entry would mean it kept setting after its end.
    EXPECT_EQ(alphas(), (std::vector<double>{0.0625, 0.25, 0.5625, 1}));
    EXPECT_TRUE(host::Journal::matches(host.journal().callsOf("Tweener", "alpha")[0].args[0], entity));

    // A scene model plugs in its own setter; a fade out ends on 0.
    std::vector<double> set;
    tweener->setAlphaSetter([&](const Value&, double alpha) { set.push_back(alpha); });
    tweener->addTween(tweener->alphaTween(entity, 0.5, 1, 0, "easeNone"));
    run(1, 0.25);
    // Half a second in frames of 0.25 gives two values on the way from 1 to 0.
    EXPECT_EQ(set, (std::vector<double>{0.5, 0}));
}

TEST_F(Tweens, AKilledTweenStopsAtOnce) {
    int counter = 0;
    auto count = Function::closure([&](runtime::Args) {
        ++counter;
        return Value();
    });

    // Killed right after starting.
    auto instant = checkTween(count);
    tweener->addTween(instant);
    // The tween is killed before a frame has passed, so not even its first step may run.
    tweener->killTween(instant);
    run(2, 0.1);
    EXPECT_EQ(counter, 0);

    // Killed from its own callback, also when one frame covers every step.
    for (double dt : {0.1, 5.0}) {
        counter = 0;
        std::shared_ptr<host::Tween> self;
        self = checkTween(Function::closure([&](runtime::Args) {
            ++counter;
            // self is captured by reference and filled before the tween is added. With dt 5.0 nine
            // more steps are already due when this kill happens, and none of them may follow.
            tweener->killTween(self);
            return Value();
        }));
        tweener->addTween(self);
        run(5, dt);
        EXPECT_EQ(counter, 1) << "dt " << dt;
        self = nullptr;
    }

    // An alpha tween killed half-way sets nothing more.
    auto fade = tweener->alphaTween(Value("logo"), 1, 0, 1, "");
    tweener->addTween(fade);
    run(0.5, 0.25);
    tweener->killTween(fade);
    run(1, 0.25);
    EXPECT_EQ(alphas(), (std::vector<double>{0.25, 0.5}));
    // One kill before the loop, two inside it and one for the fade.
    EXPECT_EQ(host.journal().callsOf("Tweener", "killTween").size(), 4u);
}

TEST_F(Tweens, AChainRunsItsTweensInOrderOnTheTweenClockThenCompletes) {
    // Ten members of one second make a chain of ten seconds, and a frame of 100 seconds has to run
    // through all of them at once.
    for (double dt : {0.1, 0.25, 100.0}) {
        SCOPED_TRACE(dt);
        int counter = 0;
        std::vector<std::string> order;
        auto chain = tweener->chainedTween(owner, Function::closure([&](runtime::Args args) {
                                               EXPECT_EQ(args[0], Value(owner));
                                               order.push_back("complete");
                                               return Value();
                                           }));
        for (int i = 0; i < 10; ++i) {
            chain->addTweenToChain(checkTween(Function::closure([&, i](runtime::Args) {
                ++counter;
                // Logs a member's number only when it differs from the last entry, so its ten
                // steps become one entry and any mixing of members would show up as extra ones.
                if (order.empty() || order.back() != std::to_string(i)) order.push_back(std::to_string(i));
                return Value();
            })));
        }
        tweener->addTween(chain);
        run(9.5, dt);
        // After 9.5 seconds nine members are complete and the tenth is half done: 90 + 5 = 95
        // steps. The 100-second frame has finished the chain by then, so the count is left out for
        // it.
        if (dt < 10) {
            EXPECT_EQ(counter, 95);
        }
        // Brings the total to ten seconds. For the longest dt this is a further frame after the
        // chain has completed, and it must add neither steps nor a second completion.
        run(0.5, dt);
        EXPECT_EQ(counter, 100);  // ten tweens of ten steps
        EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "complete"}));
    }
    // One chain and ten added members for each of the three frame lengths.
    EXPECT_EQ(host.journal().callsOf("Tweener", "chainedTween").size(), 3u);
    EXPECT_EQ(host.journal().callsOf("Tweener", "addTweenToChain").size(), 30u);
}

TEST_F(Tweens, KillingAMemberMovesTheChainOnAndKillingTheChainStopsItsMember) {
    auto chain = tweener->chainedTween(Value(), note("done"));
    auto first = tweener->scriptTween(Value(), note("first"), 0.2, 0, 1, 0, "");
    auto skipped = tweener->scriptTween(Value(), note("skipped"), 0.2, 0, 1, 0, "");
    chain->addTweenToChain(first);
    chain->addTweenToChain(skipped);
    chain->addTweenToChain(tweener->scriptTween(Value(), note("last"), 0.2, 0, 1, 0, ""));
    tweener->killTween(skipped);  // before its turn: passed over
    tweener->addTween(chain);
    host.frame(0.1);
    // The first member has done one of its two steps. Killing it counts as its end for the chain,
    // which goes on past the skipped member to the last one and still completes.
    tweener->killTween(first);
    run(1, 0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0.5", "last 0.5", "last 1", "done none"}));

    calls.clear();
    auto stopped = tweener->chainedTween(Value(), note("never"));
    stopped->addTweenToChain(tweener->scriptTween(Value(), note("member"), 1, 0, 1, 0, ""));
    tweener->addTween(stopped);
    host.frame(0.1);
    // Killing the chain itself stops the member in progress and also suppresses the completion
    // callback.
    tweener->killTween(stopped);
    run(2, 0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"member 0.1"});
}

TEST_F(Tweens, ATweenStartedWhileTweensRunMovesInTheNextFrame) {
    std::shared_ptr<host::Tween> later = tweener->scriptTween(Value(), note("later"), 0, 0, 1, 0, "");
    tweener->addTween(tweener->scriptTween(Value(), Function::closure([&](runtime::Args) {
                                               // The new tween is added while the module is going
                                               // through its tweens, so it takes its first step a
                                               // frame later.
                                               tweener->addTween(later);
                                               return Value();
                                           }),
                                           0, 0, 1, 0, ""));
    // Both tweens have no duration and no delay, so "later" would show up in this very frame if it
    // were allowed to move at once.
    host.frame(0.1);
    EXPECT_TRUE(calls.empty());
    host.frame(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"later 1"});
}

TEST_F(Tweens, AnErrorInACallbackIsLoggedAndTheTweensGoOn) {
    int counter = 0;
    tweener->addTween(
        checkTween(Function::closure([](runtime::Args) -> Value { throw runtime::ScriptError("bad step"); })));
    tweener->addTween(checkTween(Function::closure([&](runtime::Args) {
        ++counter;
        return Value();
    })));
    // Two frames of five steps each. The failing tween is not stopped by its first error, so it
    // logs ten times while its neighbour counts to ten undisturbed.
    run(1, 0.5);
    EXPECT_EQ(counter, 10);
    EXPECT_EQ(host.printed().size(), 10u);
    EXPECT_EQ(host.printed().front(), "[ERROR] bad step");
}

TEST_F(Tweens, AnEndedStateTakesItsTweensAlong) {
    auto& pkg = host.createState("pkg");
    std::shared_ptr<host::Tween> unstarted;
    runtime::ScriptState* calledIn = nullptr;
    {
        // What decides ownership is the state current when a tween is created. The unstarted tween
        // therefore belongs to pkg although it is added later, outside this scope.
        runtime::CurrentState guard(pkg);
        tweener->addTween(tweener->scriptTween(Value(), Function::closure([&](runtime::Args) {
                                                   calledIn = runtime::ScriptState::current();
                                                   calls.push_back("pkg");
                                                   return Value();
                                               }),
                                               1, 0, 1, 0, ""));
        tweener->addTween(tweener->alphaTween(Value("pkg-entity"), 1, 0, 1, ""));
        unstarted = tweener->scriptTween(Value(), note("unstarted"), 1, 0, 1, 0, "");
    }
    tweener->addTween(tweener->scriptTween(Value(), note("host"), 0.1, 0, 1, 0, ""));
    // One frame of a tenth gives the pkg tween its first step, sets the alpha once and completes
    // the host's tween, which is a single step long.
    host.frame(0.1);
    EXPECT_EQ(calledIn, &pkg);
    host.destroyState(pkg);
    tweener->addTween(unstarted);  // dropped with its state: it never runs
    run(2, 0.1);
    // The entries all stem from the frame before pkg ended; the two further seconds add nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"pkg", "host 1"}));
    EXPECT_EQ(alphas().size(), 1u);
    EXPECT_EQ(tweener->runningCount(), 0u);
}

TEST_F(Tweens, AChainOutlivingTheModuleIsHarmless) {
    auto chain = tweener->chainedTween(owner, note("complete"));
    auto member = checkTween(note("member"));
    owner->set("chain", Value(chain));  // owner and chain hold each other until the module lets go
    host.removeModule("Tweener");
    tweener = nullptr;
    // Empties the journal so that the check below sees only what is recorded after the module has
    // gone.
    host.journal().clear();
    // Without its module the chain ignores the call and does not journal it either.
    chain->addTweenToChain(member);
    host.frame(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(host.journal().callsOf("Tweener", "addTweenToChain").empty());
    // The module let go of the chain's owner when it went: the chain goes with the owner's hold.
    std::weak_ptr<host::TweenChain> alive = chain;
    chain = nullptr;
    member = nullptr;
    // The entry in the owner's table is the last reference to the chain, so clearing it must free
    // the chain.
    owner->set("chain", Value());
    EXPECT_TRUE(alive.expired());
}

TEST_F(Tweens, BadInputIsLoggedAndChangesNothing) {
    // The duration, the delay and the ease are each replaced by a usable value and logged, and the
    // tween can still be started.
    auto tween = tweener->scriptTween(Value(), note("t"), -1, 0, 1, std::nan(""), "Bounce");
    tweener->addTween(tween);
    // A second start is refused although no frame has passed since the first one.
    tweener->addTween(tween);
    tweener->addTween(nullptr);
    tweener->killTween(nullptr);
    auto chain = tweener->chainedTween(Value(), nullptr);
    // A chain that held itself would wait for its own end, so the call is logged and the chain
    // stays empty.
    chain->addTweenToChain(chain);
    chain->addTweenToChain(nullptr);
    EXPECT_EQ(host.printed(), (std::vector<std::string>{
                                  "Tweener.scriptTween: invalid duration -1, using 0",
                                  "Tweener.scriptTween: invalid delay nan, using 0",
                                  "Tweener: unknown ease \"Bounce\", using linear",
                                  "Tweener.addTween: the tween has run already",
                                  "Tweener.addTween: not a tween of this host",
                                  "Tweener.killTween: not a tween of this host",
                                  "Tweener.addTweenToChain: a chain cannot hold itself",
                                  "Tweener.addTweenToChain: not a tween of this host",
                              }));
    // The empty chain has no completion callback either; starting it must neither fail nor add to
    // the call log.
    tweener->addTween(chain);
    host.frame(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"t 1"});  // a zero-length tween steps once, at its end
}
