/*
 * Checks the small parts of the desktop runner on their own: the schedule of events by frame, the
 * reader that hands out whole lines without waiting, the frame prefix of log text and the option
 * parser. The reader is driven through a real pipe, so its results rest on the order of writes,
 * polls and the closing of the writer. Order matters for the schedule as well, since a take
 * removes the rows it returns.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "apps/desktop/EventSchedule.h"
#include "apps/desktop/RunnerOptions.h"
#include "apps/desktop/RunnerText.h"

using orvo::desktop::EventSchedule;
using orvo::desktop::LineReader;
using orvo::desktop::ScheduledEvent;

namespace {

std::vector<std::string> ids(std::span<const ScheduledEvent> rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.eventId);
    return out;
}

// Both ends of a pipe, closed at the end unless closed before.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void write(const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size())); }
    void closeWriter() {
        ::close(fds[1]);
        // Marks this end as closed, or the destructor would close the same number again, which may
        // by then belong to another open file.
        fds[1] = -1;
    }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(EventSchedule, EachFrameTakesItsRowsInFileOrderAndNoneTwice) {
    EventSchedule schedule({{5, "late", {}}, {2, "a", {}}, {3, "b", {}}, {2, "c", {}}, {3, "d", {}}, {2, "e", {}}});
    EXPECT_EQ(ids(schedule.take(1)), Lines{});
    // The list isn't sorted by frame, yet the rows for frame 2 come out as they stand in it: a, c,
    // e.
    EXPECT_EQ(ids(schedule.take(2)), (Lines{"a", "c", "e"}));
    EXPECT_EQ(ids(schedule.take(2)), Lines{});
    EXPECT_EQ(ids(schedule.take(3)), (Lines{"b", "d"}));
    EXPECT_EQ(schedule.remaining(), 1u);
    // A frame passed over (frames are never skipped, but take does not rely on it) still gives its rows.
    EXPECT_EQ(ids(schedule.take(9)), Lines{"late"});
    EXPECT_EQ(schedule.remaining(), 0u);
    EXPECT_EQ(ids(EventSchedule().take(1)), Lines{});
}

TEST(LineReader, GivesWholeLinesAsTheyArriveWithoutWaiting) {
    Pipe pipe;
    LineReader reader(pipe.fds[0]);
    EXPECT_EQ(reader.poll(), Lines{});  // nothing written yet: returns at once
    pipe.write("kill\ncou");
    // The tail "cou" has no newline, so it is held back until the next write completes it to
    // "coupon".
    EXPECT_EQ(reader.poll(), Lines{"kill"});
    pipe.write("pon\n\nlast");
    EXPECT_EQ(reader.poll(), (Lines{"coupon", ""}));
    EXPECT_FALSE(reader.ended());
    pipe.closeWriter();
    EXPECT_EQ(reader.poll(), Lines{"last"});
    EXPECT_TRUE(reader.ended());
    EXPECT_EQ(reader.poll(), Lines{});
}

TEST(LineReader, AnEndlessLineComesInBoundedPiecesAndABadDescriptorEnds) {
    Pipe pipe;
    LineReader reader(pipe.fds[0]);
    // The whole text must fit the pipe's buffer, since nothing reads while this write runs.
    pipe.write(std::string(LineReader::kMaxLine * 2 + 3, 'x'));
    auto lines = reader.poll();
    // Two full pieces come out and the three bytes left over wait for their newline.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), LineReader::kMaxLine);
    pipe.write("\n");
    EXPECT_EQ(reader.poll(), Lines{"xxx"});

    LineReader closed(-1);
    EXPECT_EQ(closed.poll(), Lines{});
    EXPECT_TRUE(closed.ended());
}

TEST(RunnerText, EveryLineOfAnEntryGetsTheFramePrefix) {
    EXPECT_EQ(orvo::desktop::withFramePrefix("one", 0), "[frame 0] one");
    // The final newline opens an empty last line that gets a prefix too, so two newlines give
    // three prefixes.
    EXPECT_EQ(orvo::desktop::withFramePrefix("a\n\tb\n", 12), "[frame 12] a\n[frame 12] \tb\n[frame 12] ");
}

TEST(RunnerOptions, RepeatableOptionsCollectAndTheTestersOptionsAreRead) {
    auto parsed = orvo::desktop::parseRunnerOptions(
        {"--path", "a", "--path=b", "--launch", "x.json", "--launch", "y.json", "--answers", "dir", "--log-frames"});
    ASSERT_FALSE(parsed.error) << *parsed.error;
    EXPECT_EQ(parsed.options.paths, (Lines{"a", "b"}));
    EXPECT_EQ(parsed.options.launchFiles, (Lines{"x.json", "y.json"}));
    EXPECT_EQ(parsed.options.answersDir, "dir");
    EXPECT_TRUE(parsed.options.logFrames);
    EXPECT_FALSE(parsed.options.realtime);

    auto assets = orvo::desktop::parseRunnerOptions({"--assets=cfg", "--realtime"});
    ASSERT_FALSE(assets.error) << *assets.error;
    EXPECT_EQ(assets.options.assetsDir, "cfg");
    EXPECT_TRUE(assets.options.realtime);
}
