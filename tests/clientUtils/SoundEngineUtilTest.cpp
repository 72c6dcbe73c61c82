/*
 * Checks which sound groups the mute presets switch and what happens when the host lacks the
 * calls. The presets leave their trace in the host's journal, which set() turns into short text
 * such as 2:true, so group, flag and order are compared together. Debug lines are read from the
 * host's printed output instead.
 */
#include "clientUtils/SoundEngineUtil.h"

#include <gtest/gtest.h>

#include "host/modules/SoundEngine.h"
#include "util/UtilFixture.h"

using runtime::Value;
namespace seu = orvo::SoundEngineUtil;

namespace {

struct SoundPresets : ::testing::Test, testutil::UtilState {
    SoundPresets() : testutil::UtilState(testutil::developBuild()) {}
    // The groups set, as "group:flag".
    std::vector<std::string> set() const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("SoundEngine", "setMuteBySoundGroup"))
            out.push_back(runtime::toText(c.args[0]) + ":" + runtime::toText(c.args[1]));
        return out;
    }
};

}  // namespace

TEST_F(SoundPresets, EachPresetSetsItsGroupsInAscendingOrder) {
    using Lines = std::vector<std::string>;
    seu::muteSoundsForRewards(true);
    EXPECT_EQ(set(), (Lines{"2:true", "3:true", "4:true"}));
    // set() reads the whole journal, so the calls of the previous preset must go first.
    host.journal().clear();
    seu::muteSoundsForGRELT(false);
    EXPECT_EQ(set(), (Lines{"1:false", "2:false", "3:false", "4:false", "5:false"}));
    host.journal().clear();
    seu::muteSoundsForEvents(true);
    EXPECT_EQ(set(), (Lines{"1:true", "2:true", "3:true", "4:true"}));
    host.journal().clear();
    // This group is 5, the one the events preset above leaves out and the GRELT preset includes.
    seu::setContextSoundGroup(seu::EVENTS_SOUND_GROUP);
    auto context = host.journal().callsOf("SoundEngine", "setContextSoundGroup");
    ASSERT_EQ(context.size(), 1u);
    EXPECT_EQ(context[0].args, runtime::Values{5});
}

TEST_F(SoundPresets, AHostWithoutTheGroupCallsOnlyGetsADebugLine) {
    host.withholdMember("SoundEngine.setMuteBySoundGroup");
    host.withholdMember("SoundEngine.setContextSoundGroup");
    seu::muteSoundsForRewards(true);
    seu::setContextSoundGroup(2);
    EXPECT_TRUE(set().empty());
    EXPECT_TRUE(host.journal().callsOf("SoundEngine", "setContextSoundGroup").empty());
    EXPECT_EQ(host.printed().back(),
              "[DEBUG] SoundEngineUtil.setContextSoundGroup - SoundEngine.setContextSoundGroup is not supported");
    // With the module gone altogether the preset logs the same kind of line as with the member
    // withheld, here under its own name.
    host.removeModule<host::SoundEngine>();
    seu::muteSoundsForEvents(false);
    EXPECT_EQ(host.printed().back(),
              "[DEBUG] SoundEngineUtil.muteSoundsForEvents - SoundEngine.setMuteBySoundGroup is not supported");
}
