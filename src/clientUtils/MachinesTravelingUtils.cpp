/*
 * Chooses a road to a machine from where the player is now and hands the move to host modules, by
 * event or by direct call. travelToMachine settles the portal case first, then finds the venue and
 * passes on to travel inside it or to another one. Inside a venue the move ends in a seat pick
 * event, sent at once when no machine is occupied, or from a one-time listener after the current
 * machine has closed. A missing host module ends or shortens a road without raising an error here.
 */
#include "clientUtils/MachinesTravelingUtils.h"

#include "host/modules/AppConfig.h"
#include "host/modules/Events.h"
#include "host/modules/GamesMenu.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/PortalManager.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/VindelEngine.h"
#include "runtime/Bind.h"
#include "runtime/Function.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::MachinesTravelingUtils {

using runtime::Table;
using runtime::Value;

namespace {

constexpr const char* kCaller = "MachinesTravelingUtils.travelToMachine";

void say(const std::string& what) { log(std::string(kCaller) + " - " + what); }

// Written to the app configuration and not kept here, so other code can read it while the switch
// is under way.
void setSwitchFlag(bool on) {
    if (auto config = hostModule<host::AppConfig>(kCaller)) config->setProperty(LEFT_GAME_TO_SWITCH_GAME, on);
}

void dispatch(const std::string& eventId, const Value& payload) {
    if (auto events = hostModule<host::Events>(kCaller, eventId)) events->dispatch(eventId, payload);
}

void pickASeat(const std::string& ui, const Value& clickFrom) {
    dispatch("pickASeatEvent",
             Value(Table::record(
                 {{"gameId", ui}, {"gameBrand", ui}, {"clickFrom", clickFrom}, {"enableSelectionOnly", false}})));
}

// Tells whether the current games data lists the machine. Missing slots or missing data count as
// not listed, which sends travelToMachine on to ask the games menu.
bool inGamesData(const std::shared_ptr<host::SlotsGame>& slots, const std::string& ui) {
    auto games = slots ? slots->getGamesData() : nullptr;
    bool found = false;
    if (games)
        games->forEach([&](const Value&, const Value& game) {
            // Overwritten for each game, so the walk must stop at the first match; going on would
            // let the next game turn the answer back to false.
            found = runtime::field(game, "uiName") == Value(ui);
            return !found;
        });
    return found;
}

// Leaves the current machine and asks for the seat pick once it has closed.
void switchMachines(host::SlotsGame& slots, const std::string& ui, const Value& clickFrom) {
    // Fetched before anything changes: without the event bus the closing could not be heard, so
    // the machine is not left and the flag is not raised.
    auto events = hostModule<host::Events>(kCaller, "EVENT_GAME_CLOSED");
    if (!events) return;
    say("leaving the current machine for " + ui);
    setSwitchFlag(true);
    // Holds its own copies of the name and the click source, because it may run long after this
    // function has returned.
    auto onClosed = runtime::Function::closure(
        [ui, clickFrom](runtime::Args) -> Value {
            // Removed first, so one closing leads to one seat pick and a later closing of some
            // other machine does not bring the player back here.
            if (auto bus = hostModule<host::Events>(kCaller))
                bus->removeEventListener("EVENT_GAME_CLOSED", Value(GAME_CLOSED_LISTENER_ID));
            setSwitchFlag(false);
            say("the machine left has closed, picking a seat at " + ui);
            pickASeat(ui, clickFrom);
            return {};
        },
        "MachinesTravelingUtils.onGameClosed");
    // Listening before leaving: a host may close the machine within leaveGame itself.
    events->listenTo("EVENT_GAME_CLOSED", Value(), onClosed, Value(GAME_CLOSED_LISTENER_ID));
    slots.leaveGame(true);
}

void travelWithinVenue(const std::shared_ptr<host::SlotsGame>& slots, const std::string& ui, const Value& clickFrom) {
    // Without the slots module the player counts as seated nowhere, and the road goes on to the
    // venue check and the seat pick.
    auto seated = slots ? slots->getCurrent() : nullptr;
    if (seated) {
        // Tested before the question of leaving, so a request for the machine already in use does
        // nothing even when that machine could be left.
        if (runtime::field(seated->getGameData(), "uiName") == Value(ui)) {
            say("already at " + ui);
            return;
        }
        if (slots->isActiveGame() && slots->canLeaveGame()) {
            switchMachines(*slots, ui, clickFrom);
        } else {
            say("the current machine cannot be left now, staying");
        }
        return;
    }
    auto world = hostModule<host::VindelEngine>();
    if (world && world->getVenueWorld().truthy()) {
        say("a 3D venue has no seat picking, nothing to do");
        return;
    }
    say("picking a seat at " + ui);
    pickASeat(ui, clickFrom);
}

void travelToVenue(const std::string& displayName, const std::string& ui, host::PortalManager& portal) {
    auto menu = hostModule<host::GamesMenu>(kCaller);
    // The menu turns the display name into the venue name the portal calls take. Without a menu
    // the value stays nil and the player stays, with the switch flag untouched.
    Value venue = menu ? menu->getCasinoNameFromDisplayName(displayName) : Value();
    if (!venue.isString()) {
        say("no venue name for \"" + displayName + "\", staying");
        return;
    }
    // Raised before either portal call, so it is already true when the portal starts to move the
    // player.
    setSwitchFlag(true);
    auto platform = hostModule<host::PlatformAppData>(kCaller);
    // An unknown version counts as 0 and takes the older road. With the limit at 111, version 110
    // travels to the venue alone, while 111 also passes the machine's name.
    double version = platform ? platform->getHardCodedAppVersion() : 0;
    if (version >= ENTER_VENUE_VERSION) {
        say("entering " + venue.asString() + " at " + ui);
        portal.enterVenue(Table::record({{"casinoVenueName", venue}, {"gameName", ui}, {"showLoadingScreen", true}}));
    } else {
        say("travelling to " + venue.asString() + " (app version " + runtime::numberText(version) +
            " opens no machine on arrival)");
        portal.travelCasinoWithoutPortal(Table::record({{"casinoVenueName", venue}}));
    }
}

}  // namespace

void travelToMachine(const std::string& machineUiName, const std::optional<std::string>& machineCasinoName,
                     const Value& clickFrom) {
    const std::string& ui = machineUiName;
    log(std::string(kCaller), ui, machineCasinoName ? Value(*machineCasinoName) : Value(), clickFrom);
    auto portal = hostModule<host::PortalManager>(kCaller);
    if (!portal) return;
    // Comes before any venue lookup: while the portal is shown, the listener of this event gets
    // the machine's name and no venue is needed.
    if (portal->isPortalShown()) {
        say("the portal is shown, it opens " + ui);
        dispatch("NAVIGATE_TO_MACHINE_EVENT", Value(Table::record({{"gameId", ui}, {"clickFrom", clickFrom}})));
        return;
    }
    std::string current = portal->getCurrentCasinoDisplayName();
    auto slots = hostModule<host::SlotsGame>(kCaller);
    std::optional<std::string> venue = machineCasinoName;
    bool sameVenue = false;
    // Only a caller that named no venue pays for a lookup. The games of the current venue are
    // tried first, and the menu is asked when they do not hold the machine.
    if (!venue) {
        sameVenue = inGamesData(slots, ui);
        if (!sameVenue) {
            // Asks for a games menu that offers this one function, so a host without it gives null
            // here and the travel ends with a log line.
            auto menu = hostModuleOffering<host::GamesMenu>(host::GamesMenu::kGetMachineCasinoByMachineUI);
            if (!menu) {
                say("the host cannot tell which venue holds " + ui + ", staying");
                return;
            }
            Value found = menu->getMachineCasinoByMachineUI(ui);
            if (!found.isString()) {
                say("no venue holds " + ui + ", staying");
                return;
            }
            venue = found.asString();
        }
    }
    // The order of the test matters: when sameVenue is true, venue may still be empty and must not
    // be read. When it is false, the steps above have filled venue or returned. Both sides of the
    // comparison are display names.
    if (sameVenue || *venue == current) {
        travelWithinVenue(slots, ui, clickFrom);
    } else {
        travelToVenue(*venue, ui, *portal);
    }
}

Value loadMachinesTravelingUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    auto m = Table::make();
    m->set("LEFT_GAME_TO_SWITCH_GAME", LEFT_GAME_TO_SWITCH_GAME);
    // bind converts the script arguments to the typed parameters, with the venue as an optional
    // one, so a script can leave it out as a C++ caller can.
    m->set("travelToMachine",
           Value(runtime::bind("travelToMachine",
                               [](const std::string& ui, std::optional<std::string> casino, const Value& clickFrom) {
                                   travelToMachine(ui, casino, clickFrom);
                               })));
    return Value(m);
}

}  // namespace orvo::MachinesTravelingUtils
