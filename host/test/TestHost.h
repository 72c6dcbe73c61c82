#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/DesktopHost.h"

namespace host {

// The desktop host for tests: every host call is journalled, printed entries are captured, server time runs on
// the frame clock, the app configuration and the local cache live in memory unless a test gives a data
// directory, and like the unit-test host of the device it offers no PlatformAppData unless a test asks for one.
class TestHost : public DesktopHost {
public:
    struct Options {
        bool withPlatformAppData = false;
        bool developVersion = false;
        std::string dataDir{};  // empty: nothing is saved
    };
    TestHost();
    explicit TestHost(Options options);

    // Every printed entry, in order; an entry may span several lines.
    const std::vector<std::string>& printed() const { return printed_; }
    void clearPrinted() { printed_.clear(); }
    // Whether that very entry was printed; how many entries hold the text.
    bool hasPrinted(std::string_view entry) const;
    size_t printedWith(std::string_view part) const;

    // The modules, for setting up what the host would give, by type: `module<DesktopAppConfig>()`,
    // `module<TestServerTimeManager>()`, ...; null once a test removed the module.

    // The host app's version as PlatformAppData gives it (getAppVersion, getHardCodedAppVersion), for code that
    // branches on it; optional modules and members are taken away with removeModule and withholdMember.
    void setAppVersion(const std::string& text, double number) {
        settings().appVersion = text;
        settings().hardCodedAppVersion = number;
    }

    // A game-server event, delivered at once to its handler; false when none is registered.
    bool deliverGameServerEvent(const std::string& eventId, const runtime::Value& payload = {});
    // Runs frames of `dt` until `done` holds, waiting for the network between them; false when `wallSeconds`
    // of real time pass first. Answers from a server still come only during frames.
    bool frameUntil(const std::function<bool()>& done, double wallSeconds = 10, double dt = 1.0 / 60);

private:
    std::vector<std::string> printed_;
};

}  // namespace host
