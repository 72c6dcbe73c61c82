#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Native alerts.
class Alerts : public HostModule {
public:
    static constexpr std::string_view kName = "Alerts";
    explicit Alerts(Journal& journal) : HostModule(kName, journal) {}
    // A one-button alert; `flag` is passed through to the platform.
    void showSimpleAlert(const std::string& title, const std::string& text, const std::string& button, bool flag) {
        journalled("showSimpleAlert", &Alerts::doShowSimpleAlert, title, text, button, flag);
    }
    // A two-button alert. The player's choice comes later, never during the call, as the bus event
    // "SCRIPT_ALERT_DISMISSED" with `buttonIndex` 0 for the first button and 1 for the second.
    void showInteractiveAlert(const std::string& title, const std::string& text, const std::string& firstButton,
                              const std::string& secondButton) {
        journalled("showInteractiveAlert", &Alerts::doShowInteractiveAlert, title, text, firstButton, secondButton);
    }

protected:
    virtual void doShowSimpleAlert(const std::string& title, const std::string& text, const std::string& button,
                                   bool flag) = 0;
    virtual void doShowInteractiveAlert(const std::string& title, const std::string& text,
                                        const std::string& firstButton, const std::string& secondButton) = 0;
};

}  // namespace host
