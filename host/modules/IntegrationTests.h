#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// The automation harness: its events map of named occurrences (host events and user activities recorded while a
// scenario runs), the test account's login and the harness log. An optional module: only a harness host has it.
// - waitForEventSynced blocks the scenario thread until the map holds an occurrence of the name that no earlier
//   wait returned (one recorded before the call counts), or until `milliseconds` pass; the answer is
//   {`waitEventResult`: 0, or -1 when the time ran out, `eventData`: the occurrence's fields}.
// - clearEvent drops the recorded occurrences of the name; isInEventsMap is true while one is recorded.
// - login signs the app in with the account the harness allocated: true on that account's first login.
class IntegrationTests : public HostModule {
public:
    static constexpr std::string_view kName = "IntegrationTests";
    explicit IntegrationTests(Journal& journal) : HostModule(kName, journal) {}
    runtime::TableRef waitForEventSynced(const std::string& name, double milliseconds) {
        return journalled("waitForEventSynced", &IntegrationTests::doWaitForEventSynced, name, milliseconds);
    }
    void clearEvent(const std::string& name) { journalled("clearEvent", &IntegrationTests::doClearEvent, name); }
    bool isInEventsMap(const std::string& name) {
        return journalled("isInEventsMap", &IntegrationTests::doIsInEventsMap, name);
    }
    bool login() { return journalled("login", &IntegrationTests::doLogin); }
    bool isGuideActive() { return journalled("isGuideActive", &IntegrationTests::doIsGuideActive); }
    // One harness log line: level ("INFO", "WARN", "DEBUG", "ERROR"), file, line and text (the host's global LOG).
    void log(const std::string& level, const std::string& file, double line, const std::string& text) {
        journalled("LOG", &IntegrationTests::doLog, level, file, line, text);
    }

protected:
    virtual runtime::TableRef doWaitForEventSynced(const std::string& name, double milliseconds) = 0;
    virtual void doClearEvent(const std::string& name) = 0;
    virtual bool doIsInEventsMap(const std::string& name) = 0;
    virtual bool doLogin() = 0;
    virtual bool doIsGuideActive() = 0;
    virtual void doLog(const std::string& level, const std::string& file, double line, const std::string& text) = 0;
};

}  // namespace host
