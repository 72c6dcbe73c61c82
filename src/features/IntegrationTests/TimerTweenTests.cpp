/*
 * Defines global functions that exercise the host's timers and script tweens, chiefly by killing
 * them at awkward moments: right after creation, from their own callback or from another timer's.
 * The functions do not wait or judge a result; they start their timers or tweens and return, and
 * outcomes that are recorded go to the globals timerCalled, hadError and callCounter, to be read
 * once enough time has passed. Each loader binds its host module first, because the helpers look
 * it up in the current state.
 */
#include "features/IntegrationTests/TimerTweenTests.h"

#include <memory>

#include "host/modules/Timer.h"
#include "host/modules/Tweener.h"
#include "runtime/Bind.h"
#include "runtime/Function.h"

namespace orvo {

using runtime::Args;
using runtime::Value;

namespace {

runtime::ScriptState& state() { return *runtime::ScriptState::current(); }
void setFlag(const char* name, Value v) { state().setGlobal(name, std::move(v)); }

std::shared_ptr<host::Timer> timers() { return state().bound<host::Timer>(); }
std::shared_ptr<host::Tweener> tweens() { return state().bound<host::Tweener>(); }

runtime::FunctionRef callback(std::function<void()> body) {
    return runtime::Function::closure([body = std::move(body)](Args) -> Value {
        body();
        return {};
    });
}

// Gives null when no timer module is bound, so callers that use the handle test it first.
std::shared_ptr<host::TimerHandle> timer(double seconds, double repeat, std::function<void()> body) {
    auto t = timers();
    return t ? t->createTimer(seconds, repeat, {}, callback(std::move(body))) : nullptr;
}

void countCall() { setFlag("callCounter", state().global("callCounter").asNumber() + 1); }

// Every script tween of the checks is built with the same arguments: ten callbacks in a second.
std::shared_ptr<host::Tween> scriptTween(std::function<void()> body) {
    auto t = tweens();
    return t ? t->scriptTween(Value(runtime::Table::make()), callback(std::move(body)), 1, 0, 1, 0, "") : nullptr;
}

}  // namespace

Value loadTimerTest(runtime::ScriptState& s, const std::string&) {
    s.bind<host::Timer>();
    s.setGlobal("timerCalled", false);
    s.setGlobal("hadError", false);
    const auto& g = s.globals();
    runtime::define(g, "SimpleTimerTest", [] {
        setFlag("timerCalled", false);
        timer(1, 1, [] { setFlag("timerCalled", true); });
    });
    runtime::define(g, "SingleTimerCreateAndKill", [] {
        setFlag("timerCalled", false);
        // Killed in the same call that makes it, so a true timerCalled later means a killed timer
        // still fired.
        if (auto t = timer(1, 1, [] { setFlag("timerCalled", true); })) t->kill();
    });
    runtime::define(g, "KillInCallback", [] {
        // The callback forgets the handle after killing it, so it kills once.
        auto handle = std::make_shared<std::shared_ptr<host::TimerHandle>>();
        *handle = timer(0.1, 3, [handle] {
            // The local copy keeps the handle alive while the shared slot is emptied. The slot
            // exists before the timer because the callback must capture it before there is a
            // handle to store.
            if (auto t = *handle) {
                t->kill();
                handle->reset();
            }
        });
    });
    runtime::define(g, "KillLongTimerInQuickTimer", [] {
        setFlag("timerCalled", false);
        // The quick timer is made before the long one, so it captures a slot that is filled
        // afterwards. It fires at 1 second and kills the timer due at 10, whose callback would set
        // timerCalled.
        auto second = std::make_shared<std::shared_ptr<host::TimerHandle>>();
        timer(1, 1, [second] {
            if (auto t = *second) t->kill();
        });
        *second = timer(10, 1, [] { setFlag("timerCalled", true); });
    });
    runtime::define(g, "KillCreateTest", [] {
        setFlag("hadError", false);
        // The timers are due from 0.15 to 15 seconds, 0.15 apart. Each makes a 1000-second timer
        // and kills it 0.1 seconds later, before the next of the hundred is due. hadError turns
        // true only if a long timer's callback runs.
        for (int i = 1; i <= 100; ++i) {
            timer(0.15 * i, 1, [] {
                auto longOne = timer(1000, 1, [] { setFlag("hadError", true); });
                timer(0.1, 1, [longOne] {
                    if (!longOne) return;
                    longOne->kill();
                    // Made right after the kill, so that a host reusing the killed timer's storage hands it over.
                    timer(1, 1, [] {});
                });
            });
        }
    });
    return Value(true);
}

Value loadTweenTest(runtime::ScriptState& s, const std::string&) {
    s.bind<host::Tweener>();
    s.setGlobal("callCounter", 0);
    const auto& g = s.globals();
    runtime::define(g, "TestScriptTween", [] {
        setFlag("callCounter", 0);
        // This test covers tweens() too, since scriptTween gives null without the module.
        if (auto t = scriptTween(countCall)) tweens()->addTween(t);
    });
    runtime::define(g, "TestScriptTweenInstantKill", [] {
        setFlag("callCounter", 0);
        if (auto t = scriptTween(countCall)) {
            tweens()->addTween(t);
            tweens()->killTween(t);
        }
    });
    runtime::define(g, "TestScriptTweenKillInCallback", [] {
        setFlag("callCounter", 0);
        // The kill is set up after the tween is made and before it starts.
        auto kill = std::make_shared<std::function<void()>>();
        // Counts before killing, so a kill that takes effect at once leaves callCounter at 1.
        auto t = scriptTween([kill] {
            countCall();
            if (*kill) (*kill)();
        });
        if (!t) return;
        // Held weakly because the tween's own callback reaches this function; a strong pointer
        // would let the tween keep itself alive.
        std::weak_ptr<host::Tween> weak = t;
        *kill = [weak] {
            if (auto live = weak.lock()) tweens()->killTween(live);
        };
        tweens()->addTween(t);
    });
    runtime::define(g, "TestChainedTween", [] {
        setFlag("callCounter", 0);
        auto t = tweens();
        if (!t) return;
        auto chain = t->chainedTween(Value(runtime::Table::make()), callback([] {}));
        // At ten callbacks a tween, the whole chain brings callCounter to 10 * 10 = 100.
        for (int i = 0; i < 10; ++i) chain->addTweenToChain(scriptTween(countCall));
        t->addTween(chain);
    });
    return Value(true);
}

}  // namespace orvo
