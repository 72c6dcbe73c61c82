/*
 * Tests what popups share through their base class: defaults and links from an asset data file,
 * background sounds, and the lobby music around them. A small popup made for the tests uses those
 * pieces and little else. It is registered as a script and opened through the popup facility like
 * the others, so the record and scene passed to show decide which piece is at work. Results are
 * read from its record, the journal and the dispatched events.
 */
#include "popups/PopupBase.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopPopupModules.h"
#include "popups/PopupFixture.h"

namespace {

using namespace popuptest;
using orvo::popups::PopupBase;
using runtime::Function;

// A popup of the shared pieces alone: the sound its record names, its asset data, and "closeBtn" on the close path.
class PiecesPopup : public PopupBase {
public:
    static constexpr bool kUsesPopupUtils = true;
    // The sound is read from the record before the asset data fills it, so a default in that file
    // could not choose one. A record without "sound" starts none.
    void init(const TableRef& params) override {
        PopupBase::init(params);
        Value sound = params->get("sound");
        if (sound == Value("standard")) startSound(Sound::Standard);
        if (sound == Value("toggle")) startSound(Sound::Toggle);
        readAssetData();
        wire("closeBtn", Function::method<&PiecesPopup::onClose, PiecesPopup>("PiecesPopup.onClose"));
    }
    Value onClose(runtime::Args) {
        closePath();
        return {};
    }
};

struct PopupBaseTest : PopupFixture {
    // The script has to be registered under this name before a popup is shown, because that is
    // when it is loaded.
    PopupBaseTest() { testScripts->add("popups/PiecesPopup", orvo::popups::loadPopupScript<PiecesPopup>); }
    // Null when no popup is up, so a test should check it before reading the record.
    std::shared_ptr<PiecesPopup> popup() const {
        auto* state = popups->shownState();
        return state ? state->global("_module").as<PiecesPopup>() : nullptr;
    }
    // The sounds asked for, each as its id, "+loop" when looped.
    std::vector<std::string> sounds(const char* call) const {
        std::vector<std::string> out;
        // Not every call has a third argument, so the size is checked before the loop flag is
        // read.
        for (const auto& c : host.journal().callsOf("Scene", call))
            out.push_back(runtime::toText(c.args.at(1)) + (c.args.size() > 2 && c.args[2].truthy() ? "+loop" : ""));
        return out;
    }
    // The music states in the order they were sent, so a popup that mutes and restores gives
    // "off", "on".
    std::vector<Value> music() const {
        std::vector<Value> out;
        for (const auto& v : dispatched("TOGGLE_LOBBY_BG_MUSIC")) out.push_back(v.asTable()->get("musicState"));
        return out;
    }
};

// A field that is absent or false takes the file's value: "title" is filled in and "amount" goes
// from false to 10. The record's own "mine" is kept.
TEST_F(PopupBaseTest, AssetDataFillsAbsentOrFalseFieldsAndWiresItsLinks) {
    show("PiecesPopup", Table::record({{"given", "mine"}, {"amount", false}}), "PopupPieces.json");
    auto p = popup();
    ASSERT_TRUE(p);
    const auto& record = p->initParamsTable();
    EXPECT_EQ(record->get("title"), Value("Default title"));
    EXPECT_EQ(record->get("amount"), Value(10));
    EXPECT_EQ(record->get("given"), Value("mine"));

    // The missing link button is told; the other one still opens its URL.
    auto alerts = host.journal().callsOf("Alerts", "showSimpleAlert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].args, (runtime::Values{"Popup Error", "link button missingBtn is missing", "OK", true}));
    ASSERT_TRUE(press("linkBtn"));
    EXPECT_EQ(host.module<host::DesktopWebUtils>()->launched(), std::vector<std::string>{"https://example.com/help"});
    EXPECT_TRUE(popups->isPopupShown());
}

TEST_F(PopupBaseTest, WithoutAnAssetDataFileThereAreNoDefaultsAndNoLinks) {
    // The same scene as in the test above, but with a folder that holds no asset data, so any
    // difference comes from the missing file.
    popups->setEntry("PiecesPopup", {"PiecesPopup", kPopupScenes + "/PopupPieces.json", "/nowhere/"});
    show("PiecesPopup");
    ASSERT_TRUE(popup());
    EXPECT_TRUE(popup()->initParamsTable()->get("title").isNil());
    EXPECT_EQ(count("Alerts", "showSimpleAlert"), 0u);
    EXPECT_EQ(count("Scene", "addEventListener"), 1u);  // the close button alone
}

// The standard sound plays "bg" and a looped "bg_loop" in both scenes, and leaves the music alone.
// The toggle depends on the scene: with "PopupPieces.json" it plays "bg" and turns the music off
// until the popup closes, with "GenericPopup.json" it does nothing.
TEST_F(PopupBaseTest, BackgroundSoundsAndTheLobbyMusicAroundThem) {
    struct Case {
        const char* sound;
        const char* scene;
        std::vector<std::string> played;
        std::vector<Value> musicAtOpen;
        std::vector<std::string> stopped;
    };
    for (const Case& c : {Case{"standard", "PopupPieces.json", {"bg", "bg_loop+loop"}, {}, {}},
                          Case{"standard", "GenericPopup.json", {"bg", "bg_loop+loop"}, {}, {}},
                          Case{"toggle", "PopupPieces.json", {"bg"}, {"off"}, {"bg"}},
                          Case{"toggle", "GenericPopup.json", {}, {}, {}}}) {
        SCOPED_TRACE(std::string(c.sound) + " " + c.scene);
        host.journal().clear();
        show("PiecesPopup", Table::record({{"sound", c.sound}}), c.scene);
        EXPECT_EQ(sounds("playSound"), c.played);
        EXPECT_EQ(music(), c.musicAtOpen);
        ASSERT_TRUE(press("closeBtn"));
        // Closing adds "on" where opening sent "off". Where opening sent nothing, closing must
        // send nothing either.
        auto after = c.musicAtOpen;
        if (!after.empty()) after.push_back("on");
        EXPECT_EQ(music(), after);
        EXPECT_EQ(sounds("stopSound"), c.stopped);
        EXPECT_FALSE(popups->isPopupShown());
    }
}

}  // namespace
