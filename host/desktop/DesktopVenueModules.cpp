/*
 * Carries out venue travel, keeps sound groups and venue flags, logs sales calls and answers
 * costume requests from the settings. Travel and costume answers work in two steps: the call
 * gathers what it needs, then a completion posted to the host changes the settings or runs the
 * callback. Travel writes to the shared settings object, which is how its result reaches the
 * portal queries. The remaining calls take effect at once and leave a log line.
 */
#include "host/desktop/DesktopVenueModules.h"

#include "host/core/DeepCopy.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopVenueMenuModules.h"
#include "host/modules/Events.h"
#include "runtime/Table.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    // The separator depends on the text so far, not on the position: "a", "b" gives "a, b", but an
    // empty first item gets no comma after it.
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

}  // namespace

void DesktopPortalManager::doEnterVenue(const TableRef& params) { travel(params, true); }

void DesktopPortalManager::doTravelCasinoWithoutPortal(const TableRef& params) { travel(params, false); }

// Shared by both ways of travelling; `openMachine` decides whether the machine in the parameters
// is read. Without a usable venue name it warns and leaves the settings untouched.
void DesktopPortalManager::travel(const TableRef& params, bool openMachine) {
    Value venue = runtime::field(params, "casinoVenueName");
    // The guide names the venue by the display name the games menu gave it.
    if (!venue.isString()) {
        Value display = runtime::field(params, "casinoName");
        Value name = runtime::field(runtime::field(settings_->venues, display), "name");
        // A display name the settings don't know is taken as the venue name itself. If that is
        // missing too, the value is not a string and the check below stops the travel.
        venue = name.isString() ? name : display;
    }
    // Travel without the portal leaves this nil, so the seat becomes empty and the arrival clears
    // the machine of the previous venue.
    Value machine = openMachine ? runtime::field(params, "gameName") : Value();
    if (!venue.isString() || venue.asString().empty()) {
        host_.write("[WARN] PortalManager: travel without a venue name");
        return;
    }
    std::string name = venue.asString();
    std::string seat = machine.isString() ? machine.asString() : std::string();
    host_.write("PortalManager: travelling to " + name + (seat.empty() ? std::string() : ", machine " + seat));
    // The completion holds the module weakly and the names by value: the parameters table may
    // change before it runs, and a module destroyed in the meantime simply drops the arrival.
    std::weak_ptr<DesktopPortalManager> weak = self<DesktopPortalManager>();
    host_.post(nullptr, [weak, name, seat] {
        auto portal = weak.lock();
        if (!portal) return;
        DesktopSettings& settings = *portal->settings_;
        Value display = venueDisplayName(settings, name);
        // The settings change before the event goes out, so a handler that asks for the current
        // venue or machine already gets the new one.
        settings.portalShown = false;
        settings.casinoDisplayName = display.isString() ? display.asString() : name;
        settings.lobby.currentMachine = seat;
        Host& host = portal->host_;
        // The payload reads "leftGameToSwitchGame" from the configuration, so this has to come
        // before the flag is reset below; otherwise the event would carry false.
        if (auto events = host.module<Events>())
            events->dispatch("ON_VENUE_READY_TO_BE_SHOWN", venueEventPayload(host, "ON_VENUE_READY_TO_BE_SHOWN", {}));
        // The switch has ended with the arrival; the flag must not suppress the next return to the floor.
        if (auto config = host.module<DesktopAppConfig>()) config->set("leftGameToSwitchGame", false);
    });
}

void DesktopVindelEngine::doSetVenueFlags(const std::optional<std::vector<std::string>>& flags) {
    // No list and an empty list both leave no flags; only the log line tells them apart.
    flags_ = flags.value_or(std::vector<std::string>{});
    host_.write(flags ? "VindelEngine: venue flags " + (flags_.empty() ? std::string("(none)") : joined(flags_))
                      : std::string("VindelEngine: venue flags cleared"));
}

void DesktopSoundEngine::doSetMuteBySoundGroup(int group, bool mute) {
    if (mute) {
        // A set, not a counter: muting a group twice still takes just one unmute to undo.
        muted_.insert(group);
    } else {
        muted_.erase(group);
    }
    host_.write("SoundEngine: sound group " + std::to_string(group) + (mute ? " muted" : " unmuted"));
}

void DesktopSoundEngine::doSetContextSoundGroup(const Value& group) {
    context_ = group;
    host_.write("SoundEngine: context sound group " + runtime::toText(group));
}

void DesktopCDSHandler::doInternalTrigger(const std::string& name, const Value&) {
    host_.write("CDSHandler: trigger " + name);
}

void DesktopCDSHandler::doCallCDSUpdate(const Value&) { host_.write("CDSHandler: update"); }

void DesktopCDSHandler::doPurchaseItemAtIndex(const std::string& trigger, const Value& item, const Value& index) {
    host_.write("CDSHandler: purchase of offer " + runtime::toText(index) + " of item " +
                runtime::toText(runtime::field(item, "id")) + " (trigger " + trigger + ")");
}

// Costumes are keyed by text, so the id is converted before the lookup. An unknown id gives nil,
// which the two callers treat differently.
Value DesktopCostumesCacheManager::outfitField(const Value& id, const std::string& kind) const {
    auto found = settings_->costumes.find(runtime::toText(id));
    if (found == settings_->costumes.end()) return {};
    // A copy: what a package does with its answer never reaches the settings.
    return deepCopy(runtime::field(found->second, kind));
}

void DesktopCostumesCacheManager::answer(const Value& owner, const runtime::FunctionRef& callback,
                                         runtime::TableRef record) {
    if (!callback) return;
    // The callback is bound to its owner and the current state now, during the call, since the
    // completion runs later. The lambda captures the host rather than `this`, so it doesn't depend
    // on this module still existing.
    Callback kept = Callback::current(owner, callback);
    Host& host = host_;
    host.post(host.stateOf(kept.state), [&host, kept, record] { host.callBack(kept, {Value(record)}); });
}

void DesktopCostumesCacheManager::doGetPath(const Value& id, const std::string& kind, const Value& owner,
                                            const runtime::FunctionRef& callback) {
    Value files = outfitField(id, kind);
    auto paths = Table::make();
    // The list is there even for an unknown outfit: kind "pics" then answers with paths = {pics =
    // {}}, so the receiver can index it without a check.
    paths->set(kind, files.isTable() ? files : Value(Table::make()));
    answer(owner, callback, Table::record({{"paths", Value(paths)}, {"id", id}}));
}

void DesktopCostumesCacheManager::doGetMetaData(const Value& id, const std::string& kind, const Value& owner,
                                                const runtime::FunctionRef& callback) {
    // Unlike the paths, missing data is passed on as nil, with no empty table in its place.
    answer(owner, callback, Table::record({{"metaData", outfitField(id, kind)}, {"id", id}}));
}

}  // namespace host
