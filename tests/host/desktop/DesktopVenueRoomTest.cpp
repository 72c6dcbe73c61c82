/*
 * Tests the user and hit-test modules, which both answer from one JSON room file named in the
 * settings. The fixture writes a room of four entries, one of them without an id, and every
 * lookup, group question and hit test on it goes through those entries. Ids match as text, whether
 * the file or the caller gives a number. Pointing the setting at another file is enough to have
 * that file read at the next question.
 */
#include "host/desktop/DesktopVenueRoom.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "host/modules/Users.h"
#include "host/modules/VindelEngine.h"
#include "host/test/TestHost.h"

using runtime::Table;
using runtime::Value;

namespace {

struct Room : ::testing::Test {
    // The module members are initialised before this body runs, so the modules exist before the
    // room is set and have to read it when asked, not when created.
    Room() {
        host.settings().baseUrls["pics"] = "http://pics.test/";
        host.settings().venueRoom = dir.write("room.json", R"({"users": [
            {"id": 7, "bigPicUrl": "{{BASE_URL}}a/{{BASE_URL}}", "inGroup": true, "dulmId": "d7",
             "avatar": {"x": 100, "y": 200, "w": 40, "h": 100}},
            {"name": "no id"},
            {"id": "8", "avatar": {"x": 120, "y": 200, "w": 40, "h": 100}},
            {"id": "9", "avatar": {"x": 1, "y": 2, "w": -1, "h": 3}}]})")
                                        .string();
        // Drops whatever the setup printed, so that a test can compare the complete list of
        // printed lines.
        host.clearPrinted();
    }
    testutil::TempDir dir;
    host::TestHost host;
    std::shared_ptr<host::Users> users = host.module<host::Users>();
    std::shared_ptr<host::VindelEngine> vindel = host.module<host::VindelEngine>();
};

}  // namespace

TEST_F(Room, UsersAnswerFromTheRoomWithTheirPictureAddressesFilledIn) {
    auto data = users->getData(Value(7));
    ASSERT_TRUE(data);
    // Both places of {{BASE_URL}} are filled in, not just the one at the start.
    EXPECT_EQ(data->get("bigPicUrl"), Value("http://pics.test/a/http://pics.test/"));
    data->set("inGroup", false);  // a copy: the room keeps its own
    EXPECT_TRUE(users->isUserInMyGroup(Value("7")));
    EXPECT_FALSE(users->isUserInMyGroup(Value("8")));
    // No entry of the room has this id. It counts as in the group because it is the player's own,
    // as the next line shows.
    EXPECT_TRUE(users->isUserInMyGroup(Value("100001")));
    EXPECT_TRUE(users->isMeByVindelId(Value("100001")));
    EXPECT_FALSE(users->isMeByVindelId(Value()));
    EXPECT_FALSE(users->getData(Value("nobody")));
    EXPECT_EQ(users->getRoomUserDulmIdByKestovId(Value("7")), Value("d7"));
    // Entries are counted from 1, so the one without an id is user 2. The single line also shows
    // that many questions lead to only one reading of the file.
    EXPECT_EQ(host.printed(), std::vector<std::string>{"[WARN] venue room " + host.settings().venueRoom +
                                                       ": the user 2 has no id; skipped"});
}

TEST_F(Room, AvatarsAreHitInsideTheirRectangleTheLaterOneOnAnOverlap) {
    // An avatar's x is the middle of its rectangle and y its lower edge, with the edges included.
    // User 7 (x 100, y 200, w 40, h 100) covers x 80 to 120 and y 100 to 200, so 80 hits and 79.9
    // misses. User 8 covers x 100 to 140, so at 110 both match and the later entry wins. User 9
    // has a negative width and is not hit even at its own point.
    struct Case {
        double x, y;
        Value hit;
    } cases[] = {{80, 200, Value("7")},  {80, 100, Value("7")}, {79.9, 150, Value()},
                 {110, 150, Value("8")}, {140, 201, Value()},   {1, 2, Value()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(vindel->hitTestMovingItems(Table::record({{"x", c.x}, {"y", c.y}})), c.hit);
    }
    // The same point hits user 7 when given as numbers; a coordinate given as text is not
    // converted.
    EXPECT_TRUE(vindel->hitTestMovingItems(Table::record({{"x", "80"}, {"y", 200}})).isNil());
    auto group = vindel->getActiveGroupUsers();
    ASSERT_TRUE(group);
    // Only user 7 is marked inGroup. The player's own id is not listed, although isUserInMyGroup
    // accepts it.
    EXPECT_EQ(group->length(), 1u);
    EXPECT_EQ(group->get(1), Value("7"));
}

TEST_F(Room, ARoomThatCannotBeReadIsAWarningAndAnEmptyVenue) {
    for (std::string text : {"", "{not json", R"({"users": 3})"}) {
        SCOPED_TRACE(text);
        // The texts are 0, 9 and 12 characters long, so each round gets a file name of its own and
        // the setting really changes.
        host.settings().venueRoom = dir.write("bad" + std::to_string(text.size()) + ".json", text).string();
        host.clearPrinted();
        EXPECT_FALSE(users->getData(Value("7")));
        EXPECT_FALSE(vindel->getActiveGroupUsers());
        // Two questions, one warning: a room that failed to load is not reported again for the
        // second question.
        ASSERT_EQ(host.printed().size(), 1u);
        EXPECT_EQ(host.printed()[0].rfind("[WARN] venue room ", 0), 0u);
    }
    host.settings().venueRoom = "/no/such/room.json";
    EXPECT_FALSE(users->isUserInMyGroup(Value("7")));
}
