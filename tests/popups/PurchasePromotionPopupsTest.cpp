#include <gtest/gtest.h>

#include "popups/PopupFixture.h"

namespace {

using namespace popuptest;

struct PurchasePromotionPopupsTest : PopupFixture {
    // Of the journal's calls, the position of the first one of that module and call.
    size_t firstAt(const char* module, const char* call) const {
        const auto& calls = host.journal().calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].module == module && calls[i].call == call) return i;
        return calls.size();
    }
};

TEST_F(PurchasePromotionPopupsTest, InnerGameReportsThePromotionAndPlayOpensTheMachine) {
    host.analytics()->values().gameBrand = "Lucky Reels";
    host.analytics()->values().xp = 10;
    auto record = Table::record({{"gameId", "reels7"},
                                 {"flowId", "f1"},
                                 {"sourceName", "portal"},
                                 {"ruleId", "r1"},
                                 {"mainResourceName", "promoRes"},
                                 {"id", "c5"},
                                 {"contentType", "promo"}});
    show("InnerGamePopup", record);
    EXPECT_EQ(reportNames(), std::vector<std::string>{"CDS/playSlot/viewPopup"});
    auto view = paramsOf("viewPopup");
    EXPECT_EQ(view->count(), 10u);
    EXPECT_EQ(view->get("gameBrand"), Value("Lucky Reels"));
    EXPECT_EQ(view->get("asset"), Value("promoRes"));
    EXPECT_EQ(view->get("cName"), Value("c5"));
    EXPECT_EQ(view->get("cType"), Value("promo"));
    EXPECT_EQ(host.journal().callsOf("Analytics", "getGameBrand").at(0).args, runtime::Values{"reels7"});

    host.journal().clear();
    ASSERT_TRUE(press("ok"));
    EXPECT_EQ(reportNames().back(), "CDS/playSlot/clickPlay");
    EXPECT_EQ(paramsOf("clickPlay")->count(), 10u);
    auto navigate = dispatched("NAVIGATE_TO_MACHINE_EVENT");
    ASSERT_EQ(navigate.size(), 1u);
    EXPECT_EQ(navigate[0].asTable()->get("gameId"), Value("reels7"));
    EXPECT_EQ(navigate[0].asTable()->get("clickFrom"), Value("slotPromoOnPortal"));
    EXPECT_LT(firstAt("Analytics", "reportAnalytics"), firstAt("Events", "dispatch"));
    EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 2u);
    EXPECT_FALSE(popups->isPopupShown());

    // The close button sends neither the report nor the event.
    show("InnerGamePopup", record);
    host.journal().clear();
    ASSERT_TRUE(press("close"));
    EXPECT_EQ(reportNames().size(), 3u);
    EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
    EXPECT_TRUE(dispatched("NAVIGATE_TO_MACHINE_EVENT").empty());
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(PurchasePromotionPopupsTest, SlotComingSoonReportsTheChoiceAndCloses) {
    const std::pair<const char*, const char*> cases[] = {
        {"closeBtn", "comingSoonSlot/dialog/closeDialog"},
        {"xBtn", "comingSoonSlot/dialog/closeDialog"},
        {"ok", "comingSoonSlot/dialog/showMe"},
    };
    for (const auto& [button, report] : cases) {
        SCOPED_TRACE(button);
        size_t before = host.analytics()->reports().size();
        host.journal().clear();
        show("SlotComingSoonPopup", Table::record({{"gameBrand", "Gold Rush"}}));
        ASSERT_TRUE(press(button));
        auto names = reportNames();
        EXPECT_EQ(std::vector<std::string>(names.begin() + before, names.end()),
                  (std::vector<std::string>{"comingSoonSlot/iso/viewDialog", report}));
        for (size_t i = before; i < names.size(); ++i) {
            const auto& params = host.analytics()->reports()[i].params;
            EXPECT_EQ(params->count(), 1u);
            EXPECT_EQ(params->get("gameBrand"), Value("Gold Rush"));
        }
        EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 3u);
        EXPECT_EQ(count("Popup", "showPopup"), 1u);  // its own opening only: it opens nothing
        EXPECT_FALSE(popups->isPopupShown());
    }
}

}  // namespace
