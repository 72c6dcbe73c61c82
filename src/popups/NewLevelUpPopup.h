#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The new level with its bonus and the next level's maximum bet. It closes by itself ten seconds of frame time
// after its own "POPUP_LOADED", and every close collects the bonus cheque once (when the bonus comes as a cheque).
class NewLevelUpPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Events", "AppConfig", "GrantCollector", "Alerts", "Analytics"};
    static constexpr double kSecondsOnScreen = 10;
    std::string_view className() const override { return "NewLevelUpPopup"; }
    void init(const TableRef& params) override;
    void update(double dt);
    void release() override;

private:
    Value onPopupLoaded(runtime::Args args);
    Value onClose(runtime::Args);
    void close();
    void stopListening();

    Value popupId_;
    Value chequeId_;
    double timeLeft_ = kSecondsOnScreen;
    bool counting_ = false;
    bool listening_ = false;
    bool closing_ = false;
};

}  // namespace orvo::popups
