/*
 * Sets up a desktop host that tests can inspect and step. The constructor turns the options into
 * desktop settings, switches the journal on, adjusts the modules and routes printed entries into a
 * vector, which the query methods search. frameUntil drives frames until a condition holds or real
 * time runs out.
 */
#include "host/test/TestHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/desktop/DesktopDownloadManager.h"
#include "host/desktop/DesktopGamingNetwork.h"
#include "host/desktop/DesktopHttp.h"
#include "host/test/TestServerTimeManager.h"

namespace host {

namespace {

DesktopSettings settingsFor(const TestHost::Options& options) {
    DesktopSettings s;
    s.developVersion = options.developVersion;
    s.echoAlerts = false;
    s.persistent = !options.dataDir.empty();
    s.dataDir = options.dataDir;
    return s;
}

}  // namespace

TestHost::TestHost() : TestHost(Options{}) {}

TestHost::TestHost(Options options) : DesktopHost(settingsFor(options)) {
    journal().setEnabled(true);
    if (!options.withPlatformAppData) removeModule("PlatformAppData");
    // Built after the base host, because its constructor already reads the host's time.
    addModule(std::make_shared<TestServerTimeManager>(*this, journal()));
    setOutput([this](std::string_view entry) { printed_.emplace_back(entry); });
}

bool TestHost::hasPrinted(std::string_view entry) const {
    return std::find(printed_.begin(), printed_.end(), entry) != printed_.end();
}

size_t TestHost::printedWith(std::string_view part) const {
    return std::count_if(printed_.begin(), printed_.end(),
                         [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

bool TestHost::deliverGameServerEvent(const std::string& eventId, const runtime::Value& payload) {
    auto network = module<DesktopGamingNetwork>();
    return network && network->deliverEvent(eventId, payload);
}

bool TestHost::frameUntil(const std::function<bool()>& done, double wallSeconds, double dt) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (true) {
        // A frame runs before the first check, so even a `wallSeconds` of 0 gives one frame and
        // one call of `done`.
        frame(dt);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        auto h = module<DesktopHttp>();
        auto d = module<DesktopDownloadManager>();
        // With | both modules get their wait(5); || would skip the second once the first returned
        // true.
        bool waited = (h && h->wait(5)) | (d && d->wait(5));
        if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace host
