/*
 * Offers an invite to friends and reports both the preview and the tap. init keeps the source
 * name, the amount and the filter from the parameters; the tap reports first, then starts a
 * sign-in or sends the game request, and closes the popup either way.
 */
#include "popups/FBInvitePopup.h"

#include "host/modules/ScriptUtils.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Function;
using runtime::Table;

void FBInvitePopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    sourceName_ = initParamsTable_->get("sourceName");
    encryptedAmount_ = initParamsTable_->get("encryptedAmount");
    Value filter = initParamsTable_->get("friendsFilter");
    // A missing or unknown filter becomes "none", and asString is reached only for a value equal
    // to one of the two texts.
    bool known = filter == Value("appUsers") || filter == Value("appNonUsers");
    friendsFilter_ = known ? filter.asString() : "none";
    wire("close", closer(Unwire::Entity));
    wire("inviteBtn", Function::method<&FBInvitePopup::onInvite, FBInvitePopup>("FBInvitePopup.onInvite"));
    showCentredNumber("chipsText", initParamsTable_->get("rewardAmount"));
    report("invites", "send_invite", "view_invite_preview", Table::record({{"sourceName", sourceName_}}));
}

Value FBInvitePopup::onInvite(runtime::Args) {
    report("invites", "send_invite", "view_invite_dialog", Table::record({{"sourceName", sourceName_}}));
    if (auto utils = orvo::hostModule<host::ScriptUtils>("FBInvitePopup")) {
        // Only a plain false means signed out; a host that cannot tell gets the request.
        if (utils->isConnectedToFB() == Value(false)) {
            // This tap only starts the sign-in; no request is sent on this path.
            utils->connectToFB();
        } else {
            utils->sendFBGameRequest(Value(
                Table::record({{"gameRequestData", encryptedAmount_}, {"gameRequestFilter", Value(friendsFilter_)}})));
        }
    }
    closePath(Unwire::Entity);
    return {};
}

}  // namespace orvo::popups
