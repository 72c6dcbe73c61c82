#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "host/modules/IntegrationTests.h"

namespace host {

// The harness on the desktop. The events map records the user activities that are logged and the bus events of
// the names below (plus every name a scenario waits for, clears or probes, from then on), each occurrence with its
// record. Waits run on the scenario thread (host/desktop/ScenarioThread.h) and give the main thread its frames
// until the occurrence or the wait time, on the host's frame clock; off the scenario thread they do not block.
// The harness log is written as "LOG LEVEL FILE:LINE TEXT" lines and kept for the tests. The desktop's login is
// the app's own account, never its first login, and the occurrences the device's login brings
// ("USER_LOGGED_IN", "ON_SMART_LOBBY_SHOWN", "PORTAL_PAGES_INITIALIZED") are recorded at once; the guide is active
// when the app configuration's "isGuideActive" says so.
class DesktopIntegrationTests : public IntegrationTests {
public:
    DesktopIntegrationTests(Host& host, Journal& journal);

    // The bus event names the map records from the start: the occurrences the runner's operations wait for.
    static const std::vector<std::string_view>& recordedEvents();
    // Starts listening on the bus for them (once); the first call of any harness call does it too.
    void startRecording();
    // Records an occurrence (a user activity, a host-side producer).
    void record(const std::string& name, const runtime::TableRef& eventData = nullptr);
    // The harness log lines, in order.
    const std::vector<std::string>& harnessLog() const { return harnessLog_; }
    void setFirstLogin(bool first) { firstLogin_ = first; }
    // The host's global LOG (level, file, line, text) in a scenario's state.
    void installLog(runtime::ScriptState& state);

protected:
    runtime::TableRef doWaitForEventSynced(const std::string& name, double milliseconds) override;
    void doClearEvent(const std::string& name) override;
    bool doIsInEventsMap(const std::string& name) override;
    bool doLogin() override;
    bool doIsGuideActive() override;
    void doLog(const std::string& level, const std::string& file, double line, const std::string& text) override;

private:
    // A name's occurrences; those before `next` were returned by earlier waits.
    struct Occurrences {
        std::deque<runtime::TableRef> records;
        size_t next = 0;
    };
    void watch(const std::string& name);

    Host& host_;
    std::map<std::string, Occurrences, std::less<>> map_;
    std::set<std::string, std::less<>> watched_;
    std::vector<std::string> harnessLog_;
    bool firstLogin_ = false;
};

}  // namespace host
