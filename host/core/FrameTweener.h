#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/modules/Tweener.h"

namespace host {

// The Tweener module on the host's frame clock: moves the started tweens in the frame's timer phase.
class FrameTweener : public Tweener {
public:
    // Every alpha is journalled as "alpha" (entity, value) and goes to the scene entity, unless a setter is
    // plugged in instead.
    using AlphaSetter = std::function<void(const runtime::Value& entity, double alpha)>;

    FrameTweener(Host& host, Journal& journal);
    ~FrameTweener() override;

    void setAlphaSetter(AlphaSetter setter) { alphaSetter_ = std::move(setter); }
    // Started tweens that have not ended: for idle checks and tests.
    size_t runningCount() const;

private:
    struct Run;
    class Motion;
    class Chain;
    using Ease = double (*)(double);

    std::shared_ptr<Tween> doScriptTween(const runtime::Value& owner, const runtime::FunctionRef& callback,
                                         double seconds, double from, double to, double delay,
                                         const std::string& ease) override;
    std::shared_ptr<Tween> doAlphaTween(const runtime::Value& entity, double seconds, double from, double to,
                                        const std::string& ease) override;
    std::shared_ptr<TweenChain> doChainedTween(const runtime::Value& owner,
                                               const runtime::FunctionRef& onComplete) override;
    void doAddTween(const std::shared_ptr<Tween>& tween) override;
    void doKillTween(const std::shared_ptr<Tween>& tween) override;
    void doAddToChain(const std::shared_ptr<TweenChain>& chain, const std::shared_ptr<Tween>& tween) override;
    void doApplyAlpha(const runtime::Value& entity, double alpha) override;

    Ease easeNamed(const std::string& name) const;
    double checkedTime(const char* call, const char* what, double seconds) const;
    void remember(const std::shared_ptr<Tween>& tween, Run& run, const runtime::Value& owner,
                  const runtime::FunctionRef& callback);
    static Run* runOf(const std::shared_ptr<Tween>& tween);
    void start(const std::shared_ptr<Tween>& tween, double at);
    void advance(const std::shared_ptr<Tween>& tween, double now);
    void advanceMotion(Motion& motion, double now);
    void advanceChain(Chain& chain, double now);
    void stop(const std::shared_ptr<Tween>& tween, double at);
    void tick();

    Host& host_;
    AlphaSetter alphaSetter_;
    std::vector<std::shared_ptr<Tween>> running_;
    // Every tween made and still held somewhere, so that the module's end lets go of them all.
    std::vector<std::weak_ptr<Tween>> made_;
    size_t pruneAt_ = 64;
    bool ticking_ = false;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
    Handles<FrameTweener> handles_{*this};
};

}  // namespace host
