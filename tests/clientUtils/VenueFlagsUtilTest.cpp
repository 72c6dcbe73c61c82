/*
 * Checks which arguments the venue flag helpers hand to VindelEngine.setVenueFlags, read back from
 * the host's call journal.
 */
#include "clientUtils/VenueFlagsUtil.h"

#include <gtest/gtest.h>

#include "util/UtilFixture.h"

namespace vfu = orvo::VenueFlagsUtil;

TEST(VenueFlagsUtil, ResetPassesNothingAndTheTournamentFlagsKeepTheirOrder) {
    testutil::UtilState s;
    vfu::resetVenueFlags();
    vfu::setCasinoTrnVenueFlags();
    auto calls = s.host.journal().callsOf("VindelEngine", "setVenueFlags");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].args.empty());  // nothing, not an empty list
    ASSERT_EQ(calls[1].args.size(), 1u);
    const auto& flags = calls[1].args[0].asTable();
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->length(), 3u);
    EXPECT_EQ(flags->get(1), runtime::Value("VENUE_FLAG_AVATAR_HAS_SHADOW"));
    EXPECT_EQ(flags->get(2), runtime::Value("VENUE_FLAG_AVATAR_HAS_LOWER_BODY"));
    EXPECT_EQ(flags->get(3), runtime::Value("VENUE_FLAG_DISPATCH_ITEM_STATE_CHANGED"));

    s.host.journal().clear();
    // With the engine function withheld, the reset has to return quietly. The journal was cleared
    // first, so an empty result means that no call was made after that point.
    s.host.withholdMember("VindelEngine.setVenueFlags");
    vfu::resetVenueFlags();
    EXPECT_TRUE(s.host.journal().callsOf("VindelEngine", "setVenueFlags").empty());
}
