/*
 * Switches a 3D venue's flags through the host engine and gives the same functions and flag names
 * to scripts as a module table. Both public functions go through one helper, which writes a debug
 * line, looks the engine up anew on each call and hands it the whole flag list. No state is kept
 * here.
 */
#include "clientUtils/VenueFlagsUtil.h"

#include "host/modules/VindelEngine.h"
#include "runtime/Function.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::VenueFlagsUtil {

using runtime::Value;

namespace {

// `caller` serves the log lines only. `flags` goes to the host as it is, so an absent list stays
// distinct from an empty one.
void setFlags(const char* caller, const std::optional<std::vector<std::string>>& flags) {
    logDebug(std::string("VenueFlagsUtil.") + caller);
    auto venue = hostModuleOffering<host::VindelEngine>(host::VindelEngine::kSetVenueFlags);
    if (!venue) {
        logDebug(std::string("VenueFlagsUtil.") + caller + " - VindelEngine.setVenueFlags is not supported");
        return;
    }
    venue->setVenueFlags(flags);
}

}  // namespace

void resetVenueFlags() { setFlags("resetVenueFlags", std::nullopt); }

void setCasinoTrnVenueFlags() {
    setFlags("setCasinoTrnVenueFlags",
             std::vector<std::string>{VENUE_FLAG_AVATAR_HAS_SHADOW, VENUE_FLAG_AVATAR_HAS_LOWER_BODY,
                                      VENUE_FLAG_DISPATCH_ITEM_STATE_CHANGED});
}

Value loadVenueFlagsUtil(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    auto m = runtime::Table::make();
    for (const char* flag :
         {VENUE_FLAG_SUPPORT_GROUPS, VENUE_FLAG_AVATAR_HAS_LOWER_BODY, VENUE_FLAG_AVATAR_HAS_PROFILE_PIC,
          VENUE_FLAG_AVATAR_HAS_SHADOW, VENUE_FLAG_DISPATCH_ITEM_STATE_CHANGED, VENUE_FLAG_ENABLE_TAP_FOR_USER_PROFILE})
        m->set(flag, flag);
    // Both functions take and return nothing, so one closure form serves them; script arguments
    // are ignored and the script gets nil back.
    for (auto [name, fn] :
         {std::pair{"resetVenueFlags", &resetVenueFlags}, {"setCasinoTrnVenueFlags", &setCasinoTrnVenueFlags}})
        m->set(name, Value(runtime::Function::closure(
                         [fn](runtime::Args) -> Value {
                             fn();
                             return {};
                         },
                         name)));
    return Value(m);
}

}  // namespace orvo::VenueFlagsUtil
