/*
 * Reads typed or piped input line by line without waiting, keeping an unfinished line in the
 * reader between calls, and puts frame numbers in front of log lines.
 */
#include "RunnerText.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace orvo::desktop {

namespace {

// Enough for any typed or piped burst; the rest waits for the next frame.
constexpr size_t kMaxBytesPerPoll = 64 * 1024;

}  // namespace

std::vector<std::string> LineReader::poll() {
    std::vector<std::string> lines;
    size_t taken = 0;
    char buffer[4096];
    while (!ended_ && taken < kMaxBytesPerPoll) {
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        // The timeout is 0, so a result of 0 means nothing is waiting now; the input stays open
        // for the next call.
        if (ready <= 0) break;
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
            ended_ = true;  // end of input, or a descriptor that cannot be read: nothing more will come
            break;
        }
        taken += static_cast<size_t>(n);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                lines.push_back(std::move(partial_));
                partial_.clear();
            } else {
                partial_ += buffer[i];
                // A line of 5000 bytes comes out as pieces of 4096 and 904.
                if (partial_.size() >= kMaxLine) {
                    lines.push_back(std::move(partial_));
                    partial_.clear();
                }
            }
        }
    }
    if (ended_ && !partial_.empty()) {
        lines.push_back(std::move(partial_));
        partial_.clear();
    }
    return lines;
}

std::string withFramePrefix(std::string_view entry, unsigned long frame) {
    std::string prefix = "[frame " + std::to_string(frame) + "] ";
    std::string out = prefix;
    for (char c : entry) {
        out += c;
        // Entry "a\nb" at frame 7 becomes "[frame 7] a\n[frame 7] b".
        if (c == '\n') out += prefix;
    }
    return out;
}

}  // namespace orvo::desktop
