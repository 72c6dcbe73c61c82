#pragma once

#include <string>
#include <vector>

#include "host/desktop/DesktopHost.h"

namespace host {

// The desktop host for tests: every host call is journalled, printed entries are captured, and like the
// unit-test host of the device it offers no PlatformAppData unless a test asks for one.
class TestHost : public DesktopHost {
public:
    struct Options {
        bool withPlatformAppData = false;
        bool developVersion = false;
    };
    TestHost();
    explicit TestHost(Options options);

    // Every printed entry, in order; an entry may span several lines.
    const std::vector<std::string>& printed() const { return printed_; }
    void clearPrinted() { printed_.clear(); }

private:
    std::vector<std::string> printed_;
};

}  // namespace host
