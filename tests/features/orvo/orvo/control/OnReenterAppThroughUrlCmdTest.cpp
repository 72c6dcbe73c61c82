/*
 * Checks that coming back to the app through a URL resets it when the link's parameters have the
 * key "ref" or "coupon", even if the value is empty or false.
 */
#include "features/orvo/orvo/control/OnReenterAppThroughUrlCmd.h"

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct ReenterTest : lobbytest::LobbyFixture {
    ReenterTest() { build(); }
};

}  // namespace

TEST_F(ReenterTest, ACouponOrReferralLinkResetsTheAppOnceWhateverItsValue) {
    dispatch("REENTER_APP_THROUGH_URL", Table::record({{"ref", ""}, {"coupon", false}, {"x", 1}}));
    frames();
    EXPECT_EQ(utils->resets(), 1);

    // Here the words appear only as values or as bare text, not as keys, so no second reset
    // follows.
    dispatch("REENTER_APP_THROUGH_URL", Table::record({{"promo", "coupon"}, {"referrer", "ref"}}));
    context->eventManager->postEvent(orvo::Event::make("onReenterAppThroughUrl", {}, Value("coupon")));
    frames();
    EXPECT_EQ(utils->resets(), 1);
}
