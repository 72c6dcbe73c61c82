#pragma once

#include "host/Host.h"
#include "host/modules/ServerTimeManager.h"

namespace host {

// Server time on the host's frame clock: a set start plus the frame time, so tests get the same times on every
// run and a frame of one second moves the server time by 1000.
class TestServerTimeManager : public ServerTimeManager {
public:
    static constexpr double kStart = 1767225600000;  // 2026-01-01 00:00:00 UTC

    TestServerTimeManager(Host& host, Journal& journal)
        : ServerTimeManager(journal), host_(host), base_(kStart - elapsed()) {}

    // From now on the server time is `epochMs`, moving on with the frame clock.
    void setServerTime(double epochMs) { base_ = epochMs - elapsed(); }
    double now() const { return base_ + elapsed(); }

private:
    double doGetServerTime() override;

    double elapsed() const;

    Host& host_;
    double base_;
};

}  // namespace host
