#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The result of a race bonus game: the racer, the credits, the score and the total win; it collects the race's
// cheque. Nothing won: it cancels itself and is never shown.
class BonusRaceSummary : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Analytics", "GrantCollector"};
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "BonusRaceSummary"; }
    void init(const TableRef& params) override;
    Value moduleInitAnswer() override { return cancelled_ ? "fail" : "success"; }

private:
    void show();
    void reportSummary() const;
    Value onCollect(runtime::Args);

    Value chequeId_;
    bool cancelled_ = false;
};

}  // namespace orvo::popups
