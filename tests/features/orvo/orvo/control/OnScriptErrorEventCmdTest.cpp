/*
 * Checks which context a SCRIPT_ERROR_EVENT marks as dead, judged by the contextId in its payload.
 */
#include "features/orvo/orvo/control/OnScriptErrorEventCmd.h"

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct ScriptErrorTest : lobbytest::LobbyFixture {
    ScriptErrorTest() { build(); }
};

}  // namespace

TEST_F(ScriptErrorTest, MarksTheProductEventsOrTheMatchAssetContextDead) {
    struct Row {
        Value contextId;
        std::vector<std::string> writes;
    };
    // The first name has to match as a whole, so "ProductEventsExtra" writes nothing, while
    // "MatchAsset" may stand anywhere in the id, as in "xMatchAsset". A number or a missing id
    // writes nothing either.
    for (const Row& row :
         {Row{"ProductEvents", {"_setPropertyOnSpecificContext ProductEvents status dead"}},
          Row{"MatchAssetTeams", {"_setPropertyOnSpecificContext MatchAsset state MATCH_DEAD"}},
          Row{"xMatchAsset", {"_setPropertyOnSpecificContext MatchAsset state MATCH_DEAD"}},
          Row{"ProductEventsExtra", {}}, Row{"Match.Asset", {}}, Row{Value(5), {}}, Row{Value(), {}}}) {
        SCOPED_TRACE(runtime::toText(row.contextId));
        host.journal().clear();
        auto payload = Table::make();
        payload->set("contextId", row.contextId);
        dispatch("SCRIPT_ERROR_EVENT", payload);
        frames();
        EXPECT_EQ(calls("_ContextConfig"), row.writes);
    }
    // The write goes to the fixed name "MatchAsset" and not to the longer id that came with the
    // event.
    EXPECT_EQ(contextConfig->property("MatchAsset", "state"), Value("MATCH_DEAD"));
    EXPECT_TRUE(contextConfig->property("MatchAssetTeams", "state").isNil());
}
