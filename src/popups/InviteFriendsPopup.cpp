/*
 * Turns an invite press into a share sheet with a link. onInvite goes straight to openShare when
 * the app configuration holds a link; otherwise it requests one, and onLinkAnswer keeps it in
 * shareLink_ and in the configuration before calling openShare. onShareClosed then reports the
 * sent invite with the token cut from that link. openingNativeShareInProgress_ is set by the
 * press, so each road out of the request or the sharing has to clear it, or later presses would be
 * ignored.
 */
#include "popups/InviteFriendsPopup.h"

#include "host/modules/AppConfig.h"
#include "host/modules/AppProperties.h"
#include "host/modules/Http.h"
#include "host/modules/Popup.h"
#include "host/modules/ScriptUtils.h"
#include "runtime/NumberText.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Function;
using runtime::Table;

namespace {

constexpr const char* kLinkKey = "inviteDeepLink";
constexpr std::string_view kTokenMarker = "?dlp=";

// The cached link; an empty text counts as none, so that the next press asks the server again.
std::string cachedLink() {
    // A missing module and a missing key both end up as the empty text, which callers read as "no
    // link yet".
    auto config = orvo::hostModule<host::AppConfig>();
    auto link = config ? config->getString(kLinkKey) : std::nullopt;
    return link.value_or("");
}

}  // namespace

void InviteFriendsPopup::init(const TableRef& params) {
    PopupBase::init(params);
    rewardAmount_ = initParamsTable_->get("rewardAmount");
    id_ = initParamsTable_->get("id");
    sourceName_ = initParamsTable_->get("sourceName");
    wire("xBtn", closer(Unwire::Entity));
    wire("ok", Function::method<&InviteFriendsPopup::onInvite, InviteFriendsPopup>("InviteFriendsPopup.onInvite"));
    wire("info", Function::method<&InviteFriendsPopup::onInfo, InviteFriendsPopup>("InviteFriendsPopup.onInfo"));
    showCentredNumber("amount", rewardAmount_);
    report("invites", "native", "view_invite_preview", Table::record({{"clickFrom", sourceName_}}));
}

Value InviteFriendsPopup::onInvite(runtime::Args) {
    if (openingNativeShareInProgress_) return {};
    openingNativeShareInProgress_ = true;
    if (!cachedLink().empty()) {
        openShare();
        return {};
    }
    auto http = orvo::hostModule<host::Http>("InviteFriendsPopup");
    if (!http) {
        // No request went out, so no answer will come to clear the flag.
        openingNativeShareInProgress_ = false;
        return {};
    }
    auto query = Table::make();
    // The offer id goes as text (a whole number without a fraction); an absent one is left out, not sent as "nil".
    if (!id_.isNil())
        query->set("offerId",
                   id_.isNumber() ? Value(runtime::numberText(id_.asNumber())) : Value(runtime::toText(id_)));
    http->sendRequestNew(
        http->getUrlForSubDomain("login") + "v2/invites/singularLink", Value(shared_from_this()),
        Function::method<&InviteFriendsPopup::onLinkAnswer, InviteFriendsPopup>("InviteFriendsPopup.onLinkAnswer"),
        "GET", Value(query));
    return {};
}

Value InviteFriendsPopup::onLinkAnswer(runtime::Args args) {
    const Value& response = runtime::argAt(args, 0);
    // The link is nested: the response's payload is an envelope, and the envelope's own payload is
    // the link text.
    Value envelope = runtime::field(response, "payload");
    Value link = runtime::field(envelope, "payload");
    // Only a non-empty text is a link: anything else stored here would be shared to friends from now on.
    bool good = runtime::field(response, "success").truthy() && link.isString() && !link.asString().empty();
    if (good) {
        // Set before openShare, so this popup can share the link even when the configuration
        // module is missing and nothing is stored.
        shareLink_ = link.asString();
        if (auto config = orvo::hostModule<host::AppConfig>("InviteFriendsPopup")) config->setProperty(kLinkKey, link);
        openShare();
        return {};
    }
    orvo::log("InviteFriendsPopup - singularLink failed");
    // An answer with no payload at all is only logged, not reported.
    if (!envelope.isNil()) report("invites", "singularLinkFailed", "client_error");
    openingNativeShareInProgress_ = false;
    return {};
}

void InviteFriendsPopup::openShare() {
    auto app = orvo::hostModule<host::AppProperties>("InviteFriendsPopup");
    std::string text = "Come play " + (app ? app->getAppName() : std::string()) +
                       " with me and let\xE2\x80\x99s win real prizes together!";
    // The configuration is read only while shareLink_ is empty. Keeping the link here also gives
    // onShareClosed the same text that was shared.
    if (shareLink_.empty()) shareLink_ = cachedLink();
    if (!shareLink_.empty())
        if (auto popup = orvo::hostModule<host::Popup>("InviteFriendsPopup"))
            popup->shareItem(text, shareLink_, Value(shared_from_this()),
                             Function::method<&InviteFriendsPopup::onShareClosed, InviteFriendsPopup>(
                                 "InviteFriendsPopup.onShareClosed"),
                             sourceName_);
    // Also reached when no link or no Popup module was found, so a press that shared nothing does
    // not block the next one.
    openingNativeShareInProgress_ = false;
}

Value InviteFriendsPopup::onShareClosed(runtime::Args args) {
    // Anything but a truthy isCancelled counts as a sent invite.
    if (runtime::field(runtime::argAt(args, 0), "isCancelled").truthy()) return {};
    auto params = Table::record({{"clickFrom", sourceName_}});
    // Everything after the first marker is the token: a link ending in "?dlp=abc" gives "abc", and
    // one ending in "?dlp=abc&x=1" gives "abc&x=1". Without the marker the report goes out with no
    // deeplink_token.
    if (auto at = shareLink_.find(kTokenMarker); at != std::string::npos)
        params->set("deeplink_token", shareLink_.substr(at + kTokenMarker.size()));
    report("invites", "native", "invite_sent", params);
    return {};
}

Value InviteFriendsPopup::onInfo(runtime::Args) {
    auto utils = orvo::hostModule<host::ScriptUtils>("InviteFriendsPopup");
    auto app = orvo::hostModule<host::AppProperties>("InviteFriendsPopup");
    if (utils && app) utils->openSingleFAQ(app->getHelpshiftInvitesFAQId());
    return {};
}

}  // namespace orvo::popups
