#pragma once

#include <memory>
#include <string>

#include "popups/PopupBase.h"

namespace orvo::popups {

// One item of the server-driven sales content (a store page, an offer, a limited-time sale): its texts, buy,
// sale, store, terms and close buttons, the sale's count-down, the VIP layer, the player's name and store level, a
// progressive jackpot and the loyalty widgets. A scene without an entity lacks that feature. No analytics.
class CDSPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Events", "AppConfig",    "Analytics",         "ScriptUtils",
                                               "Alerts", "WebUtils",     "ServerTimeManager", "CDSHandler",
                                               "Velmar", "AppProperties"};
    static constexpr bool kUsesPopupUtils = true;

    std::string_view className() const override { return "CDSPopup"; }
    void init(const TableRef& params) override;
    void release() override;

    // The count-down text: hours (all of them, past 24 too), minutes and seconds, or with `minutesOnly` minutes
    // and seconds of the hour, each two digits at least. A count that is no number, or negative, reads 0.
    static std::string countdownText(const Value& secondsLeft, bool minutesOnly);
    // What the jackpot counter shows at `now`: its even climb from `startSum` at `startTime` to `endSum` at
    // `endTime`, rounded up, never below 0.
    static double jackpotValue(double startTime, double endTime, double startSum, double endSum, double now);

private:
    void wireButtons();
    void showVip();
    void showLoyaltyWidgets();
    void startJackpot();
    void close();

    Value onClose(runtime::Args args);
    Value onCuePoint(runtime::Args args);
    Value onBuy(runtime::Args args);
    Value onSale(runtime::Args args);
    Value onStore(runtime::Args args);
    Value onTerms(runtime::Args args);
    Value onTick(runtime::Args args);
    Value onTimesUp(runtime::Args args);
    void showCountdown(const Value& secondsLeft);
    void listen(const char* eventId, const runtime::FunctionRef& handler);

    Value flowId_;
    Value sourceName_;
    Value contentType_;
    Value vipLevel_;
    Value velmar_;
    // Only the widget scene this popup made is released with it: another sales popup may hold one of that name.
    std::shared_ptr<host::Scene> widgetScene_;
};

}  // namespace orvo::popups
