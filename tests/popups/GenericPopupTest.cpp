/*
 * Opens the generic message popup with different opener records and checks its button states,
 * labels, text wrapping and the event each click sends. A record's buttonsParams list decides
 * which buttons can be pressed, and a press both sends a result event and closes the popup. The
 * events stay in the host's journal until it is cleared, so tests that do not clear it expect the
 * results of several openings in order.
 */
#include "popups/GenericPopup.h"

#include <gtest/gtest.h>

#include "host/scene/FrameEntity.h"
#include "popups/PopupFixture.h"

namespace {

using namespace popuptest;

struct GenericPopupTest : PopupFixture {
    // The first button has no buttonId and the second has 7, so one record covers both the default
    // result and a given one. Each call builds a new table, which lets a test change its own copy.
    static TableRef twoButtons() {
        return Table::record(
            {{"text", "Are you sure?"},
             {"popupClosedEventPrefix", "SHOP_"},
             {"buttonsParams", Value(Table::array({Value(Table::record({{"text", "Yes"}})),
                                                   Value(Table::record({{"text", "No"}, {"buttonId", 7}}))}))}});
    }
    // The cast gives access to props(); it yields null for an entity of another type, and the
    // tests use the result without a check.
    std::shared_ptr<host::FrameEntity> entity(const char* id) const {
        return std::dynamic_pointer_cast<host::FrameEntity>(scene()->get(id));
    }
    Value label(const char* holder) const { return scene()->get(holder)->get("btnTxt")->getText(); }
    // The buttonId of each result event of that id.
    std::vector<Value> results(const std::string& eventId) const {
        // Reads the sent events in order, one entry per click, with nil for an event that has no
        // buttonId.
        std::vector<Value> out;
        for (const auto& v : dispatched(eventId)) out.push_back(v.asTable()->get("buttonId"));
        return out;
    }
};

TEST_F(GenericPopupTest, TwoButtonsShowTheirLabelsAndEachClickReportsItsResultAndCloses) {
    struct Case {
        const char* button;
        Value result;
    };
    // Button ids combine the number of buttons and the position, so "btn2_1" is the first of two.
    // Without a buttonId the position is the result, here 1; the second gives its own 7, and the
    // close button gives 0.
    for (const Case& c : {Case{"btn2_1", 1}, Case{"btn2_2", 7}, Case{"closeBtn", 0}}) {
        SCOPED_TRACE(c.button);
        host.journal().clear();
        show("GenericPopup", twoButtons());
        ASSERT_TRUE(scene());
        EXPECT_EQ(entity("btsASE")->getState(), Value("twoBtnState"));
        EXPECT_EQ(entity("msgText")->getText(), Value("Are you sure?"));
        EXPECT_TRUE(entity("msgText")->props().multiLine);
        EXPECT_EQ(label("btn2_1_ent"), Value("Yes"));
        EXPECT_EQ(label("btn2_2_ent"), Value("No"));
        ASSERT_TRUE(press(c.button));
        EXPECT_EQ(results("SHOP_GENERIC_POPUP_BUTTON_CLICKED"), std::vector<Value>{c.result});
        EXPECT_FALSE(popups->isPopupShown());
        // The two buttons and the close button each lose their listener.
        EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 3u);
        // No sound and no analytics.
        EXPECT_EQ(count("Scene", "playSound"), 0u);
        EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
    }
}

TEST_F(GenericPopupTest, AReusedOpenerRecordGivesTheSamePopupTwice) {
    auto record = twoButtons();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        show("GenericPopup", record);
        EXPECT_EQ(entity("btsASE")->getState(), Value("twoBtnState"));
        ASSERT_TRUE(press("btn2_2"));
    }
    // Both rounds are listed because the journal is not cleared between them.
    EXPECT_EQ(results("SHOP_GENERIC_POPUP_BUTTON_CLICKED"), (std::vector<Value>{7, 7}));
    auto list = record->get("buttonsParams").asTable();
    EXPECT_EQ(list->length(), 2u);
    // Lists count from 1, so this is the "Yes" button. The default result must not be written back
    // into the opener's table: a second field here would mean the popup had changed it.
    EXPECT_EQ(list->get(1).asTable()->count(), 1u);  // still only its label
}

TEST_F(GenericPopupTest, OtherShapesOfTheRecord) {
    // No prefix, three buttons: the bare event id, no button-count state, ids "btn3_i".
    auto three = Table::array({Value(Table::make()), Value(Table::make()), Value(Table::make())});
    show("GenericPopup", Table::record({{"text", "Pick"}, {"buttonsParams", Value(three)}}), "GenericPopupThree.json");
    EXPECT_TRUE(entity("btsASE")->getState().isNil());
    ASSERT_TRUE(press("btn3_3"));
    // An empty button record is enough: the third button reports its position, 3.
    EXPECT_EQ(results("GENERIC_POPUP_BUTTON_CLICKED"), std::vector<Value>{3});

    // No buttonsParams at all: the close button alone, and no state.
    show("GenericPopup", Table::record({{"text", "Note"}}), "GenericPopup.json");
    EXPECT_TRUE(entity("btsASE")->getState().isNil());
    ASSERT_TRUE(press("closeBtn"));
    // The 3 is from the opening before; the close button adds the 0.
    EXPECT_EQ(results("GENERIC_POPUP_BUTTON_CLICKED"), (std::vector<Value>{3, 0}));

    // One button: its state.
    show("GenericPopup", Table::record({{"buttonsParams", Value(Table::array({Value(Table::make())}))}}));
    EXPECT_EQ(entity("btsASE")->getState(), Value("oneBtnState"));
    ASSERT_TRUE(press("btn1_1"));
}

TEST_F(GenericPopupTest, TheMessageWrapsUnlessIsMultiLinedIsFalse) {
    struct Case {
        const char* name;
        Value flag;
        bool wraps;
    };
    // Only the boolean false turns wrapping off. An absent flag and the text "no" both leave it
    // on.
    for (const Case& c : {Case{"false", false, false}, Case{"absent", {}, true}, Case{"a text", "no", true},
                          Case{"true", true, true}}) {
        SCOPED_TRACE(c.name);
        auto record = twoButtons();
        record->set("isMultiLined", c.flag);
        show("GenericPopup", record);
        EXPECT_EQ(entity("msgText")->props().multiLine, c.wraps);
        // Closes the popup so the next case starts with a new one.
        ASSERT_TRUE(press("closeBtn"));
    }
}

}  // namespace
