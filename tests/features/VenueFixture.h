#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/desktop/DesktopVenueRoom.h"
#include "host/modules/Events.h"
#include "host/test/JournalQueries.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

// A venue on the test host: the players of tests/data/venue/room.json (the signed-in player "100001", "200" of
// the machine group, "300" outside it, "400" without an avatar, "500" without a picture, "600" with odd fields),
// their pictures under `pics`.
namespace venuetest {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

struct VenueFixture : ::testing::Test, testutil::UtilState {
    explicit VenueFixture(host::TestHost::Options options = testutil::developBuild()) : testutil::UtilState(options) {
        host.settings().venueRoom = std::string(ORVO_TEST_DATA) + "/venue/room.json";
        host.settings().baseUrls["pics"] = pics;
    }

    void dispatch(const std::string& eventId, const TableRef& payload = Table::make()) {
        host.module<host::Events>()->dispatch(eventId, Value(payload));
    }
    // A touch-down on the player's avatar, where the runner's avatarTouch row puts it.
    void tapAvatar(const std::string& userId) {
        auto point = host.venueRoom().tapPoint(Value(userId));
        ASSERT_TRUE(point) << userId;
        touch(point->first, point->second);
    }
    void touch(double x, double y, double type = 0) {
        dispatch("FULLSCREEN_TOUCH_EVENT", Table::record({{"type", type}, {"pointX", x}, {"pointY", y}}));
    }
    // Frames of a twentieth of a second, so timers and animation states move on.
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) host.frame(0.05);
    }

    std::vector<runtime::Values> args(const std::string& module, const std::string& call) const {
        return host::argsOf(host.journal(), module, call);
    }
    size_t count(const std::string& module, const std::string& call) const {
        return host::countOf(host.journal(), module, call);
    }
    bool printed(const std::string& line) const { return host.hasPrinted(line); }

    std::string pics = "http://pics.test/";
};

}  // namespace venuetest
