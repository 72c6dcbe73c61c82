/*
 * Tests the set of running commands while it is being changed from inside its own kill pass.
 * Probes stand in for commands and run a test's callback when killed, so that adding and removing
 * happen in the middle of the walk. Such changes are held back until the pass is over, whereas
 * reset and destroy throw them away and leave the set empty.
 */
#include "features/orvo/orvo/service/LiveCmdsManager.h"

#include <functional>

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

// A command whose kill runs what the test gives it.
struct Probe : orvo::Command {
    std::function<void()> onKill;
    int kills = 0;
    void kill() override {
        ++kills;
        if (onKill) onKill();
    }
};

struct LiveCmdsManagerTest : lobbytest::LobbyFixture {
    LiveCmdsManagerTest() { build(); }
    // A set of the test's own, apart from the one in the context, so the lobby's commands don't
    // affect the sizes.
    std::shared_ptr<orvo::LiveCmdsManager> set = runtime::make<orvo::LiveCmdsManager>();
    std::shared_ptr<Probe> probe() { return runtime::make<Probe>(Table::record({{"context", Value(context)}})); }
};

}  // namespace

TEST_F(LiveCmdsManagerTest, ChangesDuringAKillPassWaitForItsEndAdditionsFirst) {
    auto a = probe(), b = probe(), c = probe(), added = probe(), addedAndRemoved = probe();
    set->add(a);
    set->add(b);
    set->add(c);
    // Adding a command that is already held changes nothing, so the size stays 3.
    set->add(a);
    EXPECT_EQ(set->size(), 3u);
    // a leaves the set itself as it is killed, b removes c, and c (still walked) adds two, removing one again.
    a->onKill = [&] { set->remove(a); };
    b->onKill = [&] { set->remove(c); };
    c->onKill = [&] {
        set->add(added);
        set->add(addedAndRemoved);
        set->remove(addedAndRemoved);
    };
    set->killAllCmds();
    // One kill each: c is still killed although b asked for its removal earlier in the same pass.
    EXPECT_EQ(a->kills + b->kills + c->kills, 3);
    EXPECT_EQ(added->kills, 0);
    EXPECT_FALSE(set->contains(a));
    // Being killed does not take a command out of the set; b stays because nobody removed it.
    EXPECT_TRUE(set->contains(b));
    EXPECT_FALSE(set->contains(c));
    EXPECT_TRUE(set->contains(added));
    EXPECT_FALSE(set->contains(addedAndRemoved));
    // Of a, b and c only b is left, and added joins it, which makes 2. The removal of
    // addedAndRemoved must be applied after its addition, or it would have stayed.
    EXPECT_EQ(set->size(), 2u);

    // Outside a pass changes are at once.
    set->remove(b);
    EXPECT_FALSE(set->contains(b));
}

TEST_F(LiveCmdsManagerTest, ResetAndDestroyDiscardWhatTheirPassAdded) {
    auto a = probe(), late = probe();
    a->onKill = [&] { set->add(late); };
    set->add(a);
    set->reset();
    EXPECT_EQ(a->kills, 1);
    EXPECT_EQ(set->size(), 0u);
    EXPECT_TRUE(printed("[DEBUG] LiveCmdsManager:reset"));

    // The set can be used again after reset, so a is killed a second time by destroy.
    set->add(a);
    set->destroy();
    EXPECT_EQ(a->kills, 2);
    EXPECT_EQ(set->size(), 0u);
    EXPECT_TRUE(printed("[DEBUG] LiveCmdsManager:destroy"));
    // After destroy the set takes nothing more: add leaves it empty, and remove does no harm.
    set->add(a);
    set->remove(a);
    EXPECT_EQ(set->size(), 0u);
    EXPECT_EQ(a->kills, 2);
}
