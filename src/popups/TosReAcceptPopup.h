#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Asks the player to accept the terms of service again: opens the terms and privacy pages on request, confirms
// the acceptance to the server and clears "tosReaccept" once the server has answered. The back key never closes
// it.
class TosReAcceptPopup : public PopupBase {
public:
    std::string_view className() const override { return "TosReAcceptPopup"; }
    void init(const TableRef& params) override;
    // Consumed in every state.
    Value onBackPressed() { return true; }

private:
    Value onAccept(runtime::Args args);
    Value onTerms(runtime::Args args);
    Value onPrivacy(runtime::Args args);
    Value onAnswer(runtime::Args args);
    void openLegal(const std::string& configKey, popupUtils::AppLink ownLink, const char* type);

    bool confirming_ = false;
};

}  // namespace orvo::popups
