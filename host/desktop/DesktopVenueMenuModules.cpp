/*
 * Answers games-menu lookups, keeps the back-key stack, and turns floaters and activities into log
 * lines. The menu lookups read the shared settings, walking the venue table through one helper,
 * while a venue's machines are parsed from its file. A back press is offered to the popup module
 * first and reaches the stack only when no popup takes it and the guide is inactive.
 * venueEventPayload completes payloads for other modules that announce a return to the floor.
 */
#include "host/desktop/DesktopVenueMenuModules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/core/Json.h"
#include "host/desktop/DesktopIntegrationTests.h"
#include "host/desktop/DesktopPopup.h"
#include "host/modules/AppConfig.h"
#include "host/modules/Events.h"
#include "runtime/NumberText.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// The venue name comes from a package's launch parameters: only a plain file name may become a path.
bool plainFileName(const std::string& name) {
    // Both separators are refused on any platform. A NUL is refused because a std::string may hold
    // one in its middle, where a C file call would end the path before ".json".
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\", 0) == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Each venue of the settings as (display name, record); `f` answers true to stop.
template <class F>
void eachVenue(const DesktopSettings& settings, F f) {
    if (!settings.venues.isTable()) return;
    settings.venues.asTable()->forEach([&](const Value& display, const Value& venue) {
        // forEach goes on while its callback answers true, the reverse of `f`, hence the negation.
        // Entries with a non-string key or a non-table record are passed over without reaching
        // `f`.
        return !(display.isString() && venue.isTable() && f(display, venue.asTable()));
    });
}

}  // namespace

Value DesktopGamesMenu::doGetMachineCasinoByMachineUI(const std::string& uiName) {
    Value found;
    eachVenue(*settings_, [&](const Value& display, const TableRef& venue) {
        bool holds = false;
        if (auto machines = venue->get("machines").asTable())
            machines->forEach([&](const Value&, const Value& machine) {
                // Overwritten for each machine, so the walk must stop at the first match or a
                // later machine would reset it to false.
                holds = machine == Value(uiName);
                return !holds;
            });
        if (holds) found = display;
        return holds;
    });
    return found;
}

Value DesktopGamesMenu::doGetCasinoNameFromDisplayName(const std::string& displayName) {
    Value venue = runtime::field(settings_->venues, Value(displayName));
    Value name = runtime::field(venue, "name");
    return name.isString() ? name : Value();
}

// The reverse of doGetCasinoNameFromDisplayName: it has to search the records, since the table is
// keyed by display name. With two venues of the same name, the first one visited wins.
Value venueDisplayName(const DesktopSettings& settings, const std::string& venue) {
    Value found;
    eachVenue(settings, [&](const Value& display, const TableRef& record) {
        if (record->get("name") == Value(venue)) found = display;
        return found.truthy();
    });
    return found;
}

// The file is read anew on each call, so an edit shows at the next request. An unset folder or a
// file that can't be opened gives null silently; a bad name or bad content gives null with a
// warning.
TableRef DesktopGamesMenu::doGetDataForCasinoName(const std::string& venue) {
    const std::string& folder = settings_->gamesMenuFolder;
    if (folder.empty()) return nullptr;
    if (!plainFileName(venue)) {
        host_.write("[WARN] GamesMenu.getDataForCasinoName: \"" + venue + "\" is no venue name");
        return nullptr;
    }
    auto file = std::filesystem::path(folder) / (venue + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto value = parseJson(text.str(), &error);
    // A pure list has as many entries as its length: two machines give 2 and 2. An object such as
    // {"a": 1} has one entry but length 0 and is refused, while an empty table passes with 0 and
    // 0.
    if (!value || !value->isTable() || value->asTable()->count() != value->asTable()->length()) {
        host_.write("[WARN] GamesMenu.getDataForCasinoName: " + file.string() + " is no JSON list of machines" +
                    (error.empty() ? std::string() : ": " + error));
        return nullptr;
    }
    return value->asTable();
}

void DesktopBackStateHandler::doInsertBackState(const std::string& state, const std::string& owner) {
    // Dropping the old entry first makes a repeated insert move it to the top: A, B, then A again
    // leaves B, A. The same state under another owner stays as a separate entry.
    std::erase_if(stack_, [&](const Entry& e) { return e.state == state && e.owner == owner; });
    stack_.push_back({state, owner});
}

void DesktopBackStateHandler::doRemoveBackState(const std::string& state) {
    // The owner is not compared, so one call removes the state for every owner that inserted it.
    std::erase_if(stack_, [&](const Entry& e) { return e.state == state; });
}

void DesktopBackStateHandler::doEnable() {
    auto config = host_.module<AppConfig>();
    if (config && config->getBoolean("isGuideActive")) {
        host_.write("BackStateHandler: enable ignored while the guide is active");
        return;
    }
    host_.write("BackStateHandler: back-key handling enabled");
}

bool DesktopBackStateHandler::backPressed() {
    if (stack_.empty()) return false;
    // A copy, because a handler of the event may change the stack while the payload is still in
    // use. The press itself pops nothing; the entry stays until doRemoveBackState.
    Entry top = stack_.back();
    auto events = host_.module<Events>();
    if (!events) return false;
    std::string eventId = doGetEventNameForState(top.state);
    host_.call(nullptr, [&] {
        events->dispatch(eventId, Value(Table::record({{"state", top.state}, {"owner", top.owner}})));
    });
    return true;
}

void DesktopFloaters::doShowFloater(const std::string& userId, const std::string& state, const Value& addParams) {
    std::string line = "Floaters: " + state + " over " + userId;
    Value amount = addParams.isTable() ? addParams.asTable()->get("winAmount") : Value();
    // A missing or non-numeric amount leaves the line without its second part.
    if (amount.isNumber()) line += ", winAmount " + runtime::numberText(amount.asNumber());
    host_.write(line);
}

void pressBackKey(Host& host) {
    auto config = host.module<AppConfig>();
    bool guide = config && config->getBoolean("isGuideActive");
    auto popups = host.module<DesktopPopup>();
    // The popup facility sends the guide's "backBtn" itself.
    if (popups && (popups->backPressed() || guide)) return;
    // Reached with the guide active only when there is no popup module; the back states must not
    // get the key then either.
    if (guide) return;
    if (auto states = host.module<DesktopBackStateHandler>()) states->backPressed();
}

Value venueEventPayload(Host& host, const std::string& eventId, const Value& payload) {
    constexpr std::string_view returns[] = {"EVENT_GAME_CLOSED", "pickASeatCancelledEvent", "pickASeatFailedEvent",
                                            "ON_VENUE_READY_TO_BE_SHOWN"};
    if (std::find(std::begin(returns), std::end(returns), eventId) == std::end(returns)) return payload;
    // The field is added to a copy, so the caller's table stays as it was. A payload that is not a
    // table is replaced by a new record.
    TableRef record = payload.isTable() ? payload.asTable()->copy() : Table::make();
    // Only nil counts as not given: an explicit false in the payload is kept even when the
    // configuration says true.
    if (record->get("leftGameToSwitchGame").isNil()) {
        auto config = host.module<AppConfig>();
        record->set("leftGameToSwitchGame", config && config->getBoolean("leftGameToSwitchGame"));
    }
    return Value(record);
}

void DesktopUserActivityLogger::doLogUserActivity(const std::string& name) {
    host_.write("UserActivityLogger: " + name);
    if (auto harness = host_.module<DesktopIntegrationTests>()) harness->record(name);
}

}  // namespace host
