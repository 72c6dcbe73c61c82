/*
 * Tests the popups for tracking consent, notification permission, support and re-accepted terms.
 * Much of their contract is the order of calls into the host, so the checks filter the journal
 * down to a few named calls and compare the sequence, clearing it first where only the effect of a
 * press counts. Analytics reports are kept apart from the journal and outlast its clearing. The
 * terms popup differs from the others in that accepting it closes it only once the server has
 * answered or the request has timed out, so its test has to run frames.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopModules.h"
#include "host/desktop/DesktopPopupModules.h"
#include "host/modules/CDSHandler.h"
#include "popups/PopupFixture.h"
#include "popups/PopupServer.h"
#include "popups/TosReAcceptPopup.h"

namespace {

using namespace popuptest;

constexpr const char* kConfirmPath = "/v2/mobile/tosConfirm";

struct SystemPromptPopupsTest : PopupFixture {
    PopupServer server;

    // Of the calls named "Module.call", those made, in order.
    std::vector<std::string> callsOf(std::initializer_list<std::string> names) const {
        return host::callSequence(host.journal(), names);
    }
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const auto& r : host.module<host::DesktopAnalytics>()->reports())
            out.push_back(r.feature + "/" + r.context + "/" + r.action);
        return out;
    }
    // The flag is set as a boolean but read back as text, so checks compare with "true" and
    // "false". Nil means that no value is there.
    Value tosReaccept() const {
        auto v = host.module<host::DesktopAppConfig>()->getString("tosReaccept");
        return v ? Value(*v) : Value();
    }
};

TEST_F(SystemPromptPopupsTest, InternalAttHandsOverToTheConsentStepThenCloses) {
    show("InternalAttPopup");
    EXPECT_EQ(reports(), std::vector<std::string>{"att/login/view_internal_att"});
    // The answer has to be in place before the press, because the consent step started by the
    // press asks for it.
    host.answers().give("permission", "allowed");
    // Removes the calls made by the opening, so that the sequence below holds only what the press
    // causes.
    host.journal().clear();
    ASSERT_TRUE(press("ok"));
    // The hand-over must come before the close.
    EXPECT_EQ(callsOf({"ScriptUtils.updateOnInternalAttPopupClosed", "Popup.closePopup"}),
              (std::vector<std::string>{"ScriptUtils.updateOnInternalAttPopupClosed", "Popup.closePopup"}));
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_TRUE(printed("ScriptUtils: the tracking-consent step goes on, answered allowed"));
}

TEST_F(SystemPromptPopupsTest, NotificationPermissionMarksTheContentAndAsksTheSystemOnConsentOnly) {
    auto settings = std::make_shared<host::DesktopSettings>();
    // The module is built on the host's own journal, so its permission request lands in the same
    // sequence as the other modules' calls and its place among them can be checked.
    host.addModule(std::make_shared<host::DesktopPlatformAppData>(host.journal(), settings));
    // Set before the popup is shown, as the view report sent on opening carries these three
    // values.
    host.module<host::DesktopAnalytics>()->values().xp = 1200;
    host.module<host::DesktopAnalytics>()->values().balance = 90000;
    host.module<host::DesktopAnalytics>()->values().casinoLevel = 12;
    auto record = Table::record({{"id", 314}, {"mainResourceName", "npPopup"}, {"flowId", "f1"}});
    const std::vector<std::string> opening{"CDSHandler.callCDSView", "Analytics.reportAnalytics"};
    // Evaluated afresh at each use, so it reflects the journal since its last clearing. Calls
    // outside these five names are left out and cannot disturb the comparison.
    auto sequence = [&] {
        return callsOf({"CDSHandler.callCDSView", "CDSHandler.callCDSUpdate", "Analytics.reportAnalytics",
                        "PlatformAppData.requestPushNotificationPermission", "Popup.closePopup"});
    };

    show("NotificationPermission", record);
    ASSERT_TRUE(press("ignoreButton"));
    // Ignoring adds nothing but the close to the two opening calls: no "DONE" mark and no question
    // to the system.
    auto closed = opening;
    closed.push_back("Popup.closePopup");
    EXPECT_EQ(sequence(), closed);
    EXPECT_FALSE(popups->isPopupShown());
    auto view = host.journal().callsOf("CDSHandler", "callCDSView");
    // The record's id 314 goes to the sales side as saleId and, further down, into the report as
    // cName.
    EXPECT_EQ(view.at(0).args.at(0).asTable()->get("saleId"), Value(314));
    auto params = host.module<host::DesktopAnalytics>()->reports().at(0).params;
    EXPECT_EQ(params->count(), 6u);  // no flowId: this popup sends the six fields only
    EXPECT_EQ(params->get("xp"), Value(1200));
    EXPECT_EQ(params->get("balance"), Value(90000));
    EXPECT_EQ(params->get("casinoLevel"), Value(12));
    EXPECT_EQ(params->get("asset"), Value("npPopup"));
    EXPECT_EQ(params->get("cName"), Value(314));
    EXPECT_EQ(params->get("cType"), Value("iOSNotification"));

    host.journal().clear();
    show("NotificationPermission", record);
    ASSERT_TRUE(press("acceptBtn"));
    auto expected = opening;
    // Accepting adds four calls to the two of the opening, six in all: the content is marked, the
    // system is asked, the approval is reported, and the close comes last.
    expected.insert(expected.end(), {"CDSHandler.callCDSUpdate", "PlatformAppData.requestPushNotificationPermission",
                                     "Analytics.reportAnalytics", "Popup.closePopup"});
    EXPECT_EQ(sequence(), expected);
    EXPECT_EQ(host.journal().callsOf("CDSHandler", "callCDSUpdate").at(0).args.at(0).asTable()->get("npp"),
              Value("DONE"));
    EXPECT_EQ(reports().back(), "notification/cdsDialog/approve");
    EXPECT_EQ(host.module<host::DesktopAnalytics>()->reports().back().params->get("cName"), Value(314));
    EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 2u);

    // Without the optional sales facility the popup still asks and closes.
    host.removeModule<host::CDSHandler>();
    show("NotificationPermission", record);
    ASSERT_TRUE(press("acceptBtn"));
    EXPECT_FALSE(popups->isPopupShown());
    // The journal was not cleared after the previous opening, so 2 means one request from each of
    // the two accepted openings.
    EXPECT_EQ(count("PlatformAppData", "requestPushNotificationPermission"), 2u);
}

TEST_F(SystemPromptPopupsTest, SupportOpensTheSupportScreenAndEveryButtonCloses) {
    for (const char* button : {"ok", "xBtn", "closeBtn"}) {
        SCOPED_TRACE(button);
        host.journal().clear();
        show("SupportNotificationPopup");
        ASSERT_TRUE(press(button));
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        EXPECT_EQ(count("ScriptUtils", "openSupportDialog"), std::string(button) == "ok" ? 1u : 0u);
        // All three handlers go whichever button was pressed.
        EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 3u);
        EXPECT_FALSE(popups->isPopupShown());
    }
    EXPECT_TRUE(host.module<host::DesktopAnalytics>()->reports().empty());
}

// The legal links: the app configuration's address when it is a non-empty text, else the app's own; the report
// goes out before the page opens, and the popup stays.
TEST_F(SystemPromptPopupsTest, TosReAcceptOpensTheLegalPagesWithTheirReports) {
    // The field configured is what the app configuration holds under key, and opened is the
    // address expected from it. Nil and the empty text both lead to the app's own page.
    struct Case {
        const char* name;
        const char* button;
        const char* key;
        Value configured;
        const char* opened;
        const char* type;
    };
    const Case cases[] = {
        {"terms, none set", "tosBtn", "termsOfServiceUrl", Value(), "https://example.com/orvo/terms",
         "terms_of_service"},
        {"terms, empty", "tosBtn", "termsOfServiceUrl", "", "https://example.com/orvo/terms", "terms_of_service"},
        {"terms, set", "tosBtn", "termsOfServiceUrl", "https://example.com/t2", "https://example.com/t2",
         "terms_of_service"},
        {"privacy, none set", "ppBtn", "privacyPolicyUrl", Value(), "https://example.com/orvo/privacy",
         "privacy_policy"},
        {"privacy, set", "ppBtn", "privacyPolicyUrl", "https://example.com/p2", "https://example.com/p2",
         "privacy_policy"},
    };
    // Shown once for all the cases: the addresses change while the popup is open, so it has to
    // look them up at the press and not when it opens.
    show("TosReAcceptPopup");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.module<host::DesktopAppConfig>()->setProperty(c.key, c.configured);
        host.journal().clear();
        ASSERT_TRUE(press(c.button));
        EXPECT_EQ(callsOf({"Analytics.reportAnalytics", "WebUtils.launchUrl"}),
                  (std::vector<std::string>{"Analytics.reportAnalytics", "WebUtils.launchUrl"}));
        // The list of launched pages grows from case to case, so only its last entry belongs to
        // this press.
        EXPECT_EQ(host.module<host::DesktopWebUtils>()->launched().back(), c.opened);
        const auto& r = host.module<host::DesktopAnalytics>()->reports().back();
        EXPECT_EQ(r.feature + "/" + r.context + "/" + r.action, "legal/link/click_legal_link");
        EXPECT_EQ(r.params->get("type"), Value(c.type));
        EXPECT_EQ(r.params->get("clickFrom"), Value("lobby"));
        EXPECT_TRUE(popups->isPopupShown());
    }
}

// Every answer to the confirmation (good, error, time-out) clears the flag and closes, and only the answer does;
// until it comes no button works and the back key is consumed.
TEST_F(SystemPromptPopupsTest, TosReAcceptConfirmsAndClosesOnTheServersAnswer) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        double delay;
        const char* button;
    };
    const Case cases[] = {
        {"good", 200, R"({"success": true})", 0.2, "ok"},
        {"error envelope", 200, R"({"success": false, "errorCode": "E_TOS"})", 0.2, "ok"},
        {"500", 500, R"({"success": false})", 0.2, "ok"},
        {"no answer until the time-out", 200, R"({"success": true})", 2, "ok"},
        {"the close button accepts", 200, R"({"success": true})", 0.2, "xBtn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.journal().clear();
        host.module<host::DesktopAppConfig>()->setProperty("tosReaccept", true);
        // An answer after 2 seconds against a limit of 0.5 forces the time-out. Answers after 0.2
        // seconds stay far below the limit of 30.
        host.settings().httpTimeout = c.delay > 1 ? 0.5 : 30;
        server.serve(host, {answer(kConfirmPath, c.status, c.body, c.delay)});
        show("TosReAcceptPopup");
        EXPECT_EQ(count("Scene", "playSound"), 2u);
        // A weak pointer, so that the test itself does not keep the popup alive until the
        // expired() check at the end.
        std::weak_ptr<orvo::popups::TosReAcceptPopup> popup =
            popups->shownState()->global("_module").as<orvo::popups::TosReAcceptPopup>();
        ASSERT_TRUE(press(c.button));
        // The handlers go at the press already, not at the close, which is what stops a second
        // confirmation while the first is under way.
        EXPECT_EQ(count("Entity", "removeButtonClickEventListener"), 4u);
        // Confirming: the buttons are dead, the back key is consumed and closes nothing.
        ASSERT_TRUE(press("ok"));
        ASSERT_TRUE(press("tosBtn"));
        EXPECT_TRUE(popups->backPressed());
        EXPECT_EQ(count("WebUtils", "launchUrl"), 0u);
        // Shorter than the 0.2 seconds of the quickest answer, so the popup must still be open and
        // the flag still set.
        host.frame(0.05);
        EXPECT_TRUE(popups->isPopupShown());
        EXPECT_EQ(tosReaccept(), Value("true"));

        ASSERT_TRUE(host.frameUntil([&] { return !popups->isPopupShown(); }));
        auto sent = host.journal().callsOf("Http", "sendRequestNew");
        ASSERT_EQ(sent.size(), 1u);
        // The path is added without its leading slash, as the base address already ends with one.
        EXPECT_EQ(sent[0].args.at(0), Value(server.backend->baseUrl() + "v2/mobile/tosConfirm"));
        // The two trailing nils count as arguments: the call passes five, not three.
        EXPECT_EQ(sent[0].args.size(), 5u);
        EXPECT_TRUE(sent[0].args.at(3).isNil());  // the host's default method
        EXPECT_TRUE(sent[0].args.at(4).isNil());  // no parameters
        // The flag is cleared, then the popup closes.
        auto end = callsOf({"AppConfig.setProperty", "Popup.closePopup"});
        // Only the last two matching calls are compared, so an earlier setProperty in the journal
        // does not matter.
        EXPECT_EQ(std::vector<std::string>(end.end() - 2, end.end()),
                  (std::vector<std::string>{"AppConfig.setProperty", "Popup.closePopup"}));
        // The flag is set to false and not removed, and this holds for failed answers and the
        // time-out too.
        EXPECT_EQ(host.journal().callsOf("AppConfig", "setProperty").back().args,
                  (runtime::Values{"tosReaccept", false}));
        EXPECT_EQ(tosReaccept(), Value("false"));
        EXPECT_TRUE(host.module<host::DesktopAnalytics>()->reports().empty());
        EXPECT_TRUE(popup.expired());
    }
}

TEST_F(SystemPromptPopupsTest, TheBackKeyNeverClosesTheTermsPopup) {
    show("TosReAcceptPopup");
    EXPECT_TRUE(popups->backPressed());
    host.frame(0.1);
    EXPECT_TRUE(popups->isPopupShown());
    // The back key is not an acceptance either, unlike the close button, which sends the
    // confirmation.
    EXPECT_EQ(count("Http", "sendRequestNew"), 0u);
    // Opened by the guide's name for it.
    host.journal().clear();
    popups->showBundledPopup("tosStartReAccept", "tosStartAcceptPopup/");
    // The first popup is still on show, so the newly requested one has to wait its turn.
    EXPECT_EQ(popups->waiting(), 1u);
}

}  // namespace
