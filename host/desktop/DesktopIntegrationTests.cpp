/*
 * Keeps a queue of occurrences for each event name and lets test scenarios wait for, clear or
 * probe them. Bus listeners set up by watch() and direct calls both end in record(), which fills
 * map_; waits read from it through a position kept for each name. Waiting, clearing, probing and
 * logging in first make sure that the listeners are in place, so an occurrence is kept even when
 * nobody waits for it yet.
 */
#include "host/desktop/DesktopIntegrationTests.h"

#include "host/desktop/ScenarioThread.h"
#include "host/modules/AppConfig.h"
#include "host/modules/Events.h"
#include "runtime/NumberText.h"

namespace host {

namespace {
// A long run keeps only the latest occurrences of a name.
constexpr size_t kMaxKept = 1000;
}  // namespace

DesktopIntegrationTests::DesktopIntegrationTests(Host& host, Journal& journal)
    : IntegrationTests(journal), host_(host) {}

const std::vector<std::string_view>& DesktopIntegrationTests::recordedEvents() {
    static const std::vector<std::string_view> names = {
        "FAIL_TEST_EVENT",
        "USER_LOGGED_IN",
        "ON_SMART_LOBBY_SHOWN",
        "PORTAL_PAGES_INITIALIZED",
        "PORTAL_HIDDEN",
        "POPUP_DISPLAYED",
        "POPUP_CLOSED",
        "BALANCE_UPDATED",
        "SPIN_ENDED",
        "SCRATCH_VIEW_DISPLAYED",
        "BALLOON_DISPLAYED",
        "BALLOON_INFLATE_COMPLETE",
        "BALLOON_POPPED",
        "USER_XP_UPDATED",
        "USER_LP_UPDATED",
        "PAGINATOR_SCROLL_TWEEN_COMPLETE",
        "USER_HAS_ENTERED_ENV",
        "GAMES_BUTTON_DISPLAYED",
        "GAMES_BUTTON_HIDDEN",
        "GAMES_MENU_DISPLAYED",
        "GAMES_MENU_HIDDEN",
        "PICK_A_SEAT",
        "GAME_DISPLAYED",
        "GAME_DELETED",
        "BET_PANEL_OPENED",
        "BET_CHANGED",
        "ON_VENUE_READY_TO_BE_SHOWN",
    };
    return names;
}

// Cheap to repeat: watch() returns at once for a name it already knows.
void DesktopIntegrationTests::startRecording() {
    for (auto name : recordedEvents()) watch(std::string(name));
}

void DesktopIntegrationTests::watch(const std::string& name) {
    // insert() reports whether the name is new, which limits each name to one attempt to listen
    // however often the harness is called.
    if (!watched_.insert(name).second) return;
    auto events = host_.module<Events>();
    if (!events) return;
    // The host's own listener, whichever state asks: it lives as long as the host's bus.
    runtime::CurrentState none(nullptr);
    // Holds the module weakly, so the bus doesn't keep it alive; once the module is gone, the
    // listener does nothing.
    auto recordIt = runtime::Function::closure(
        [weak = std::weak_ptr<DesktopIntegrationTests>(self<DesktopIntegrationTests>()), name](runtime::Args args) {
            if (auto me = weak.lock()) me->record(name, runtime::argAt(args, 0).asTable());
            return runtime::Value();
        },
        "IntegrationTests recorder");
    events->listenTo(name, {}, recordIt, "IntegrationTests_" + name);
}

void DesktopIntegrationTests::record(const std::string& name, const runtime::TableRef& eventData) {
    auto& occurrences = map_[name];
    // A missing record becomes an empty table, because a wait takes a null record to mean that
    // nothing was found.
    occurrences.records.push_back(eventData ? eventData : runtime::Table::make());
    if (occurrences.records.size() > kMaxKept) {
        occurrences.records.pop_front();
        // The position moves with the queue: with 400 occurrences already returned, dropping the
        // oldest makes it 399, which is still the same next record. At 0 the dropped one was
        // unread and is lost.
        if (occurrences.next > 0) --occurrences.next;
    }
}

// Gives waitEventResult 0 with the occurrence's record, or -1 with nil. An occurrence recorded
// before the call counts if no earlier wait returned it.
runtime::TableRef DesktopIntegrationTests::doWaitForEventSynced(const std::string& name, double milliseconds) {
    startRecording();
    watch(name);
    // The frame clock counts in seconds: 1500 becomes 1.5, and zero or less means no waiting time.
    double wait = milliseconds > 0 ? milliseconds / 1000 : 0;
    runtime::TableRef found;
    // The test also consumes: when it succeeds, it moves the position on, so two waits for one
    // name return two different occurrences in order.
    auto ready = [&] {
        auto it = map_.find(name);
        if (it == map_.end() || it->second.next >= it->second.records.size()) return false;
        found = it->second.records[it->second.next++];
        return true;
    };
    bool onThread = ScenarioThread::onScenarioThread();
    if (!ScenarioThread::waitUntil(host_, host_.time() + wait, ready) && !onThread)
        host_.write("[WARN] IntegrationTests.waitForEventSynced: not on the scenario thread, " + name +
                    " is not waited for");
    return runtime::Table::record(
        {{"waitEventResult", found ? 0 : -1}, {"eventData", found ? runtime::Value(found) : runtime::Value()}});
}

void DesktopIntegrationTests::doClearEvent(const std::string& name) {
    startRecording();
    watch(name);
    // Erases the records and the position together, so only later occurrences can end a wait.
    map_.erase(name);
}

// Also true for occurrences that waits have returned, since those stay in the queue until cleared
// or pushed out.
bool DesktopIntegrationTests::doIsInEventsMap(const std::string& name) {
    startRecording();
    watch(name);
    auto it = map_.find(name);
    return it != map_.end() && !it->second.records.empty();
}

void DesktopIntegrationTests::installLog(runtime::ScriptState& state) {
    // The script state may outlive the module; LOG then does nothing.
    std::weak_ptr<DesktopIntegrationTests> weak = self<DesktopIntegrationTests>();
    state.setGlobal("LOG", runtime::Value(runtime::Function::closure(
                               [weak](runtime::Args a) -> runtime::Value {
                                   if (auto me = weak.lock())
                                       me->log(runtime::toText(runtime::argAt(a, 0)),
                                               runtime::toText(runtime::argAt(a, 1)), runtime::argAt(a, 2).asNumber(),
                                               runtime::toText(runtime::argAt(a, 3)));
                                   return {};
                               },
                               "LOG")));
}

bool DesktopIntegrationTests::doLogin() {
    startRecording();
    host_.write("IntegrationTests: logged in with the app's account");
    for (const char* name : {"USER_LOGGED_IN", "ON_SMART_LOBBY_SHOWN", "PORTAL_PAGES_INITIALIZED"}) record(name);
    // The flag serves one login: after setFirstLogin(true) the next call returns true and those
    // after it false.
    bool first = firstLogin_;
    firstLogin_ = false;
    return first;
}

bool DesktopIntegrationTests::doIsGuideActive() {
    auto config = host_.module<AppConfig>();
    return config && config->getBoolean("isGuideActive");
}

void DesktopIntegrationTests::doLog(const std::string& level, const std::string& file, double line,
                                    const std::string& text) {
    std::string entry = "LOG " + level + " " + file + ":" + runtime::numberText(line) + " " + text;
    harnessLog_.push_back(entry);
    host_.write(entry);
}

}  // namespace host
