#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/HostModule.h"
#include "runtime/Function.h"

namespace host {

// A tween as scripts hold it: made by the Tweener, started by addTween.
class Tween : public runtime::Object {
public:
    std::string_view className() const override { return "Tween"; }
    bool isHostData() const override { return true; }
};

// Tweens run one after another.
class TweenChain : public Tween {
public:
    std::string_view className() const override { return "TweenChain"; }
    // One more tween, run when the ones before it have ended.
    virtual void addTweenToChain(const std::shared_ptr<Tween>& tween) = 0;
};

// Tweens on the host's frame clock. Nothing moves until addTween; killTween stops a tween at once, and none of its
// callbacks runs afterwards, also when it is killed from inside its own callback. A tween runs once: starting it
// again, or after it was killed, is ignored with a log line.
// - scriptTween(owner, callback, seconds, from, to, delay, ease): after `delay` seconds the value runs from
//   `from` to `to` over `seconds`, and the callback gets (owner, value) in steps of tween time evenly spread at
//   10 a second, the last at the end with `to`: ceil(seconds / 0.1) calls, at least one. So
//   (owner, callback, 1, 0, 1, 0, "") calls back 10 times, with 0.1, 0.2, ... 1.
// - alphaTween(entity, seconds, from, to, ease): sets the entity's alpha once a frame, ending on `to`.
// - chainedTween(owner, onComplete): its tweens run in the order added, each starting when the one before ends
//   (on the tween clock, not the frame), then onComplete gets (owner). A member started on its own or killed
//   before its turn is passed over; killing the running member moves the chain on; killing the chain stops its
//   running member too.
// - Eases: "", "easeNone" and "Linear" run linearly; "QuadEaseIn", "QuadEaseOut", "QuadEaseInOut"; any other name
//   runs linearly after a log line. Negative or NaN seconds and delays count as 0 (with a log line).
// - A frame that covers several steps delivers all of them, in order (at most 1000 per tween and frame; the
//   rest of such a backlog is dropped). A tween started while the frame's tweens run first moves in the next frame.
// - Callbacks run in the script state that was current when the tween was made; when that state ends its tweens
//   go without a call.
class Tweener : public HostModule {
public:
    static constexpr std::string_view kName = "Tweener";
    explicit Tweener(Journal& journal) : HostModule(kName, journal) {}
    std::shared_ptr<Tween> scriptTween(const runtime::Value& owner, const runtime::FunctionRef& callback,
                                       double seconds, double from, double to, double delay, const std::string& ease) {
        return journalled("scriptTween", &Tweener::doScriptTween, owner, callback, seconds, from, to, delay, ease);
    }
    std::shared_ptr<Tween> alphaTween(const runtime::Value& entity, double seconds, double from, double to,
                                      const std::string& ease) {
        return journalled("alphaTween", &Tweener::doAlphaTween, entity, seconds, from, to, ease);
    }
    std::shared_ptr<TweenChain> chainedTween(const runtime::Value& owner, const runtime::FunctionRef& onComplete) {
        return journalled("chainedTween", &Tweener::doChainedTween, owner, onComplete);
    }
    void addTween(const std::shared_ptr<Tween>& tween) { journalled("addTween", &Tweener::doAddTween, tween); }
    void killTween(const std::shared_ptr<Tween>& tween) { journalled("killTween", &Tweener::doKillTween, tween); }

protected:
    virtual std::shared_ptr<Tween> doScriptTween(const runtime::Value& owner, const runtime::FunctionRef& callback,
                                                 double seconds, double from, double to, double delay,
                                                 const std::string& ease) = 0;
    virtual std::shared_ptr<Tween> doAlphaTween(const runtime::Value& entity, double seconds, double from, double to,
                                                const std::string& ease) = 0;
    virtual std::shared_ptr<TweenChain> doChainedTween(const runtime::Value& owner,
                                                       const runtime::FunctionRef& onComplete) = 0;
    virtual void doAddTween(const std::shared_ptr<Tween>& tween) = 0;
    virtual void doKillTween(const std::shared_ptr<Tween>& tween) = 0;
    // A chain's addTweenToChain, journalled under the module: an implementation's chains come here while it lives.
    void addToChain(const std::shared_ptr<TweenChain>& chain, const std::shared_ptr<Tween>& tween) {
        journalled("addTweenToChain", &Tweener::doAddToChain, chain, tween);
    }
    virtual void doAddToChain(const std::shared_ptr<TweenChain>& chain, const std::shared_ptr<Tween>& tween) = 0;
    // Each step of an alpha tween, journalled as "alpha" (entity, value).
    void applyAlpha(const runtime::Value& entity, double alpha) {
        journalled("alpha", &Tweener::doApplyAlpha, entity, alpha);
    }
    virtual void doApplyAlpha(const runtime::Value& entity, double alpha) = 0;
};

}  // namespace host
