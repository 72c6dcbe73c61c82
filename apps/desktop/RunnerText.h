#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvo::desktop {

// Whole lines from a descriptor, read without ever blocking: the runner asks once a frame, between frames.
class LineReader {
public:
    // A line longer than this is handed on in pieces, so endless input without a newline keeps memory flat.
    static constexpr size_t kMaxLine = 4096;

    explicit LineReader(int fd) : fd_(fd), ended_(fd < 0) {}

    // The lines complete now, without their newline; at the end of input the unterminated rest too.
    std::vector<std::string> poll();
    bool ended() const { return ended_; }

private:
    int fd_;
    std::string partial_;
    bool ended_;
};

// Each line of a log entry with "[frame N] " in front, for --log-frames.
std::string withFramePrefix(std::string_view entry, unsigned long frame);

}  // namespace orvo::desktop
