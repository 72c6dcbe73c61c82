/*
 * Covers the desktop modules for outfits, sound groups and venue flags. The outfit tests store one
 * record through the settings, ask the cache manager for parts of it from inside a script state,
 * and collect what the callbacks receive in answers. Requests are answered on a later frame, so
 * these tests run host.frame before the final count. The last test needs no frames: it sets mutes
 * and flags and reads them back at once, along with the journal.
 */
#include "host/desktop/DesktopVenueModules.h"

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;

namespace {

struct Outfits : ::testing::Test {
    Outfits() {
        std::vector<std::string> warnings;
        // The part of the key after "costume." becomes the outfit's id, under which the record is
        // found in settings().costumes.
        host.settings().apply("costume.hat_01",
                              R"({"pics": ["hat.png", "hat_back.png"], "externalData": {"slot": "head"}})", "test",
                              warnings);
        EXPECT_TRUE(warnings.empty());
        cache = host.module<host::CostumesCacheManager>();
    }
    runtime::FunctionRef recorder() {
        return runtime::Function::closure(
            [this](runtime::Args a) -> Value {
                // The arguments are copied into a vector of their own, so a test can look at them
                // long after the call has returned.
                answers.emplace_back(a.begin(), a.end());
                return {};
            },
            "recorder");
    }
    host::TestHost host;
    std::shared_ptr<host::CostumesCacheManager> cache;
    std::vector<runtime::Values> answers;
};

}  // namespace

TEST_F(Outfits, EachRequestIsAnsweredOnceOnALaterFrameWithACopy) {
    auto& state = host.createState("pkg");
    {
        // A request belongs to the state that is current when it is made. The scope ends before
        // the frame, so the answer does not depend on that state still being current.
        runtime::CurrentState in(state);
        cache->getPath("hat_01", "pics", "owner", recorder());
        cache->getPath("none", "pics", {}, recorder());
        cache->getMetaData("hat_01", "externalData", "owner", recorder());
    }
    EXPECT_TRUE(answers.empty());
    host.frame(0.1);
    // Answers come in the order of the requests, so answers[1] is the one for the unknown outfit.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0][0], Value("owner"));
    // With an owner given, the owner is the first argument and the record the second. Under
    // "paths" the files are filed by the kind that was asked for.
    const auto& pics = runtime::field(answers[0][1], "paths").asTable()->get("pics").asTable();
    EXPECT_EQ(pics->get(2), Value("hat_back.png"));
    EXPECT_EQ(runtime::field(answers[0][1], "id"), Value("hat_01"));
    // Without an owner the record comes first; an outfit the host does not know has no files.
    EXPECT_EQ(runtime::field(answers[1][0], "id"), Value("none"));
    EXPECT_TRUE(runtime::field(answers[1][0], "paths").asTable()->get("pics").asTable()->empty());
    EXPECT_EQ(runtime::field(runtime::field(answers[2][1], "metaData"), "slot"), Value("head"));

    // Changes the answered table and then reads the settings: "hat.png" is still there, so the
    // answer shares no list with the stored record.
    pics->set(1, "changed.png");
    auto kept = runtime::field(host.settings().costumes.at("hat_01"), "pics").asTable();
    EXPECT_EQ(kept->get(1), Value("hat.png"));
    // Another frame brings no further call, since a request is dropped once it has been answered.
    host.frame(0.1);
    EXPECT_EQ(answers.size(), 3u);
}

TEST_F(Outfits, NoAnswerReachesAStateThatEnded) {
    auto& state = host.createState("pkg");
    {
        runtime::CurrentState in(state);
        cache->getPath("hat_01", "pics", "owner", recorder());
    }
    // The state ends after the request but before the frame that would have answered it, so the
    // pending callback must be dropped.
    host.destroyState(state);
    host.frame(0.1);
    EXPECT_TRUE(answers.empty());
}

TEST_F(Outfits, AnOutfitSettingMustBeAJsonObject) {
    std::vector<std::string> warnings;
    // Valid JSON of the wrong kind, then text that is no JSON at all: each is refused with one
    // warning, and nothing is stored under "cap".
    EXPECT_FALSE(host.settings().apply("costume.cap", "[1, 2]", "test", warnings));
    EXPECT_FALSE(host.settings().apply("costume.cap", "{", "test", warnings));
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_FALSE(host.settings().costumes.count("cap"));
}

TEST(DesktopVenueModules, SoundGroupsAndVenueFlagsAreKept) {
    host::TestHost host;
    auto sound = host.module<host::DesktopSoundEngine>();
    auto venue = host.module<host::DesktopVindelEngine>();
    sound->setMuteBySoundGroup(2, true);
    sound->setMuteBySoundGroup(3, true);
    sound->setMuteBySoundGroup(2, false);
    EXPECT_FALSE(sound->muted(2));
    EXPECT_TRUE(sound->muted(3));
    venue->setVenueFlags(std::vector<std::string>{"A", "B"});
    EXPECT_EQ(venue->venueFlags(), (std::vector<std::string>{"A", "B"}));
    // Without an argument the flags are cleared, and the journal must show a call with no
    // arguments, unlike the first call with its one list.
    venue->setVenueFlags();
    EXPECT_TRUE(venue->venueFlags().empty());
    auto calls = host.journal().callsOf("VindelEngine", "setVenueFlags");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args.size(), 1u);
    EXPECT_TRUE(calls[1].args.empty());  // nothing, not an empty list
    EXPECT_EQ(host.printed().back(), "VindelEngine: venue flags cleared");
}
