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

protected:
    virtual void doShowSimpleAlert(const std::string& title, const std::string& text, const std::string& button,
                                   bool flag) = 0;
};

}  // namespace host
