/*
 * Exercises the popup helpers: where a fly-out starts, how a text is centred, character spacing,
 * string splitting, table dumps and the sales report record. The tests share a fixture that builds
 * a host, makes a script state current, mounts the app's catalog and loads globals, so the helpers
 * can be called straight from C++. Positions are read back from the scene entities and messages
 * from the host's printed lines. The constructor does not require popupUtils; the one test about
 * loading it does that itself.
 */
#include "popupUtils.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopModules.h"
#include "host/modules/Alerts.h"
#include "host/scene/FrameEntity.h"
#include "host/scene/FrameGameScene.h"
#include "host/test/TestHost.h"
#include "registerApp.h"
#include "runtime/Function.h"
#include "util/globalsBase.h"

namespace {

using namespace orvo;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes/popups/";

// A develop build's script state with the app's catalog, current for the whole test; scenes of the popup files.
struct PopupUtilsTest : ::testing::Test {
    host::TestHost host{{.withPlatformAppData = true, .developVersion = true}};
    std::shared_ptr<runtime::ModuleCatalog> catalog = std::make_shared<runtime::ModuleCatalog>();
    runtime::ScriptState& state = host.createState("popup");
    runtime::CurrentState current{state};
    std::shared_ptr<host::FrameGameScene> scenes = host.module<host::FrameGameScene>();
    std::vector<std::shared_ptr<host::Scene>> loaded;  // released at the end, as a popup's scene is
    // Declared last because members are built in order of declaration: load() uses scenes and
    // appends to loaded, so both must already exist.
    std::shared_ptr<host::Scene> pieces = load("PopupPieces.json");

    PopupUtilsTest() {
        registerApp(*catalog);
        state.mount("", catalog);
        state.setSearchPath("?;util/?;");
        state.require("globals");
        // Drops what loading globals printed, since several tests compare the whole list of
        // printed lines.
        host.clearPrinted();
    }
    ~PopupUtilsTest() override {
        // The body of a destructor runs before the members go, so the scenes are released while
        // the host still exists.
        for (auto& s : loaded) s->release();
    }
    std::shared_ptr<host::Scene> load(const std::string& file) {
        auto scene = scenes->createFromFile(Value(kScenes + file), Value(""));
        loaded.push_back(scene);
        return scene;
    }
    double x(const char* id) { return pieces->get(id)->x(); }
};

TEST_F(PopupUtilsTest, TheFlyOutStartsAtTheMarkerElseTheRectangleCentreElseTheOrigin) {
    auto rect = Table::record({{"popupX", 0}, {"popupY", 0}, {"popupWidth", 600}, {"popupHeight", 400}});
    // A rectangle counts only when complete: without popupHeight the start is 0,0, not half the
    // width.
    auto noHeight = Table::record({{"popupX", 0}, {"popupY", 0}, {"popupWidth", 600}});
    auto plain = load("TestPopup.json");
    struct Case {
        const char* name;
        std::shared_ptr<host::Scene> scene;
        TableRef record;
        popupUtils::DobbersStart want;
    };
    // The marker wins over a rectangle and brings its own scale, 0.5 here. The rectangle's centre
    // is 0 + 600 / 2 = 300 and 0 + 400 / 2 = 200 and needs no scene. Each row without a marker
    // expects scale 1.
    for (const Case& c :
         {Case{"marker", pieces, rect, {100, 250, 0.5}}, Case{"rectangle", plain, rect, {300, 200, 1}},
          Case{"no popupHeight", plain, noHeight, {0, 0, 1}}, Case{"no scene", nullptr, rect, {300, 200, 1}},
          Case{"nothing", nullptr, nullptr, {0, 0, 1}}}) {
        SCOPED_TRACE(c.name);
        auto got = popupUtils::onCollectGetDobbersMarker(c.scene, c.record);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.scale, c.want.scale);
    }
    // The UI library's twin passes its own fallback.
    auto twin = popupUtils::flyOutStart(plain, [] { return popupUtils::Point{568, 320}; });
    EXPECT_EQ(twin.x, 568);
    EXPECT_EQ(twin.scale, 1);

    auto record = popupUtils::dobbersParams({100, 250, 0.5});
    EXPECT_EQ(runtime::field(record->get("startingPoint"), "x"), Value(100));
    EXPECT_EQ(runtime::field(record->get("startingPoint"), "y"), Value(250));
    EXPECT_EQ(record->get("scale"), Value(0.5));
}

TEST_F(PopupUtilsTest, ATextIsCentredWithItsItemsOnTheMarkerOfItsTextArea) {
    // Item, text and item are laid side by side from 0: the text begins at 20 and the right item
    // at 120, which leaves 30 for it in a group of 150. The area then lands at 400 - 75 / 2 =
    // 362.5, with the marker at 400.
    popupUtils::centerTextOnPopUp(pieces, "amount");
    EXPECT_EQ(x("leftItem"), 0);
    EXPECT_EQ(x("amount"), 20);
    EXPECT_EQ(x("rightItem"), 120);
    // The group is 150 wide, 75 at the area's scale: half of it left of the marker.
    EXPECT_EQ(x("textArea"), 362.5);

    // "textArea2" has no "centerPopUp2": it is centred on "centerPopUp".
    popupUtils::centerTextOnPopUp(pieces, "amount2");
    EXPECT_EQ(x("textArea2"), 375);

    // Not inside a text area, or no such text: nothing moves.
    double before = x("plain");
    popupUtils::centerTextOnPopUp(pieces, "amount3");
    popupUtils::centerTextOnPopUp(pieces, "missing");
    popupUtils::centerTextOnPopUp(nullptr, "amount");
    EXPECT_EQ(x("plain"), before);

    // The suffix is the id from its ninth character on, as the popups have always read it.
    for (auto [id, suffix] :
         {std::pair{"textArea2", "2"}, {"textArea", ""}, {"textAreaBig", "Big"}, {"my_textArea2", "rea2"}})
        EXPECT_EQ(popupUtils::textAreaSuffix(id), suffix) << id;
}

TEST_F(PopupUtilsTest, TheDefaultCharSpacingComesFromTheSceneFileIntoTheModelAndTheText) {
    auto holder = pieces->get("plain");
    auto model = Table::make();
    // The text is looked for inside holder; the spacing found goes into the model's fontSpacing
    // and onto the text entity as well.
    popupUtils::setDefaultCharSpacing(holder, "amount3", model);
    EXPECT_EQ(model->get("fontSpacing"), Value(3));
    EXPECT_EQ(pieces->get("amount3")->getCharSpacing(), 3);
    EXPECT_EQ(host.printed(), std::vector<std::string>{"setting amount3 with char spacing 3"});

    popupUtils::setDefaultCharSpacing(holder, "amount", model);  // not inside that entity
    EXPECT_EQ(host.printed().size(), 1u);
}

TEST_F(PopupUtilsTest, SplitStringCutsAtRunsOfSeparatorCharacters) {
    // Gives -1 for a piece that is no number, so a wrong cut cannot pass as 1 or 2.
    auto toNumber = Value(runtime::Function::closure(
        [](runtime::Args args) { return Value(runtime::toNumber(runtime::argAt(args, 0)).value_or(-1)); }));
    struct Case {
        Value text, separators, convert;
        std::vector<Value> want;
    };
    // Without separators the text is cut at spaces, tabs and newlines. A run counts as one cut,
    // and runs at either end give no empty piece, so "  a  b " has two pieces and "__" has none.
    for (const Case& c : {Case{"  a  b ", {}, {}, {"a", "b"}}, Case{"a_b__c", "_", {}, {"a", "b", "c"}},
                          Case{"1 2", {}, toNumber, {1, 2}}, Case{"a\tb\nc", {}, {}, {"a", "b", "c"}},
                          Case{"a%sb", "%", {}, {"a", "sb"}},  // plain characters, not a pattern class
                          Case{"__", "_", {}, {}}}) {
        SCOPED_TRACE(runtime::toText(c.text));
        auto got = popupUtils::splitString(c.text, c.separators, c.convert);
        ASSERT_EQ(got->length(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(got->get(i + 1), c.want[i]);
    }
    // Even "__", which gives no pieces, printed nothing; the debug line is for an empty or nil
    // text.
    EXPECT_TRUE(host.printed().empty());
    for (Value empty : {Value(""), Value()}) EXPECT_EQ(popupUtils::splitString(empty)->length(), 0u);
    EXPECT_EQ(host.printed(), std::vector<std::string>(2, "[DEBUG] splitString: input string is empty"));
}

TEST_F(PopupUtilsTest, PrintTableDumpsThroughThePlainPrintAndNeverAlerts) {
    popupUtils::printTable({});
    popupUtils::printTable(Value(Table::make()), "  ");
    auto nested = Table::record({{"a", 1}, {"t", Value(Table::record({{"b", true}}))}});
    nested->set("self", Value(nested));  // a cycle is not walked again
    popupUtils::printTable(Value(nested));
    nested->set("self", {});
    // Each level adds a tab. A plain value has its type in brackets, a nested table gets a line
    // for its key and then its contents, and the table met again gets the key line alone.
    EXPECT_EQ(host.printed(), (std::vector<std::string>{"Table is nil", "  \tEmpty Table", "\t[number]\ta\t = \t1",
                                                        "\tt\t = ", "\t\t[boolean]\tb\t = \ttrue", "\tself\t = "}));
    EXPECT_TRUE(host.journal().callsOf("Alerts", "showSimpleAlert").empty());
}

TEST_F(PopupUtilsTest, LoadingTheModuleReplacesTheFrameworksSplitStringAndPrintTable) {
    state.require("popupUtils");
    EXPECT_EQ(host.journal().callsOf("Host", "bindModule").back().args, runtime::Values{"GameEntity"});
    for (const char* name : {"onCollectGetDobbersMarker", "centerTextOnPopUp", "setDefaultCharSpacing"})
        EXPECT_TRUE(state.global(name).isFunction()) << name;
    host.clearPrinted();
    // The framework's forms now reach the popup's: plain separators, and a dump without the alert.
    auto pieces = orvo::splitString("a%sb", "%");
    EXPECT_EQ(pieces->length(), 2u);
    orvo::printTable(Value(Table::make()));
    EXPECT_TRUE(host.journal().callsOf("Alerts", "showSimpleAlert").empty());
    EXPECT_EQ(host.printed(), std::vector<std::string>{"\tEmpty Table"});

    // The local pieces above hides the fixture's scene, hence this->pieces. The call goes through
    // the script global with a nil record, so the scale of 0.5 comes from the marker.
    auto fly = (*state.global("onCollectGetDobbersMarker").asFunction())({Value(this->pieces), Value()});
    EXPECT_EQ(runtime::field(fly, "scale"), Value(0.5));
}

TEST_F(PopupUtilsTest, TheSalesReportRecordReadsThePlayersFiguresAtEachReportAndLeavesOutWhatIsAbsent) {
    auto& figures = host.module<host::DesktopAnalytics>()->values();
    figures.balance = 500;
    auto init = Table::record({{"flowId", "f1"}, {"mainResourceName", "sale.png"}, {"contentType", "offer"}});
    auto keys = [](const TableRef& t) {
        std::vector<std::string> out;
        t->forEach([&](const Value& k, const Value&) { out.push_back(runtime::toText(k)); });
        return out;
    };
    auto first = popupUtils::cdsBiParams(popupUtils::CdsBiSources::fromInit(init));
    // mainResourceName is reported as asset and contentType as cType. The comparison also fixes
    // the order in which the table yields its keys.
    EXPECT_EQ(keys(first), (std::vector<std::string>{"xp", "balance", "casinoLevel", "flowId", "asset", "cType"}));
    figures.balance = 750;
    EXPECT_EQ(popupUtils::cdsBiParams(popupUtils::CdsBiSources::fromInit(init))->get("balance"), Value(750));
    EXPECT_EQ(first->get("balance"), Value(500));

    // The purchase-success popup's own balance wins over the player's figure.
    auto sources = popupUtils::CdsBiSources::fromInit(init);
    sources.balance = 9000;
    EXPECT_EQ(popupUtils::cdsBiParams(sources)->get("balance"), Value(9000));
}

}  // namespace
