/*
 * Supplies the data of the ACS feature to SmartAssetLaunchCmd and takes the request's base from
 * the host's closet API.
 */
#include "features/orvo/orvo/control/StartApiAndLaunchACSCmd.h"

#include "host/modules/Http.h"
#include "util/hostModule.h"

namespace orvo {

// The static is built on the first call and shared by later ones, so the returned reference stays
// valid.
const SmartAssetLaunchCmd::Feature& StartApiAndLaunchACSCmd::feature() const {
    // The sub-domain only fills the mandatory field: getUrl names the base.
    static const Feature acs{"enableAvatarFeature",
                             "closet_ent",
                             "closet",
                             "acs",
                             "closetweb",
                             "ACS",
                             nullptr,
                             "acsId",
                             {{"Closet", "closet", false}, {"ACS", "acs", true}},
                             false,
                             "ACS",
                             "error_avatars_acs_api"};
    return acs;
}

std::string StartApiAndLaunchACSCmd::getUrl() {
    // Replaces the base class's cached sub-domain lookup, and its isHttps rewriting with it.
    std::string base;
    if (auto http = hostModule<host::Http>("StartApiAndLaunchACSCmd:getUrl")) base = http->getClosetApiUrl();
    return base + runtime::toText(api) + "/" + runtime::toText(action);
}

// onResponse has already reported the failure, so only the command's end is left to do.
void StartApiAndLaunchACSCmd::onFailed(const Value&) {
    logDebug("StartApiAndLaunchACSCmd:onFailed");
    error();
}

}  // namespace orvo
