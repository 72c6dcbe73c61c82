/*
 * Drives the social popups through the desktop host: a test shows a popup with a table of
 * parameters, presses its buttons by name, and reads the outcome from the host's call journal, the
 * collected analytics reports and the app configuration. Journal, reports and configuration
 * outlive a single opening, so loops over cases clear the journal, set the cached link anew and
 * compare report counts with a number taken beforehand. Answers of the PopupServer and of the
 * share sheet arrive while frames run, so the order is: prepare the answer, show, press, run
 * frames, check.
 */
#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopModules.h"
#include "host/scene/FrameEntity.h"
#include "popups/InviteFriendsPopup.h"
#include "popups/PopupFixture.h"
#include "popups/PopupServer.h"

namespace {

using namespace popuptest;

constexpr const char* kLinkPath = "/v2/invites/singularLink";
// A failed link request shares nothing, so this printed line is what answered() waits for in that
// case. It has to match the popup's text exactly.
constexpr const char* kFailLine = "InviteFriendsPopup - singularLink failed";

struct SocialPopupsTest : PopupFixture {
    PopupServer server;

    // The cast gives null for an id that is absent or belongs to another kind of entity. Callers
    // use the result unchecked, so the id must name a frame entity of the popup on show.
    std::shared_ptr<host::FrameEntity> entity(const char* id) const {
        return std::dynamic_pointer_cast<host::FrameEntity>(scene()->get(id));
    }
    // Weak on purpose: a shared pointer held by the test would keep the popup alive and expired()
    // could never turn true. Take it while the popup is on show, since without a shown state it is
    // empty.
    template <class T>
    std::weak_ptr<T> instance() const {
        auto* state = popups->shownState();
        return state ? state->global("_module").as<T>() : nullptr;
    }
    // "feature/context/action" of every report, in order.
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const auto& r : host.module<host::DesktopAnalytics>()->reports())
            out.push_back(r.feature + "/" + r.context + "/" + r.action);
        return out;
    }
    // The parameters of every report of that action, in order.
    std::vector<TableRef> reportsOf(const std::string& action) const {
        std::vector<TableRef> out;
        for (const auto& r : host.module<host::DesktopAnalytics>()->reports())
            if (r.action == action) out.push_back(r.params);
        return out;
    }
    // The latest report of that action, or null when there was none; a test can therefore use a
    // null result as proof that nothing was reported.
    TableRef reportParams(const std::string& action) const {
        auto all = reportsOf(action);
        return all.empty() ? nullptr : all.back();
    }
    // Counts since the journal was last cleared, not per opening.
    size_t linkRequests() const { return count("Http", "sendRequestNew"); }
    // The three parameters come back in later checks: 25000 as the text "25,000", id 17 as the
    // request's offerId "17", and sourceName as clickFrom in the reports. The ASSERT leaves only
    // this helper, not the test that called it.
    void openInvite() {
        show("InviteFriendsPopup", Table::record({{"rewardAmount", 25000}, {"id", 17}, {"sourceName", "lobbyBanner"}}));
        ASSERT_TRUE(scene());
    }
    // Frames until the link request under way has been answered one way or the other.
    bool answered(size_t shares = 1) {
        // The share count is cumulative since the journal was cleared, so waiting for a second
        // share needs shares = 2. A failure line left from an earlier request would end the wait
        // at once, hence clearPrinted() before a new request.
        return host.frameUntil([&] { return count("Popup", "shareItem") >= shares || printed(kFailLine); });
    }
    std::optional<std::string> cachedLink() const {
        return host.module<host::DesktopAppConfig>()->getString("inviteDeepLink");
    }
};

TEST_F(SocialPopupsTest, InviteFriendsOpensWithItsAmountAndReport) {
    openInvite();
    EXPECT_EQ(entity("amount")->getText(), Value("25,000"));
    auto amountAt = host.journal().callsOf("Entity", "setNumberWithParams");
    ASSERT_EQ(amountAt.size(), 1u);
    EXPECT_EQ(amountAt[0].args.at(2), Value(true));
    // For an amount 100 wide this expects 300 - (40 + 100) / 2 = 230: a wider amount moves the
    // area further left, so the middle stays put.
    EXPECT_EQ(entity("textArea")->x(), 300 - (40 + entity("amount")->getTextWidth()) / 2);  // centred on its marker
    EXPECT_EQ(reports(), std::vector<std::string>{"invites/native/view_invite_preview"});
    EXPECT_EQ(reportParams("view_invite_preview")->get("clickFrom"), Value("lobbyBanner"));

    // The FAQ page opens and the popup stays; the close button drops its three handlers on the entities.
    ASSERT_TRUE(press("info"));
    auto faq = host.journal().callsOf("ScriptUtils", "openSingleFAQ");
    ASSERT_EQ(faq.size(), 1u);
    EXPECT_EQ(faq[0].args, runtime::Values{"invites"});
    EXPECT_TRUE(popups->isPopupShown());
    auto popup = instance<orvo::popups::InviteFriendsPopup>();
    ASSERT_TRUE(press("xBtn"));
    EXPECT_EQ(count("Entity", "removeButtonClickEventListener"), 3u);
    EXPECT_FALSE(popups->isPopupShown());
    // No frame runs between the press and this check, so the popup has to be released by the close
    // itself.
    EXPECT_TRUE(popup.expired());
}

// What the link request's answer leads to: a link that is a non-empty text is kept and shared; anything else is
// the failure line, with the client-error report exactly when a body came without a usable link, and the next
// press asks again.
TEST_F(SocialPopupsTest, InviteFriendsLinkAnswers) {
    // The flag shared settles the share count, the cached link and the failure line together.
    // clientError is separate because an empty body and a time-out both fail without such a
    // report.
    struct Case {
        const char* name;
        int status;
        std::string body;
        double delay;
        bool shared;
        bool clientError;
    };
    const Case cases[] = {
        {"good", 200, R"({"success": true, "payload": "https://example.com/i?dlp=abc"})", 0, true, false},
        {"error envelope", 200, R"({"success": false, "errorCode": "E_OFFER"})", 0, false, true},
        {"500", 500, R"({"success": false, "errorCode": "E_SERVER"})", 0, false, true},
        {"a body without a link", 200, R"({"success": true})", 0, false, true},
        {"a record for a link", 200, R"({"success": true, "payload": {"link": "https://example.com/i"}})", 0, false,
         true},
        {"an empty link", 200, R"({"success": true, "payload": ""})", 0, false, true},
        {"no body", 200, "", 0, false, false},
        {"no answer until the time-out", 200, R"({"success": true, "payload": "https://example.com/late"})", 2, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.journal().clear();
        host.clearPrinted();
        // Reports survive the clearing of the journal, so each case counts only what it adds to
        // this number.
        size_t clientErrors = reportsOf("client_error").size();
        // Drops the link the "good" case has kept; with it in place the press would share that
        // link and no request would be made.
        host.module<host::DesktopAppConfig>()->setProperty("inviteDeepLink", Value());
        // The late case answers after 2 seconds against a limit of 0.3, so the time-out comes
        // first. The other cases get 30, which keeps the time-out out of their way.
        host.settings().httpTimeout = c.delay > 0 ? 0.3 : 30;
        server.serve(host, {answer(kLinkPath, c.status, c.body, c.delay)});
        openInvite();
        ASSERT_TRUE(press("ok"));
        ASSERT_TRUE(answered());
        ASSERT_EQ(linkRequests(), 1u);
        // A late answer is logged by the server only once it is sent.
        if (c.delay == 0) {
            auto sent = server.requests(kLinkPath);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].method, "GET");
            // The id was given to the popup as the number 17 and travels as text in the query.
            EXPECT_EQ(sent[0].params, (std::multimap<std::string, std::string>{{"offerId", "17"}}));
        }

        EXPECT_EQ(count("Popup", "shareItem"), c.shared ? 1u : 0u);
        EXPECT_EQ(cachedLink().has_value(), c.shared);
        EXPECT_EQ(printed(kFailLine), !c.shared);
        EXPECT_EQ(reportsOf("client_error").size() - clientErrors, c.clientError ? 1u : 0u);
        EXPECT_TRUE(popups->isPopupShown());

        // Pressed again: a good link is shared again from the popup; after a failure the server is asked again.
        host.clearPrinted();
        // After a good link the second share brings the journal's count to 2 while the requests
        // stay at 1. After a failure the new request is counted straight after the press, without
        // waiting for its answer.
        ASSERT_TRUE(press("ok"));
        if (c.shared) {
            ASSERT_TRUE(answered(2));
        }
        EXPECT_EQ(linkRequests(), c.shared ? 1u : 2u);
        ASSERT_TRUE(press("xBtn"));
        host.frame(0.1);
    }
}

TEST_F(SocialPopupsTest, InviteFriendsSharesTheLinkOnceAndKeepsItForTheNextOpening) {
    server.serve(host, {answer(kLinkPath, 200, R"({"success": true, "payload": "https://example.com/i?dlp=tok"})")});
    // A kept empty text is no link: the server is asked.
    host.module<host::DesktopAppConfig>()->setProperty("inviteDeepLink", "");
    openInvite();
    // Two quick presses: one request, one share sheet.
    ASSERT_TRUE(press("ok"));
    // No frame has run since the first press, so its request is still unanswered when this one
    // arrives.
    ASSERT_TRUE(press("ok"));
    ASSERT_TRUE(answered());
    // Gives a second share, if the second press had caused one, a chance to show up before the
    // count is checked.
    host.frame(0.1);
    EXPECT_EQ(linkRequests(), 1u);
    auto shares = host.journal().callsOf("Popup", "shareItem");
    ASSERT_EQ(shares.size(), 1u);
    // A hex escape in a C++ literal runs on as long as hex digits follow. The s after the last one
    // is no hex digit, so the literal needs no split there.
    EXPECT_EQ(shares[0].args.at(0), Value("Come play Orvo with me and let\xE2\x80\x99s win real prizes together!"));
    EXPECT_EQ(shares[0].args.at(1), Value("https://example.com/i?dlp=tok"));
    EXPECT_EQ(shares[0].args.at(4), Value("lobbyBanner"));
    EXPECT_EQ(cachedLink(), "https://example.com/i?dlp=tok");
    ASSERT_TRUE(press("xBtn"));

    // The next opening asks nobody and shares the kept link.
    openInvite();
    ASSERT_TRUE(press("ok"));
    // The journal was not cleared, so 2 is one share from each opening. No frame runs after the
    // press: a kept link is shared right away.
    EXPECT_EQ(count("Popup", "shareItem"), 2u);
    EXPECT_EQ(linkRequests(), 1u);
    ASSERT_TRUE(press("xBtn"));
}

// The token is everything after "dlp=" up to the end of the link, so "?dlp=abc&x=1" gives
// "abc&x=1" and not "abc". A link without the marker is still reported, only without a token.
TEST_F(SocialPopupsTest, InviteFriendsReportsASentInviteWithItsToken) {
    // The sheet's answer false means the invite was sent; true, or a record whose isCancelled is
    // true, means it was cancelled, and then no report may appear.
    struct Case {
        const char* name;
        const char* link;
        Value answer;  // the share sheet's
        bool reported;
        Value token;
    };
    const Case cases[] = {
        {"a token", "https://example.com/i?dlp=abc&x=1", false, true, "abc&x=1"},
        {"no marker", "https://example.com/i?x=1", false, true, {}},
        {"cancelled", "https://example.com/i?dlp=abc", true, false, {}},
        {"cancelled as a record",
         "https://example.com/i?dlp=abc",
         Value(Table::record({{"isCancelled", true}})),
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.journal().clear();
        size_t before = reportsOf("invite_sent").size();
        // With a link already kept the press goes straight to the share sheet, which is why no
        // request is expected at the end of the case.
        host.module<host::DesktopAppConfig>()->setProperty("inviteDeepLink", c.link);
        host.answers().give("share", c.answer);
        openInvite();
        ASSERT_TRUE(press("ok"));
        // The share sheet's answer reaches the popup only during a frame.
        host.frame(0.1);
        ASSERT_EQ(reportsOf("invite_sent").size() - before, c.reported ? 1u : 0u);
        if (c.reported) {
            auto sent = reportParams("invite_sent");
            EXPECT_EQ(sent->get("clickFrom"), Value("lobbyBanner"));
            EXPECT_EQ(sent->get("deeplink_token"), c.token);
            // get() gives nil for an absent key too, so has() is needed to show that the key was
            // left out.
            EXPECT_EQ(sent->has("deeplink_token"), !c.token.isNil());
        }
        EXPECT_EQ(count("Http", "sendRequestNew"), 0u);
        ASSERT_TRUE(press("xBtn"));
    }
}

// The popup closed while its request or its share sheet was under way: the host drops the answer with the
// popup, so nothing is kept, nothing is shared, nothing is reported, and the popup itself is gone.
TEST_F(SocialPopupsTest, InviteFriendsClosedBeforeTheAnswerHearsNothing) {
    server.serve(host, {answer(kLinkPath, 200, R"({"success": true, "payload": "https://example.com/i"})", 0.3)});
    openInvite();
    auto popup = instance<orvo::popups::InviteFriendsPopup>();
    ASSERT_TRUE(press("ok"));
    ASSERT_TRUE(press("xBtn"));
    EXPECT_EQ(linkRequests(), 1u);
    // Past the time the answer comes.
    host.frameUntil([] { return false; }, 0.6);
    // The request under way must not hold the popup: it is gone although it was closed before the
    // answer came.
    EXPECT_TRUE(popup.expired());
    EXPECT_FALSE(cachedLink());
    EXPECT_EQ(count("Popup", "shareItem"), 0u);
    EXPECT_FALSE(printed(kFailLine));
    // The next opening asks again.
    openInvite();
    ASSERT_TRUE(press("ok"));
    // One request from each opening: the first left no link behind, so the second had to ask.
    EXPECT_EQ(linkRequests(), 2u);
    ASSERT_TRUE(press("xBtn"));

    // The share sheet answering after the popup closed.
    host.module<host::DesktopAppConfig>()->setProperty("inviteDeepLink", "https://example.com/i?dlp=z");
    openInvite();
    popup = instance<orvo::popups::InviteFriendsPopup>();
    ASSERT_TRUE(press("ok"));
    ASSERT_TRUE(press("xBtn"));
    host.frame(0.1);
    host.frame(0.1);
    // The sheet did open once, before the close; what must be missing is the report that its
    // answer would have caused.
    EXPECT_EQ(count("Popup", "shareItem"), 1u);
    EXPECT_FALSE(reportParams("invite_sent"));
    EXPECT_TRUE(popup.expired());
}

TEST_F(SocialPopupsTest, FBInviteSignsInOrSendsTheRequestThenCloses) {
    // A nil in connected stands for a host that cannot tell, and the popup then goes on as if
    // signed in. Only an explicit false starts the sign-in.
    struct Case {
        const char* name;
        Value filter;
        Value connected;
        const char* sentFilter;  // nothing: the sign-in starts instead
    };
    // The two filters "appUsers" and "appNonUsers" pass unchanged; "everyone" and a missing filter
    // are both sent as "none".
    const Case cases[] = {
        {"app users, signed in", "appUsers", true, "appUsers"},
        {"non-users, host cannot tell", "appNonUsers", Value(), "appNonUsers"},
        {"everyone", "everyone", true, "none"},
        {"no filter", Value(), true, "none"},
        {"signed out", "appUsers", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.journal().clear();
        host.settings().lobby.fbConnected = c.connected;
        show("FBInvitePopup", Table::record({{"sourceName", "store"},
                                             {"rewardAmount", 1500},
                                             {"encryptedAmount", "x9Q"},
                                             {"friendsFilter", c.filter}}));
        ASSERT_TRUE(scene());
        EXPECT_EQ(entity("chipsText")->getText(), Value("1,500"));
        ASSERT_TRUE(press("inviteBtn"));
        auto requests = host.journal().callsOf("ScriptUtils", "sendFBGameRequest");
        EXPECT_EQ(count("ScriptUtils", "connectToFB"), c.sentFilter ? 0u : 1u);
        ASSERT_EQ(requests.size(), c.sentFilter ? 1u : 0u);
        if (c.sentFilter) {
            auto record = requests[0].args.at(0).asTable();
            EXPECT_EQ(record->get("gameRequestData"), Value("x9Q"));
            EXPECT_EQ(record->get("gameRequestFilter"), Value(c.sentFilter));
        }
        // The popup closes in both branches, without waiting for the sign-in or the request.
        EXPECT_FALSE(popups->isPopupShown());
        EXPECT_EQ(count("Entity", "removeButtonClickEventListener"), 2u);
    }
    auto all = reports();
    // Reports pile up over the loop: five cases with two each make ten, the signed-out case
    // included. The first two belong to the first case, preview before dialog.
    ASSERT_EQ(all.size(), 2 * std::size(cases));
    EXPECT_EQ(all[0], "invites/send_invite/view_invite_preview");
    EXPECT_EQ(all[1], "invites/send_invite/view_invite_dialog");
    EXPECT_EQ(reportParams("view_invite_dialog")->get("sourceName"), Value("store"));

    // The close button only closes.
    host.journal().clear();
    show("FBInvitePopup", Table::record({{"sourceName", "store"}}));
    ASSERT_TRUE(press("close"));
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_EQ(count("ScriptUtils", "connectToFB") + count("ScriptUtils", "sendFBGameRequest"), 0u);
}

TEST_F(SocialPopupsTest, InviteErrorAndReceivedInviteOnlyClose) {
    show("InviteErrorPopup", Table::record({{"errorMessage", "Invite failed"}}));
    EXPECT_EQ(entity("m_errorMessageLabel")->getText(), Value("Invite failed"));
    ASSERT_TRUE(press("closeBtn"));
    EXPECT_FALSE(popups->isPopupShown());
    show("InviteErrorPopup");
    // Opened without parameters, the popup falls back to its own text.
    EXPECT_EQ(entity("m_errorMessageLabel")->getText(), Value("Something went wrong"));
    ASSERT_TRUE(press("closeBtn"));

    for (const char* button : {"playBtn", "closeBtn"}) {
        SCOPED_TRACE(button);
        host.journal().clear();
        show("ReceicedPlayInvitePopup");
        ASSERT_TRUE(press(button));
        EXPECT_FALSE(popups->isPopupShown());
        EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 2u);
    }
    EXPECT_EQ(count("Scene", "playSound"), 0u);
    EXPECT_TRUE(host.module<host::DesktopAnalytics>()->reports().empty());
}

// The state, the text entity and the button change together. The number 0 selects the invitation,
// while the text "0" is not equal to it and leads to the collect side, just as 1 does.
TEST_F(SocialPopupsTest, LikeUsShowsTheInvitationOnlyForTheNumberZero) {
    struct Case {
        const char* name;
        Value isCollect;
        const char* state;
        const char* text;
        const char* button;
    };
    for (const auto& c :
         {Case{"0", 0, "likeUs", "coins", "closeBtn"}, Case{"1", 1, "collect", "coinsCollect", "collectBtn"},
          Case{"the text 0", "0", "collect", "coinsCollect", "collectBtn"}}) {
        SCOPED_TRACE(c.name);
        host.journal().clear();
        show("LikeUs", Table::record({{"amount", 5000}, {"isCollect", c.isCollect}}));
        EXPECT_EQ(entity("likeUsPopup")->getState(), Value(c.state));
        EXPECT_EQ(entity(c.text)->getText(), Value("5,000"));
        // Counted before the button is pressed, so both sounds belong to the opening.
        EXPECT_EQ(count("Scene", "playSound"), 2u);
        ASSERT_TRUE(press(c.button));
        EXPECT_FALSE(popups->isPopupShown());
    }
}

}  // namespace
