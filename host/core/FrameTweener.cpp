/*
 * Moves values and entity alphas along ease curves as the host's clock advances, and plays chains
 * of such tweens one after another. A tween is made idle, started by doAddTween or by the chain
 * that holds it, then moved by tick() through advance() until it reaches its end or is stopped.
 * Its Run carries the status, which only goes forward, so a tween runs at most once. Code called
 * during a pass may kill, add or chain tweens, so the advance functions hold strong references and
 * look at the status again before they go on.
 */
#include "host/core/FrameTweener.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "host/core/Ease.h"
#include "host/modules/Entity.h"
#include "runtime/NumberText.h"

namespace host {

using runtime::Value;

namespace {
// Frame times are sums of float frame lengths: the tolerance keeps ten frames of 0.1 s at one second.
constexpr double kTolerance = 1e-9;
// The widest spacing of a script tween's callbacks: 0.25 s becomes three equal steps, not two of
// 0.1 s and a remainder.
constexpr double kScriptStepSeconds = 0.1;
constexpr double kMaxStepsPerPass = 1000;

}  // namespace

// What a motion and a chain have in common, so that starting, stopping and counting need not tell
// them apart.
struct FrameTweener::Run {
    enum class Status { Made, Running, Ended };
    Status status = Status::Made;
    // The owner and callback (none for an alpha tween), in the state the tween was made in; no longer pending
    // once that state ended, which stops the tween without a call.
    KeptCallback callback;
    // The status alone is not enough: a tween whose state ended still says Running until advance()
    // stops it.
    bool running() const { return status == Status::Running && callback.pending(); }
    // Both times may lie between two frames: a chain starts a member at the moment the one before
    // it ended.
    double startedAt = 0;
    double endedAt = 0;
};

// A script or alpha tween: from `from` to `to` over `seconds`, after `delay`.
class FrameTweener::Motion : public Tween {
public:
    // The end gives `to` itself, so neither rounding nor the ease can leave the last value
    // slightly off. With a linear ease, 10 to 20 at 0.3 gives 13.
    double valueAt(double progress) const { return progress >= 1 ? to : from + (to - from) * ease(progress); }
    void release() {
        entity = {};
        run.callback.drop();
    }

    Run run;
    bool stepped = false;  // a script tween calls back in steps, an alpha tween sets the alpha every frame
    Value entity;
    double seconds = 0;
    double from = 0;
    double to = 0;
    double delay = 0;
    Ease ease = linearEase;
    double steps = 1;
    double stepsDone = 0;
};

class FrameTweener::Chain : public TweenChain {
public:
    // A script may still hold the chain when the link no longer yields a module; the call then
    // does nothing.
    void addTweenToChain(const std::shared_ptr<Tween>& tween) override {
        if (auto* module = module_.module())
            module->addToChain(std::static_pointer_cast<TweenChain>(shared_from_this()), tween);
    }
    void release() {
        run.callback.drop();
        members.clear();
        current = nullptr;
    }

    Run run;
    Handles<FrameTweener>::Link module_;
    std::vector<std::shared_ptr<Tween>> members;
    // Only grows, and is compared with the current size of `members`, so a tween added while the
    // chain runs still gets its turn.
    size_t next = 0;
    std::shared_ptr<Tween> current;
    double cursor = 0;  // when the member before the current one ended, on the tween clock
};

FrameTweener::FrameTweener(Host& host, Journal& journal) : Tweener(journal), host_(host) {
    // The frame length is ignored: tick() reads host_.time(), the same clock the start times come
    // from.
    registrations_.push_back(host_.addFrameTask(Host::FramePhase::Tweens, [this](double) { tick(); }));
}

FrameTweener::~FrameTweener() {
    // Callbacks and owners may hold their tweens: letting go of them breaks those cycles.
    for (auto& weak : made_) {
        // An expired entry locks to null, and both casts of null give null, so it is passed over.
        auto tween = weak.lock();
        if (auto* motion = dynamic_cast<Motion*>(tween.get())) motion->release();
        if (auto* chain = dynamic_cast<Chain*>(tween.get())) chain->release();
    }
}

FrameTweener::Ease FrameTweener::easeNamed(const std::string& name) const {
    if (auto ease = host::easeNamed(name)) return *ease;
    host_.write("Tweener: unknown ease \"" + name + "\", using linear");
    return linearEase;
}

double FrameTweener::checkedTime(const char* call, const char* what, double seconds) const {
    // NaN fails the first comparison, so it ends up as 0 along with negative and infinite times.
    if (seconds >= 0 && std::isfinite(seconds)) return seconds;
    host_.write(std::string("Tweener.") + call + ": invalid " + what + " " + runtime::numberText(seconds) +
                ", using 0");
    return 0;
}

void FrameTweener::remember(const std::shared_ptr<Tween>& tween, Run& run, const Value& owner,
                            const runtime::FunctionRef& callback) {
    run.callback = host_.keepCurrent(owner, callback);
    // The limit follows the number still alive, which keeps the sweeps rare: if 50 of 64 entries
    // survive, the next sweep comes at 100.
    if (made_.size() >= pruneAt_) {
        std::erase_if(made_, [](const std::weak_ptr<Tween>& w) { return w.expired(); });
        pruneAt_ = std::max<size_t>(64, 2 * made_.size());
    }
    made_.push_back(tween);
}

// Null for a tween of another implementation and for a null pointer; the public calls report both
// as not of this host.
FrameTweener::Run* FrameTweener::runOf(const std::shared_ptr<Tween>& tween) {
    if (auto* motion = dynamic_cast<Motion*>(tween.get())) return &motion->run;
    if (auto* chain = dynamic_cast<Chain*>(tween.get())) return &chain->run;
    return nullptr;
}

std::shared_ptr<Tween> FrameTweener::doScriptTween(const Value& owner, const runtime::FunctionRef& callback,
                                                   double seconds, double from, double to, double delay,
                                                   const std::string& ease) {
    auto motion = std::make_shared<Motion>();
    motion->stepped = true;
    motion->seconds = checkedTime("scriptTween", "duration", seconds);
    motion->delay = checkedTime("scriptTween", "delay", delay);
    motion->from = from;
    motion->to = to;
    motion->ease = easeNamed(ease);
    // The small slack keeps a duration such as 0.30000000000000004 at three steps.
    motion->steps = std::max(1.0, std::ceil(motion->seconds / kScriptStepSeconds - 1e-6));
    remember(motion, motion->run, owner, callback);
    return motion;
}

std::shared_ptr<Tween> FrameTweener::doAlphaTween(const Value& entity, double seconds, double from, double to,
                                                  const std::string& ease) {
    auto motion = std::make_shared<Motion>();
    motion->entity = entity;
    motion->seconds = checkedTime("alphaTween", "duration", seconds);
    motion->from = from;
    motion->to = to;
    motion->ease = easeNamed(ease);
    // Even without owner or callback the Run needs its state: applyAlpha is called in it, and its
    // end stops the tween.
    remember(motion, motion->run, Value(), nullptr);
    return motion;
}

std::shared_ptr<TweenChain> FrameTweener::doChainedTween(const Value& owner, const runtime::FunctionRef& onComplete) {
    auto chain = std::make_shared<Chain>();
    handles_.link(chain->module_);
    remember(chain, chain->run, owner, onComplete);
    return chain;
}

// Relies on `given` being a Chain. Only a chain directly inside itself is refused; in a longer
// loop the outer chain is no longer Made when its turn comes, so advanceChain skips it.
void FrameTweener::doAddToChain(const std::shared_ptr<TweenChain>& given, const std::shared_ptr<Tween>& tween) {
    auto& chain = static_cast<Chain&>(*given);
    if (!runOf(tween)) {
        host_.write("Tweener.addTweenToChain: not a tween of this host");
    } else if (tween.get() == &chain) {
        host_.write("Tweener.addTweenToChain: a chain cannot hold itself");
    } else {
        chain.members.push_back(tween);
    }
}

void FrameTweener::doAddTween(const std::shared_ptr<Tween>& tween) {
    Run* run = runOf(tween);
    if (!run) {
        host_.write("Tweener.addTween: not a tween of this host");
        return;
    }
    // A tween killed before its start is Ended too, and is refused here as well.
    if (run->status != Run::Status::Made) {
        host_.write("Tweener.addTween: the tween has run already");
        return;
    }
    start(tween, host_.time());
    running_.push_back(tween);
}

void FrameTweener::doKillTween(const std::shared_ptr<Tween>& tween) {
    Run* run = runOf(tween);
    if (!run) {
        host_.write("Tweener.killTween: not a tween of this host");
        return;
    }
    // The entry stays in running_ until tick() sweeps it: erasing it here would shift the indexes
    // of a pass under way.
    stop(tween, host_.time());
}

void FrameTweener::start(const std::shared_ptr<Tween>& tween, double at) {
    Run* run = runOf(tween);
    run->status = Run::Status::Running;
    run->startedAt = at;
    if (auto* chain = dynamic_cast<Chain*>(tween.get())) chain->cursor = at;
}

void FrameTweener::stop(const std::shared_ptr<Tween>& tween, double at) {
    Run* run = runOf(tween);
    if (run->status == Run::Status::Ended) return;
    // Set before anything is released, so a second stop, or one that comes back through nested
    // chains, returns at once.
    run->status = Run::Status::Ended;
    run->endedAt = at;
    if (auto* motion = dynamic_cast<Motion*>(tween.get())) motion->release();
    if (auto* chain = dynamic_cast<Chain*>(tween.get())) {
        // Taken out first because release() forgets it, and the member under way must stop with
        // its chain. Members not yet started stay Made.
        auto current = std::move(chain->current);
        chain->release();
        if (current) stop(current, at);
    }
}

void FrameTweener::advance(const std::shared_ptr<Tween>& tween, double now) {
    Run* run = runOf(tween);
    if (run->status == Run::Status::Running && !run->callback.pending()) {
        stop(tween, now);  // its state ended
        return;
    }
    if (auto* motion = dynamic_cast<Motion*>(tween.get())) {
        if (motion->run.status == Run::Status::Running) advanceMotion(*motion, now);
    } else if (auto* chain = dynamic_cast<Chain*>(tween.get())) {
        if (chain->run.status == Run::Status::Running) advanceChain(*chain, now);
    }
}

void FrameTweener::advanceMotion(Motion& motion, double now) {
    // Strong references while calling out: the callback may kill the tween, which lets go of them.
    auto keep = std::static_pointer_cast<Tween>(motion.shared_from_this());
    double local = now - motion.run.startedAt - motion.delay;
    if (local + kTolerance < 0) return;
    bool done = local + kTolerance >= motion.seconds;
    if (motion.stepped) {
        // With 0.25 s in three steps, 0.1 s in gives floor(1.2) = 1 step due. A zero duration is
        // already done here, so the division never sees it.
        double due = done ? motion.steps
                          : std::min(motion.steps, std::floor((local + kTolerance) / motion.seconds * motion.steps));
        // After a long gap the oldest steps are dropped: with 5000 due and none done, only 4001 to
        // 5000 are called.
        motion.stepsDone = std::max(motion.stepsDone, due - kMaxStepsPerPass);
        while (motion.stepsDone < due) {
            motion.stepsDone += 1;
            host_.callBack(motion.run.callback, {motion.valueAt(motion.stepsDone / motion.steps)});
            if (!motion.run.running()) return;
        }
    } else {
        // Within the tolerance `local` can be just below zero, which would put the alpha before
        // `from`.
        double alpha = motion.valueAt(done ? 1 : std::max(0.0, local / motion.seconds));
        // A copy, since a kill during the call clears motion.entity.
        Value entity = motion.entity;
        host_.call(host_.stateOf(motion.run.callback.state()), [&] { applyAlpha(entity, alpha); });
        if (!motion.run.running()) return;
    }
    // Ends at the planned time, not at `now`, so a chain does not lose the rest of the frame.
    if (done) stop(keep, motion.run.startedAt + motion.delay + motion.seconds);
}

// Every change is journalled and applied to a scene entity, or handed to the setter a test plugs in.
void FrameTweener::doApplyAlpha(const Value& entity, double alpha) {
    if (alphaSetter_) {
        alphaSetter_(entity, alpha);
    } else if (auto target = entity.as<Entity>()) {
        target->setAlphaFromTween(alpha);
    }
}

void FrameTweener::advanceChain(Chain& chain, double now) {
    auto keep = std::static_pointer_cast<Tween>(chain.shared_from_this());
    while (chain.run.running()) {
        if (!chain.current) {
            // Passes over members that were started elsewhere, killed beforehand or added twice.
            while (chain.next < chain.members.size() && runOf(chain.members[chain.next])->status != Run::Status::Made)
                ++chain.next;
            if (chain.next == chain.members.size()) {
                // Copied before stop() drops it. The chain has already ended when the callback
                // runs, so a kill from there changes nothing.
                Callback onComplete = chain.run.callback.copy();
                stop(keep, chain.cursor);
                host_.callBack(onComplete, {});
                return;
            }
            chain.current = chain.members[chain.next++];
            // The time left over carries on: if a member ends at 0.25 and the frame is at 0.3, the
            // next one starts at 0.25 and is 0.05 s in within this same pass.
            start(chain.current, chain.cursor);
        }
        auto member = chain.current;
        advance(member, now);
        // The member's callback may have killed the chain, which has then let go of its members.
        if (!chain.run.running()) return;
        const Run* run = runOf(member);
        if (run->status == Run::Status::Running) return;
        chain.cursor = std::max(chain.cursor, run->endedAt);
        chain.current = nullptr;
    }
}

void FrameTweener::tick() {
    if (ticking_) return;  // a frame run from inside a callback leaves the tweens to the outer one
    ticking_ = true;
    const double now = host_.time();
    // By index: tweens started during the pass are appended and wait for the next one.
    const size_t count = running_.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy of the pointer: a callback that adds a tween can make the vector reallocate.
        auto tween = running_[i];
        advance(tween, now);
    }
    std::erase_if(running_, [](const std::shared_ptr<Tween>& t) { return !runOf(t)->running(); });
    ticking_ = false;
}

// A chain counts once, since its members are not entered in running_. Tweens killed since the last
// sweep are still listed, hence the filter.
size_t FrameTweener::runningCount() const {
    return std::count_if(running_.begin(), running_.end(),
                         [](const std::shared_ptr<Tween>& t) { return runOf(t)->running(); });
}

}  // namespace host
