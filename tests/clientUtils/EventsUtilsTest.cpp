/*
 * Checks how the generic buttons of an event dialog are wired, what a press does and how the
 * listeners go away again. setGenericFunctionality finds a handler for each button on the owner it
 * is given; with a SharedPopupUtils as owner, a press runs the action and then closes the view, or
 * opens the help panel. The tests wire one loaded scene, press its buttons and read the journal,
 * the printed warnings, the entity states and the flags the view received. A press acts only after
 * wiring, and many buttons lose their listener with the first one.
 */
#include "clientUtils/EventsUtils.h"

#include <gtest/gtest.h>

#include <set>

#include "clientUtils/SharedPopupUtils.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopPopupModules.h"
#include "host/modules/Events.h"
#include "runtime/Class.h"
#include "tests/clientUtils/UxUtilsFixture.h"

namespace {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;
using testutil::Lines;
namespace eu = orvo::EventsUtils;

// A dialog view: it records the flags its onClose gets ("true" or "none").
struct View : runtime::Object, orvo::DialogOwner {
    // No flag is kept apart from false: the ok and close buttons pass true, while the action
    // buttons close the dialog without a flag.
    void onClose(std::optional<bool> flag) override { closes.push_back(flag ? (*flag ? "true" : "false") : "none"); }
    Value getSourceName() const override { return source; }
    Value flowId() const override { return flow; }
    Value assetData() const override { return assets; }
    Value initParamsTable() const override { return initParams; }
    Lines closes;
    Value source, flow, assets, initParams;
};

struct EventsUtilsTest : ::testing::Test, testutil::UxState {
    // This is the link upgradeNow opens while the host has AppResources; without that module it
    // turns to rateUsUrl.
    EventsUtilsTest() { host.settings().app.storeLink = "https://example.com/orvo/store"; }

    // The view's SharedPopupUtils, built as a dialog builds it.
    std::shared_ptr<orvo::SharedPopupUtils> utilsFor(const Value& owner, const Value& machine = {}) {
        // Without a machine the scope is an empty table, and playNow then closes the dialog
        // without sending an event.
        auto scope = machine.isNil() ? Table::make() : Table::record({{"machine", machine}});
        return runtime::make<orvo::SharedPopupUtils>(Table::record(
            {{"scene", Value(scene)}, {"selfReference", owner}, {"clickFrom", "eventDialog"}, {"scope", scope}}));
    }
    void wire(const Value& owner, TableRef extra = nullptr) {
        // Two of these params bring buttons of their own: the entry goldRush gives
        // playNow_goldRush, and the key link1 gives the button of that name.
        auto p = Table::record({{"sceneId", "eventDialog"},
                                {"selfReference", owner},
                                {"displayFlavour", 2},
                                {"linksMap", Table::record({{"link1", "https://example.org/rules"}})},
                                {"multiGameScope", Table::array({"goldRush"})}});
        if (extra) p->set("buttonIdToCallbackFunction", extra);
        eu::setGenericFunctionality(Value(p));
    }
    bool press(const char* button) { return scenes->pressButton(Value(scene), Value(button)); }
    bool wired(const char* button) {
        // An id without a frame entity behind it counts as not wired, just like a button without a
        // listener.
        auto e = std::dynamic_pointer_cast<host::FrameEntity>(scene->get(Value(button)));
        return e && host.module<host::Events>()->hasButtonListener(e->buttonKey());
    }
    std::string stateOf(const char* id) { return runtime::toText(scene->get(Value(id))->getState()); }
    // A set, so that a warning repeated for several buttons with the same handler counts once.
    std::set<std::string> warnings() const {
        auto lines = printedStarting("[WARN] ");
        return {lines.begin(), lines.end()};
    }
    Lines dispatchedIds() const {
        Lines out;
        for (const auto& c : host.journal().callsOf("Events", "dispatch")) out.push_back(runtime::toText(c.args[0]));
        return out;
    }
    Lines launched() const { return host.module<host::DesktopWebUtils>()->launched(); }

    // Loaded before the constructor's body runs, which works because the UxState base that load
    // belongs to is built earlier still.
    std::shared_ptr<host::Scene> scene = load("EventDialog.json");
};

}  // namespace

TEST_F(EventsUtilsTest, ASharedPopupUtilsOwnerWiresEveryGenericButtonButReadMore) {
    auto view = std::make_shared<View>();
    auto utils = utilsFor(Value(view));
    // Leaves only the lines printed by the wiring itself for the check on warnings.
    host.clearPrinted();
    wire(Value(utils));
    // SharedPopupUtils has no handler of this name, so the button stays unwired and gives the
    // single warning.
    EXPECT_EQ(warnings(), (std::set<std::string>{
                              "[WARN] EventsUtils:setGenericFunctionality couldn't find func:onReadMoreButtonClicked "
                              "on the self sent"}));
    // The displayFlavour of 2 becomes the state "flavour_2" on the flavourEnt entities, but not on
    // banner.
    EXPECT_EQ(stateOf("flavourEnt_header"), "flavour_2");
    EXPECT_EQ(stateOf("flavourEnt_footer"), "flavour_2");  // found below children too
    EXPECT_NE(stateOf("banner"), "flavour_2");
    EXPECT_FALSE(wired("readMoreBtn"));
    for (const char* id :
         {"ok", "close", "previewBtn", "storeBtn", "helpBtn", "closeBtn", "xBtn", "upgradeNow", "joinMatch",
          "openCloset", "openEvent", "openRewards", "playNow", "playNow_goldRush", "link1"})
        EXPECT_TRUE(wired(id)) << id;
}

TEST_F(EventsUtilsTest, TheOwnersHandlerReplacesTheCallersAndAMissingOneKeepsIt) {
    Lines mine, owners;
    auto extra = Table::record({{"ok", testutil::recorder(mine)}, {"extraBtn", testutil::recorder(mine)}});
    auto withOk = Table::record({{"onOKClicked", testutil::recorder(owners)}});
    wire(Value(withOk), extra);
    EXPECT_EQ(extra->get("ok"), withOk->get("onOKClicked"));  // written into the caller's own map
    press("ok");
    // For the same button the owner's handler wins over the caller's, so the press is recorded
    // once and only with the owner.
    EXPECT_EQ(owners.size(), 1u);
    EXPECT_TRUE(mine.empty());

    host.clearPrinted();
    auto extra2 = Table::record({{"ok", testutil::recorder(mine)}});
    // This owner lacks onOKClicked, so the caller's entry stays in the map and takes the press,
    // even though the missing name is still warned about.
    wire(Value(Table::record({{"onCloseClicked", testutil::recorder(owners)}})), extra2);
    EXPECT_EQ(warnings().count("[WARN] EventsUtils:setGenericFunctionality couldn't find func:onOKClicked on the "
                               "self sent"),
              1u);
    EXPECT_EQ(warnings().size(), 11u);  // every distinct handler name but onCloseClicked
    press("ok");
    EXPECT_EQ(mine.size(), 1u);
}

TEST_F(EventsUtilsTest, WithoutRootOrOwnerOrRecordNothingIsWired) {
    eu::setGenericFunctionality(Value());
    EXPECT_EQ(printedStarting("EventsUtils:setGenericFunctionality got param table nil").size(), 1u);
    // This call lacks the owner, and the next one names a scene that can't be found. Both end in
    // the same warning, hence two lines with this opening, while nil params have a message of
    // their own.
    eu::setGenericFunctionality(Value(Table::record({{"sceneId", "eventDialog"}})));
    eu::setGenericFunctionality(Value(Table::record({{"sceneId", "noSuchScene"}, {"selfReference", true}})));
    EXPECT_EQ(printedStarting("[WARN] EventsUtils:init couldnt find mandatory params. 'rootEnt' = ").size(), 2u);
    EXPECT_EQ(printedStarting("[WARN] EventsUtils:init couldnt find mandatory params. 'rootEnt' = nil 'sceneId' = "
                              "noSuchScene, 'selfReference' = true")
                  .size(),
              1u);
    EXPECT_FALSE(wired("ok"));
    // The flavour wasn't applied either, so the check on the params comes before any change to the
    // scene.
    EXPECT_NE(stateOf("flavourEnt_header"), "flavour_2");
}

// Each button pressed twice: what it does, the flag the view's onClose gets, and whether the second press acts.
TEST_F(EventsUtilsTest, EachGenericButtonActsClosesAndDropsItsListenerAsItsRowSays) {
    struct Row {
        const char* button;
        const char* close;  // the view's onClose flag
        // When true, a second press acts again and gives a second close.
        bool keepsListener;
        std::function<void(EventsUtilsTest&)> check;
    };
    auto sentOnce = [](const char* id) {
        return [id](EventsUtilsTest& t) { EXPECT_EQ(t.dispatchedIds(), (Lines{id})); };
    };
    auto nothing = [](EventsUtilsTest& t) { EXPECT_TRUE(t.dispatchedIds().empty()); };
    // The ok and close buttons send nothing and close with true. The others run an action and
    // close without a flag. Only playNow and upgradeNow keep their listener.
    const Row rows[] = {
        {"ok", "true", false, nothing},
        {"close", "true", false, nothing},
        {"closeBtn", "true", false, nothing},
        {"xBtn", "true", false, nothing},
        {"playNow", "none", true,
         [](EventsUtilsTest& t) {  // the portal shows: travel goes through it
             EXPECT_EQ(t.dispatchedIds(), (Lines{"NAVIGATE_TO_MACHINE_EVENT"}));
         }},
        {"playNow_goldRush", "none", false,
         [](EventsUtilsTest& t) {
             auto c = t.host.journal().callsOf("Events", "dispatch");
             ASSERT_EQ(c.size(), 1u);
             EXPECT_EQ(runtime::field(c[0].args[1], "gameId"), Value("goldRush"));
             EXPECT_EQ(runtime::field(c[0].args[1], "clickFrom"), Value("eventDialog"));
         }},
        {"previewBtn", "none", false,
         [](EventsUtilsTest& t) {
             auto c = t.host.journal().callsOf("CDSHandler", "internalTrigger");
             ASSERT_EQ(c.size(), 1u);
             // The trigger is named after the source the view gives, which the loop below sets.
             EXPECT_EQ(c[0].args[0], Value("eventsSource"));
         }},
        {"upgradeNow", "none", true,
         [](EventsUtilsTest& t) { EXPECT_EQ(t.launched().back(), "https://example.com/orvo/store"); }},
        {"joinMatch", "none", false, sentOnce("SHOW_TOURNAMENTS_ENTER_MATCHES")},
        {"openCloset", "none", false,
         [](EventsUtilsTest& t) {
             auto c = t.host.journal().callsOf("Events", "dispatch");
             ASSERT_EQ(c.size(), 1u);
             EXPECT_EQ(c[0].args[0], Value("OPEN_THE_CLOSET"));
             EXPECT_EQ(runtime::field(c[0].args[1], "clickFrom"), Value("eventDialog"));
         }},
        {"openEvent", "none", false, sentOnce("OPEN_THE_EVENT_springFest")},
        {"openRewards", "none", false,
         [](EventsUtilsTest& t) { EXPECT_EQ(t.host.journal().callsOf("GameFrame", "showRewards").size(), 1u); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        // The scene is wired anew for each row with a view of its own, so closes counts that row's
        // presses alone.
        auto view = std::make_shared<View>();
        view->source = Value("eventsSource");
        // openEvent reads the name from params inside the init params and appends it, giving
        // OPEN_THE_EVENT_springFest.
        view->initParams = Value(Table::record({{"params", Table::record({{"eventName", "springFest"}})}}));
        auto utils = utilsFor(Value(view), Value("goldRush"));
        wire(Value(utils));
        // Cleared after the wiring, so the row's check sees only what the press caused.
        host.journal().clear();
        ASSERT_TRUE(press(row.button));
        // Has to come before the second press, since a button that keeps its listener would send
        // its event again.
        row.check(*this);
        EXPECT_EQ(view->closes, (Lines{row.close}));
        // The result isn't asserted, because for most rows no listener is left to take the press.
        press(row.button);
        EXPECT_EQ(view->closes.size(), row.keepsListener ? 2u : 1u);
        // playNow_goldRush isn't one of the generic ids, so it goes away only when listed. Without
        // this its listener from one row would still be there in the next.
        eu::removeButtonsListeners(
            Value(Table::record({{"rootEnt", Value(scene)}, {"buttonsIdArray", Table::array({"playNow_goldRush"})}})));
    }
}

TEST_F(EventsUtilsTest, DialogActionsWithoutTheirDataStillClose) {
    auto view = std::make_shared<View>();
    auto utils = utilsFor(Value(view));  // no machine, no event name
    host.removeModule("AppResources");
    host.module<host::DesktopAppConfig>()->set("rateUsUrl", "https://example.com/rate");
    wire(Value(utils));
    host.journal().clear();
    press("playNow");
    press("openEvent");
    press("upgradeNow");
    // playNow sends nothing for want of a machine, while openEvent goes out with an empty name, so
    // its id ends in the underscore.
    EXPECT_EQ(dispatchedIds(), (Lines{"OPEN_THE_EVENT_"}));
    EXPECT_EQ(launched(), (Lines{"https://example.com/rate"}));

    host.module<host::DesktopAppConfig>()->set("rateUsUrl", Value());
    host.clearPrinted();
    // Possible only because upgradeNow kept its listener. With neither AppResources nor rateUsUrl
    // there is no link, so it warns and launches nothing more.
    press("upgradeNow");
    EXPECT_EQ(launched().size(), 1u);
    EXPECT_EQ(printedStarting("[WARN] SharedPopupUtils:onUpgradeNowClicked").size(), 1u);
    // All four presses closed the dialog, including those whose action had nothing to work with.
    EXPECT_EQ(view->closes, (Lines{"none", "none", "none", "none"}));

    // A table owner is closed through its onClose field, without the flag for an action.
    Lines tableCloses;
    auto owner = Table::record({{"onClose", testutil::recorder(tableCloses)}});
    auto tableUtils = utilsFor(Value(owner));
    tableUtils->onClose(true);
    tableUtils->onClose(std::nullopt);
    ASSERT_EQ(tableCloses.size(), 2u);
    // The recorder shows the arguments of the call: the owner itself first, then the flag. Without
    // a flag the owner stands alone.
    EXPECT_EQ(tableCloses[0], runtime::toText(Value(owner)) + " true");
    EXPECT_EQ(tableCloses[1], runtime::toText(Value(owner)));
}

TEST_F(EventsUtilsTest, TheHelpPanelOpensWithAssetDataAndClosesWithoutClosingTheDialog) {
    auto view = std::make_shared<View>();
    auto utils = utilsFor(Value(view));
    wire(Value(utils));
    press("helpBtn");  // no asset data: the panel stays shut
    EXPECT_NE(stateOf("helpEnt"), "enter");
    EXPECT_FALSE(wired("helpCloseBtn"));

    // The panel takes its text from this path: entities, helpEnt, states, enter, texts, helpText.
    // The state "enter" named here is also the one that shows the panel.
    view->assets = Value(Table::record(
        {{"entities",
          Table::record(
              {{"helpEnt",
                Table::record(
                    {{"states",
                      Table::record(
                          {{"enter",
                            Table::record(
                                {{"texts", Table::record({{"helpText",
                                                           Table::record({{"text", "How to play"}})}})}})}})}})}})}}));
    press("helpBtn");
    EXPECT_EQ(stateOf("helpEnt"), "enter");
    EXPECT_EQ(runtime::toText(scene->get("helpText")->getText()), "How to play");
    for (int i = 0; i < 10; ++i) host.frame(0.1);  // "enter" ends: the close button is wired
    ASSERT_TRUE(press("helpCloseBtn"));
    EXPECT_EQ(stateOf("helpEnt"), "exit");
    EXPECT_FALSE(wired("helpCloseBtn"));  // dropped by its click
    EXPECT_TRUE(view->closes.empty());
    press("helpBtn");  // helpBtn kept its listener: the panel opens again
    EXPECT_EQ(stateOf("helpEnt"), "enter");

    // No frame has run since the panel opened again, so the close button has no listener yet and
    // the method has to manage without one.
    utils->onHelpCloseBtnClicked();  // the back key: no event, nothing to drop
    EXPECT_EQ(stateOf("helpEnt"), "exit");
}

TEST_F(EventsUtilsTest, UnwiringDropsTheGenericAndListedButtonsAndWarnsWithoutARoot) {
    auto view = std::make_shared<View>();
    auto utils = utilsFor(Value(view));
    wire(Value(utils));
    // Generic buttons are dropped without being named, while those that came from the params go
    // only if the array lists them, as link1 is here.
    eu::removeButtonsListeners(
        Value(Table::record({{"sceneId", "eventDialog"}, {"buttonsIdArray", Table::array({"link1"})}})));
    for (const char* id : {"ok", "close", "helpBtn", "xBtn", "upgradeNow", "openRewards", "link1"})
        EXPECT_FALSE(wired(id)) << id;
    EXPECT_TRUE(wired("playNow_goldRush"));  // not listed

    // Puts the listeners back, so the failed call below has something to lose and "ok" can show
    // that nothing was dropped.
    wire(Value(utils));
    host.clearPrinted();
    eu::removeButtonsListeners(Value(Table::record({{"sceneId", "noSuchScene"}})));
    EXPECT_EQ(printedStarting("[WARN] ").size(), 2u);
    EXPECT_EQ(printedStarting("[WARN] EventsUtils:removeButtonsListeners didn't get rootEnt. rootEnt =  nil, "
                              "sceneId = noSuchScene")
                  .size(),
              1u);
    EXPECT_TRUE(wired("ok"));
}

TEST_F(EventsUtilsTest, TheHandlersKeepNeitherTheViewNorThemselvesAlive) {
    auto view = std::make_shared<View>();
    std::weak_ptr<View> viewGone = view;
    std::weak_ptr<orvo::SharedPopupUtils> utilsGone;
    {
        // The only strong local reference ends with this block, so what keeps the object alive
        // afterwards is the scene's listeners.
        auto utils = utilsFor(Value(view));
        utilsGone = utils;
        wire(Value(utils));
    }
    EXPECT_FALSE(utilsGone.expired());  // the scene's listeners hold the handlers' owner
    // The handlers refer to the view weakly. A strong reference would let the listeners keep it
    // alive, and this reset wouldn't free it.
    view.reset();
    EXPECT_TRUE(viewGone.expired());
    press("ok");  // the view is gone: an error line, no crash
    EXPECT_EQ(printedStarting("[ERROR] SharedPopupUtils:onClose").size(), 1u);
    // Both buttons made from the params have to be listed, as a listener left on either would
    // still hold the handlers' owner.
    eu::removeButtonsListeners(Value(
        Table::record({{"rootEnt", Value(scene)}, {"buttonsIdArray", Table::array({"playNow_goldRush", "link1"})}})));
    EXPECT_TRUE(utilsGone.expired());
}

TEST_F(EventsUtilsTest, TheModulesLoadByName) {
    Value events = state.require("EventsUtils");
    EXPECT_EQ(runtime::field(runtime::field(events, "genericButtonIdToCallbackId"), "xBtn"),
              Value("onCloseButtonClicked"));
    auto cls = state.require("SharedPopupUtils").as<runtime::Class>();
    ASSERT_TRUE(cls);
    EXPECT_TRUE(runtime::field(cls->methods(), "onScopePlayNow").isFunction());
    // The class publishes no such method, which is why the wiring warns about it and leaves
    // readMoreBtn alone.
    EXPECT_TRUE(runtime::field(cls->methods(), "onReadMoreButtonClicked").isNil());
}
