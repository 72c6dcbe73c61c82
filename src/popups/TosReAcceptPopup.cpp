#include "popups/TosReAcceptPopup.h"

#include "host/modules/AppConfig.h"
#include "host/modules/Http.h"
#include "host/modules/WebUtils.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Function;
using runtime::Table;

void TosReAcceptPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    auto accept = Function::method<&TosReAcceptPopup::onAccept, TosReAcceptPopup>("TosReAcceptPopup.onAccept");
    wire("ok", accept);
    // The close button accepts too.
    wire("xBtn", accept);
    wire("tosBtn", Function::method<&TosReAcceptPopup::onTerms, TosReAcceptPopup>("TosReAcceptPopup.onTerms"));
    wire("ppBtn", Function::method<&TosReAcceptPopup::onPrivacy, TosReAcceptPopup>("TosReAcceptPopup.onPrivacy"));
}

void TosReAcceptPopup::openLegal(const std::string& configKey, popupUtils::AppLink ownLink, const char* type) {
    auto url = popupUtils::legalUrl(configKey, ownLink, "TosReAcceptPopup");
    report("legal", "link", "click_legal_link", Table::record({{"type", type}, {"clickFrom", "lobby"}}));
    if (!url) return;
    if (auto web = orvo::hostModule<host::WebUtils>("TosReAcceptPopup")) web->launchUrl(*url);
}

Value TosReAcceptPopup::onTerms(runtime::Args) {
    openLegal("termsOfServiceUrl", &host::AppProperties::getTOSLink, "terms_of_service");
    return {};
}

Value TosReAcceptPopup::onPrivacy(runtime::Args) {
    openLegal("privacyPolicyUrl", &host::AppProperties::getPrivacyLink, "privacy_policy");
    return {};
}

Value TosReAcceptPopup::onAccept(runtime::Args) {
    if (confirming_) return {};
    confirming_ = true;
    unwireAll(Unwire::Entity);
    auto http = orvo::hostModule<host::Http>("TosReAcceptPopup");
    if (!http) {
        // Nothing reached the server: the flag stays, so the terms are asked for again at the next start.
        closePath();
        return {};
    }
    // The popup waits for the answer: a request of a popup that is gone would never reach the server. The HTTP
    // layer answers every request, a time-out included, so the wait ends.
    http->sendRequestNew(http->getUrlForSubDomain("login") + "v2/mobile/tosConfirm", Value(shared_from_this()),
                         Function::method<&TosReAcceptPopup::onAnswer, TosReAcceptPopup>("TosReAcceptPopup.onAnswer"));
    return {};
}

Value TosReAcceptPopup::onAnswer(runtime::Args) {
    // Any answer, good or bad, ends the re-acceptance.
    if (auto config = orvo::hostModule<host::AppConfig>("TosReAcceptPopup")) config->setProperty("tosReaccept", false);
    closePath();
    return {};
}

}  // namespace orvo::popups
