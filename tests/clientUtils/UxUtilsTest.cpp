/*
 * Runs the orvo::UxUtils functions against scenes loaded from JSON and checks their effects from
 * the outside. A test packs its arguments into a parameter table, makes the call, and then
 * compares what the host recorded: journaled entity calls, printed lines, alerts and launched
 * links. Those records pile up within a test, so an expected list also holds the results of
 * earlier steps unless the journal or the printed lines were cleared in between. Refused input is
 * part of the contract here, and the exact warning texts are compared.
 */
#include "clientUtils/UxUtils.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopPopupModules.h"
#include "tests/clientUtils/UxUtilsFixture.h"

namespace {

using runtime::Table;
using runtime::Value;
using testutil::Lines;
namespace ux = orvo::UxUtils;

// The UxState base is constructed before the members, so load can already be used in their
// initialisers. main is looked up in scene and therefore has to stay declared after it.
struct UxUtilsTest : ::testing::Test, testutil::UxState {
    std::shared_ptr<host::Scene> scene = load("UxTexts.json");
    std::shared_ptr<host::Entity> main = scene->get("main");

    Lines launched() const { return host.module<host::DesktopWebUtils>()->launched(); }
    // Goes through the scene manager by button id, the way a click would, so a button with no
    // listener simply has no effect that a test could see.
    void press(const char* button) { scenes->pressButton(Value(scene), Value(button)); }
};

// The listener keeps the caller's table, not a copy of its links, and looks the id up at the
// click. Which buttons are wired is settled earlier, when addLinksListeners runs, so later edits
// change the target of a wired button but wire no new one.
TEST_F(UxUtilsTest, LinksOpenWhatTheCallersMapHoldsAtTheClick) {
    auto links = Table::record({{"linkA", "https://example.org/a"}, {"ghost", "https://example.org/g"}});
    ux::addLinksListeners(Value(Table::record({{"rootEnt", Value(main)}, {"linksMap", Value(links)}})));
    // Every id of the map is asked for, also the one without a button.
    EXPECT_EQ(calls("Entity", "addEventListener").size(), 2u);
    EXPECT_EQ(printedStarting("addLinksListeners found linkId: ghost").size(), 1u);

    press("linkA");
    links->set("linkB", "https://example.org/b");
    press("linkB");
    // Setting nil takes the entry away while the listener stays on the button. The next press
    // finds no link and raises the alert instead of opening the old address.
    links->set("linkA", Value());
    press("linkA");
    EXPECT_EQ(launched(), (Lines{"https://example.org/a"}));  // linkB was never wired
    EXPECT_EQ(alertTexts(), (Lines{"ALERT: incorrect link configured"}));

    // Without rootEnt there is an alert, while a missing map in the next call is accepted quietly.
    // The total of two is made up of this alert and the one from the click above.
    ux::addLinksListeners(Value(Table::record({{"linksMap", Value(links)}})));
    ux::addLinksListeners(Value(Table::record({{"rootEnt", Value(main)}})));  // no map: silent
    EXPECT_EQ(alertTexts().back(), "ALERT: UxUtils.addLinksListeners: didn't get Params or rootEnt");
    EXPECT_EQ(alertTexts().size(), 2u);
}

// The button id is "playNow_" plus the machine's name. The names are slot1, slot2 and slot3, but
// the scene has a button for slot2 alone, so one id is reported as found.
TEST_F(UxUtilsTest, PlayNowWiresTheOwnersHandlerForTheMachinesWithAButton) {
    Lines clicked;
    auto owner = Table::record({{"onScopePlayNow", testutil::recorder(clicked)}});
    auto names = Table::array({"slot1", "slot2", "slot3"});
    ux::addPlayNowListeners(Value(Table::record(
        {{"rootEnt", Value(main)}, {"selfReference", Value(Table::make())}, {"multiGameScope", Value(names)}})));
    // The owner passed so far is an empty table without onScopePlayNow, and with no handler to
    // call no listener is added.
    EXPECT_TRUE(calls("Entity", "addEventListener").empty());

    ux::addPlayNowListeners(Value(
        Table::record({{"rootEnt", Value(main)}, {"selfReference", Value(owner)}, {"multiGameScope", Value(names)}})));
    EXPECT_EQ(printedStarting("addPlayNowListeners found buttonId: "),
              (Lines{"addPlayNowListeners found buttonId: playNow_slot2"}));
    press("playNow_slot2");
    ASSERT_EQ(clicked.size(), 1u);
    // rfind with start position 0 is a prefix test. It pins the owner as the first argument and
    // leaves open what follows it.
    EXPECT_EQ(clicked[0].rfind(runtime::toText(Value(owner)), 0), 0u);  // the owner comes first

    // Here rootEnt is present and selfReference is not, yet the alert names both, since one
    // message covers the whole group of mandatory values. It is also the only alert of the test,
    // so the two calls before it raised none.
    ux::addPlayNowListeners(Value(Table::record({{"rootEnt", Value(main)}})));
    EXPECT_EQ(alertTexts(),
              (Lines{"ALERT: UxUtils.addPlayNowListeners: didn't get Params or rootEnt or selfReference"}));
}

TEST_F(UxUtilsTest, ButtonHandlersFollowTheRootRuleAndAreRemovedUpToTheListsGap) {
    Lines clicked;
    auto owner = Table::make();
    auto handlers = Table::record({{"okBtn", testutil::recorder(clicked)}, {"missing", testutil::recorder(clicked)}});
    // A second scene is loaded so that the call below can be given a root entity and a scene id
    // that point to different places.
    auto other = load("UxLayout.json");
    // The root entity wins over the scene id.
    ux::addButtonsListeners(Value(Table::record({{"rootEnt", Value(main)},
                                                 {"sceneId", "uxLayout"},
                                                 {"selfReference", Value(owner)},
                                                 {"callbackFunctionsByButtonId", Value(handlers)}})));
    // "missing" has a handler but no button under the root, so it is passed over without a line of
    // its own.
    EXPECT_EQ(printedStarting("addButtonsListeners found buttonId:"),
              (Lines{"addButtonsListeners found buttonId:okBtn"}));
    press("okBtn");
    EXPECT_EQ(clicked.size(), 1u);

    // Two different refusals: a nil table is reported by a plain line, while an unknown scene id
    // leaves the root nil and ends in a warning that lists the values received. The two prefixes
    // checked next do not overlap, because the second kind of line starts with "[WARN] ".
    ux::addButtonsListeners(Value());
    ux::addButtonsListeners(Value(Table::record({{"sceneId", "nowhere"}, {"selfReference", Value(owner)}})));
    EXPECT_EQ(printedStarting("UxUtils.addButtonsListeners got"),
              (Lines{"UxUtils.addButtonsListeners got param table nil"}));
    EXPECT_EQ(printedStarting("[WARN] UxUtils.addButtonsListeners didn't").size(), 1u);
    EXPECT_NE(printedStarting("[WARN] ").back().find("rootEnt = nil selfReference = table: "), std::string::npos);

    // By scene id: "closeBtn" follows a gap and stays.
    ux::addButtonsListeners(Value(Table::record(
        {{"rootEnt", Value(main)},
         {"selfReference", Value(owner)},
         {"callbackFunctionsByButtonId", Value(Table::record({{"closeBtn", testutil::recorder(clicked)}}))}})));
    auto ids = Table::array({"ghost", "okBtn"});
    // The list now holds ghost at 1, okBtn at 2, nothing at 3 and closeBtn at 4. The walk ends at
    // the empty position 3, so closeBtn is not reached.
    ids->set(4, "closeBtn");
    ux::removeButtonsListeners(Value(Table::record({{"sceneId", "uxTexts"}, {"buttonsIdArray", Value(ids)}})));
    EXPECT_EQ(printedStarting("removing listeners"), (Lines{"removing listeners to buttonId: okBtn"}));
    // One click was counted before the removal. okBtn no longer adds any and closeBtn still adds
    // one, which makes two.
    press("okBtn");
    press("closeBtn");
    EXPECT_EQ(clicked.size(), 2u);

    ux::removeButtonsListeners(Value());
    ux::removeButtonsListeners(Value(Table::record({{"sceneId", "uxTexts"}})));
    // In the second warning the root is the scene itself: a scene id resolves to the scene, and
    // only the button list is missing.
    EXPECT_EQ(printedStarting("[WARN] UxUtils.removeButtonsListeners"),
              (Lines{"[WARN] UxUtils.removeButtonsListeners got params table nil value",
                     "[WARN] UxUtils.removeButtonsListeners didnt get mandatory param. rootEnt = " +
                         runtime::toText(Value(scene)) + ", sceneId = uxTexts, buttonsIdArray = nil"}));
    (void)other;
}

// The suffix of the field found in the scene decides how a value is set, not the type of the
// value. "abc" therefore goes to letters_num, fails the conversion to a number and raises the
// alert, while credits and name reach fields that suit them.
TEST_F(UxUtilsTest, ParametersGoToTheirNumberOrTextFieldAndAreCentred) {
    auto values = Table::record({{"credits", 15}, {"name", "Bob"}, {"skipped", false}, {"letters", "abc"}});
    ux::setParameterSuffixByType(Value(values), scene);
    EXPECT_EQ(calls("Entity", "setNumberWithParams"), (Lines{"setNumberWithParams 15 true 0"}));
    EXPECT_EQ(calls("Entity", "setStringWithParams"), (Lines{"setStringWithParams Bob true 0"}));
    EXPECT_EQ(alertTexts(), (Lines{"UxUtils: can't convert abc to number"}));
    EXPECT_EQ(printedStarting("found "),
              (Lines{"found credits_num txt field", "found name_str txt field", "found letters_num txt field"}));
    // A false value is passed over altogether: it shows up neither among the fields found nor
    // among those being set.
    EXPECT_TRUE(printedStarting("setting skipped").empty());
    // letters_num sits in a text area: centred on "centerPopUp" (its empty text has width 0).
    EXPECT_EQ(scene->get("textArea")->x(), 500);
    // The other two have no text area; the missing text is a debug line.
    ux::centerTextOnPopUp(scene, "nope");
    EXPECT_EQ(printedStarting("[DEBUG] Centering"),
              (Lines{"[DEBUG] Centering Text Failed: No entity named nope found, either wrong scene or wrong text "
                     "field name"}));
}

// The fourth argument selects which table is walked. By default it is the table of texts, with
// parameters looked up on the side; when true it is the table of parameters, and each one needs a
// text to go with it.
TEST_F(UxUtilsTest, TextsTakeTheirParameterByMode) {
    auto texts = Table::record({{"title", Value(Table::record({{"text", "Win @@ and @@!"}, {"multiline", true}}))},
                                {"count", Value(Table::record({{"text", 7}}))}});
    auto panel = scene->get("panel");
    // Reads through the panel because the scene has another entity called "title", which a lookup
    // from the scene would return first.
    auto shown = [&](const char* id) { return runtime::toText(panel->get(id)->getText()); };

    // Text-driven: a false parameter is no parameter; a number without one stays a number.
    ux::setTextsWithParams(Value(texts), Value(Table::record({{"title", false}})), Value(panel));
    EXPECT_EQ(shown("title"), "Win @@ and @@!");
    EXPECT_EQ(calls("Entity", "setNumberWithParams"), (Lines{"setNumberWithParams 7 true"}));
    EXPECT_EQ(calls("Entity", "setMultiLine"), (Lines{"setMultiLine true"}));

    // Parameter-driven: false shows as "false", and the number becomes a text.
    host.journal().clear();
    ux::setTextsWithParams(Value(texts), Value(Table::record({{"title", false}, {"count", "50%"}, {"odd", 1}})),
                           Value(panel), true);
    EXPECT_EQ(shown("title"), "Win false and false!");
    // "7" contains no "@@", so the parameter "50%" has no place to go and disappears. Combining
    // still turns the number into text, which is why setNumberWithParams is not called this time.
    EXPECT_EQ(shown("count"), "7");
    EXPECT_TRUE(calls("Entity", "setNumberWithParams").empty());
    // "odd" is a parameter without a text. It costs one warning and does not keep the other two
    // from being set.
    EXPECT_EQ(printedStarting("[WARN] UxUtils.setTextsWithParams couldn't"),
              (Lines{"[WARN] UxUtils.setTextsWithParams couldn't find text obj for entId: odd"}));

    // A scene id wins over the root entity, also when it finds nothing.
    ux::setTextsWithParams(Value(texts), Value(), Value(panel), false, "uxTexts");
    EXPECT_EQ(runtime::toText(scene->get("title")->getText()), "Win @@ and @@!");  // the first "title" of the scene
    // Removes the warning about "odd", so that the next list contains this call's output alone.
    host.clearPrinted();
    ux::setTextsWithParams(Value(texts), Value(), Value(panel), false, "nowhere");
    // The panel was passed as well, but an unknown scene id does not fall back to it: the root is
    // reported as nil.
    EXPECT_EQ(printedStarting("[WARN] "),
              (Lines{"[WARN] UxUtils.setTextsWithParams didn't get mandatory param 'textsTable' = " +
                     runtime::toText(Value(texts)) + ", rootEnt = nil"}));

    host.clearPrinted();
    // Three refusals in the order of the expected lines: a value that is neither text nor number,
    // an id not found under the root, and no root at all.
    ux::setTextAccordingToType(Value(panel), "title", Value(Table::make()));
    ux::setTextAccordingToType(Value(panel), "nope", "x");
    ux::setTextAccordingToType(Value(), "title", "x");
    EXPECT_EQ(printedStarting("[WARN] "),
              (Lines{"[WARN] UxUtils.setTextAccordingToType got textToSet of type:table",
                     "[WARN] UxUtils.setTextAccordingToType couldnt get textEnt from rootEnt",
                     "[WARN] UxUtils.setTextAccordingToType didn't get one of the mandatory params"}));
}

TEST_F(UxUtilsTest, ParameterAndPlaceholderTextsAreReplacedLiterally) {
    // Shared by both tables below; in the second one param holds the map of placeholder values.
    struct Row {
        Value text;
        Value param;
        Value want;
    };
    // The parameter "%1 $& @@" contains sequences that pattern-based replacement would interpret,
    // plus the marker itself. It has to come out unchanged, so the inserted text must not be
    // scanned again. A number stays a number without a parameter and becomes text with one, and a
    // nil text gives an empty text.
    const Row combine[] = {
        {"@@ and @@", 50, "50 and 50"},
        {"cost: @@", "%1 $& @@", "cost: %1 $& @@"},
        {"as is", Value(), "as is"},
        {5, Value(), 5},
        {5, 1, "5"},
        {Value(), 1, ""},
    };
    for (const auto& r : combine) {
        SCOPED_TRACE(runtime::toText(r.text));
        EXPECT_EQ(ux::combineTextWithExtraParam(r.text, r.param), r.want);
    }
    auto map =
        Table::record({{"1", "one"}, {" name ", "spaced"}, {"", "empty"}, {"n", 2.5}, {"no", false}, {"t", true}});
    // This key is the number 2, whereas placeholder names are looked up as text. "{{2}}" therefore
    // finds nothing and is replaced by an empty text, giving "one-".
    map->set(2, "second");
    // Names are taken exactly as written between the braces, so "{{ name }}" matches the key with
    // spaces and "{{name}}" matches none. A false value counts as no value, while true is written
    // out. An opening pair without a closing one stays in the text, and a nil map leaves the text
    // as it was.
    const Row place[] = {
        {"{{1}}-{{2}}", Value(map), "one-"},
        {"{{ name }}/{{name}}", Value(map), "spaced/"},
        {"{{}}{{n}}{{no}}{{t}}", Value(map), "empty2.5true"},
        {"{{1}} {{unclosed", Value(map), "one {{unclosed"},
        {"{{{1}}}}", Value(map), "}}"},  // "{1" is the name
        {"plain", Value(map), "plain"},
        {"{{1}}", Value(), "{{1}}"},
        {Value(), Value(map), ""},
    };
    for (const auto& r : place) {
        SCOPED_TRACE(runtime::toText(r.text));
        EXPECT_EQ(ux::setTextWithPlaceHolder(r.text, r.param), r.want);
    }
    // The two nil texts, one in each table, are the only rows that warn. A missing parameter or
    // map is ordinary input.
    EXPECT_EQ(printedStarting("[WARN] "),
              (Lines{"[WARN] combineTextWithExtraParam didnt get mandatory param 'textString'",
                     "[WARN] setTextWithPlaceHolder didnt get mandatory param 'textString'"}));
}

TEST_F(UxUtilsTest, TimeTextsShowHoursUnlessTold) {
    Lines asked;
    auto mystring = Table::record({{"formatTime", testutil::recorder(asked, "01:02")}});
    auto text = scene->get("title");
    ux::setTimeOnTextItem(text, Value(mystring), "Ends in ", 62);
    ux::setTimeOnTextItem(text, Value(mystring), Value(), 62, false, true);
    ux::setTimeOnTextItem(nullptr, Value(mystring), "x", 1);
    // The hours flag is true when left out, and the flag after it arrives as nil. There is no
    // third line because a null entity ends the call before the formatter is asked.
    EXPECT_EQ(asked, (Lines{"62 true nil", "62 false true"}));
    EXPECT_EQ(calls("Entity", "setStringWithParams"),
              (Lines{"setStringWithParams Ends in 01:02 true", "setStringWithParams 01:02 true"}));
}

TEST_F(UxUtilsTest, AStateComesWithItsTextsBelowTheEntity) {
    Lines ended;
    auto owner = Table::make();
    // The path to a text is entities, entity id, states, state id, texts, text id. With "panel"
    // and "open" it leads to "Hi @@", which the parameter "Ann" completes to "Hi Ann".
    auto assetData = Table::record(
        {{"entities",
          Value(Table::record(
              {{"panel",
                Value(Table::record(
                    {{"states",
                      Value(Table::record(
                          {{"open", Value(Table::record(
                                        {{"texts", Value(Table::record(
                                                       {{"title", Value(Table::record(
                                                                      {{"text", "Hi @@"}}))}}))}}))}}))}}))}}))}});
    auto endState = Table::record({{"selfReference", Value(owner)}, {"endStateFunction", testutil::recorder(ended)}});
    ux::setStateWithParams(Value(Table::record({{"sceneId", "uxTexts"},
                                                {"entId", "panel"},
                                                {"stateId", "open"},
                                                {"assetDatatable", Value(assetData)},
                                                {"endState", Value(endState)},
                                                {"entityIdToParam", Value(Table::record({{"title", "Ann"}}))}})));
    auto panel = scene->get("panel");
    EXPECT_EQ(panel->getState(), Value("open"));
    EXPECT_EQ(runtime::toText(panel->get("title")->getText()), "Hi Ann");
    EXPECT_EQ(runtime::toText(scene->get("title")->getText()), "");  // the scene's own "title" is not touched
    // Plays the end of the state by hand. The end function belongs to that moment, and one call is
    // the total for the whole run.
    scenes->endState(panel);
    EXPECT_EQ(ended.size(), 1u);

    // No such state: with proceedAnyway the function is called at once, and nothing is set.
    ended.clear();
    host.journal().clear();
    endState->set("proceedAnyway", true);
    auto record = Table::record({{"rootEnt", Value(main)},
                                 {"entId", "panel"},
                                 {"stateId", "closed"},
                                 {"assetDatatable", Value(assetData)},
                                 {"endState", Value(endState)}});
    ux::setStateWithParams(Value(record));
    // The recorded line equals the owner's text, so the owner is the only argument.
    EXPECT_EQ(ended, (Lines{runtime::toText(Value(owner))}));
    EXPECT_TRUE(calls("Entity", "setState").empty());
    // Without the flag a missing state drops the end function too: the count stays at the one call
    // from before.
    endState->set("proceedAnyway", false);
    ux::setStateWithParams(Value(record));
    EXPECT_EQ(ended.size(), 1u);

    host.clearPrinted();
    ux::setStateWithParams(Value());
    // The same record is spoilt step by step, first with an unknown entity, then with a known
    // entity but no state id, since setting nil removes the field. Each warning thus comes from a
    // different check.
    record->set("entId", "nope");
    ux::setStateWithParams(Value(record));
    record->set("entId", "count");
    record->set("stateId", Value());
    ux::setStateWithParams(Value(record));
    EXPECT_EQ(
        printedStarting("[WARN] "),
        (Lines{
            "[WARN] EventsUtils:setStateWithParams GOT 'params' nil",
            "[WARN] UxUtils.setStateWithParams didn't manage to get the ent to set state to, entId = nope",
            "[WARN] UxUtils.setStateWithParams didn't get mandatory param. rootEnt = " + runtime::toText(Value(main)) +
                " sceneId = nil entId = countstateId =nilassetDatatable = " + runtime::toText(Value(assetData))}));
}

}  // namespace

namespace {

TEST_F(UxUtilsTest, PackagesReachTheFunctionsByModuleName) {
    // This ux is the object inherited from the fixture, not the namespace alias. In front of "::"
    // only namespaces and types are considered, so both uses of the name can live side by side.
    auto module = ux.asTable();
    // Calls a function the way a package does, through the module table. The arguments sit in a
    // local list that lives until the call has returned.
    auto call = [&](const char* name, std::initializer_list<Value> args) {
        runtime::Values list(args);
        return (*module->get(name).asFunction())(runtime::Args(list));
    };
    EXPECT_EQ(call("combineTextWithExtraParam", {"x@@", 2}), Value("x2"));
    EXPECT_EQ(module->get("CANVAS_SCALE_MAX_RATIO"), Value(6));
    host.settings().screenWidth = 812;
    host.settings().screenHeight = 375;
    Value fixed = call("getFixedTargetResolutionHorizontal", {});
    // The screen's proportions are carried over to a height of 640: 640 * 812 / 375 is about
    // 1385.8, which appears as 1385.
    EXPECT_EQ(runtime::field(fixed, 1), Value("1385_640"));
    EXPECT_EQ(runtime::field(fixed, 4), Value(249));
    // Values of the wrong kind are reported, never raised.
    EXPECT_NO_THROW(call("setMockProgressiveJackpot", {"text", "soon", Value(Table::make())}));
    // The message speaks of nil although three arguments were passed: a value of an unusable kind
    // is treated like a missing one.
    EXPECT_EQ(alertTexts(), (Lines{"setMockProgressiveJackpot: One or more mandatory fields is nil. Please send all "
                                   "relevant arguments."}));
    // The first element fixes the pair type, which allows bare braces for the second. Only the
    // presence of the functions is checked; they are not called.
    for (auto& [name, fn] :
         {std::pair{"UIUtils", "onCollectGetDobbersMarker"}, {"BalloonCalloutUtils", "placeBalloonCallout"}})
        EXPECT_TRUE(runtime::field(state.require(name), fn).isFunction()) << name;
}

}  // namespace
