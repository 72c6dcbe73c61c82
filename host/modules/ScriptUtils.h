#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// The host's utility module, bound as "ScriptUtils" (the scripts call it `Utils`).
class ScriptUtils : public HostModule {
public:
    static constexpr std::string_view kName = "ScriptUtils";
    explicit ScriptUtils(Journal& journal) : HostModule(kName, journal) {}
    // True on a device short of memory.
    bool isMemoryLow() { return journalled("isMemoryLow", &ScriptUtils::doIsMemoryLow); }
    // Restarts the app and logs the player in again.
    void appResetAndLogin() { journalled("appResetAndLogin", &ScriptUtils::doAppResetAndLogin); }
    // The JSON file at `path` as a table (object keys stay texts), or nothing when it is missing, not JSON or no
    // object or array. `optional` is the engine's flag.
    runtime::TableRef jsonFileToScriptTable(const runtime::Value& path, const runtime::Value& optional = {}) {
        return journalled("jsonFileToScriptTable", &ScriptUtils::doJsonFileToScriptTable, path, optional);
    }
    // JSON text as a table: object keys stay texts, even those made of digits; nil for a text that does not parse.
    runtime::Value jsonStringToScriptTable(const std::string& text) {
        return journalled("jsonStringToScriptTable", &ScriptUtils::doJsonStringToScriptTable, text);
    }
    // Start the player's sign-in with Facebook or with Apple; the outcome is the platform's.
    void connectToFB() { journalled("connectToFB", &ScriptUtils::doConnectToFB); }
    void connectToApple() { journalled("connectToApple", &ScriptUtils::doConnectToApple); }
    // Whether the player is signed in to Facebook: a boolean, or nothing when the host cannot tell.
    runtime::Value isConnectedToFB() { return journalled("isConnectedToFB", &ScriptUtils::doIsConnectedToFB); }
    // Opens the game-request dialog: a record {`gameRequestData`, `gameRequestFilter`}.
    void sendFBGameRequest(const runtime::Value& request) {
        journalled("sendFBGameRequest", &ScriptUtils::doSendFBGameRequest, request);
    }
    // Support: one FAQ page by its id, and the support screen.
    void openSingleFAQ(const runtime::Value& faqId) {
        journalled("openSingleFAQ", &ScriptUtils::doOpenSingleFAQ, faqId);
    }
    void openSupportDialog() { journalled("openSupportDialog", &ScriptUtils::doOpenSupportDialog); }
    // The app's own tracking-consent screen was closed: the host goes on with the system's consent step.
    void updateOnInternalAttPopupClosed() {
        journalled("updateOnInternalAttPopupClosed", &ScriptUtils::doUpdateOnInternalAttPopupClosed);
    }
    // The operating system's review prompt, and the app's page in its store; what the player does there is the
    // platform's.
    void requestInAppReview() { journalled("requestInAppReview", &ScriptUtils::doRequestInAppReview); }

    // Developer calls. Closes the app.
    void exitApp() { journalled("exitApp", &ScriptUtils::doExitApp); }
    // Clears the app's cache files, or one cache topic when given.
    void clearCache(const runtime::Value& topic = {}) {
        journalledPresent("clearCache", &ScriptUtils::doClearCache, topic);
    }
    void showDisconnectionPopupNew() {
        journalled("showDisconnectionPopupNew", &ScriptUtils::doShowDisconnectionPopupNew);
    }
    // A non-fatal report to the crash-report service.
    void crashlyticLogException(const std::string& message) {
        journalled("crashlyticLogException", &ScriptUtils::doCrashlyticLogException, message);
    }
    // The file the session's log is written to.
    std::string getLogFilePath() { return journalled("getLogFilePath", &ScriptUtils::doGetLogFilePath); }
    // The local time: `hours`, `minutes`, `seconds`, `monthDay`, `month`, `year`.
    runtime::TableRef getLocalTimeObj() { return journalled("getLocalTimeObj", &ScriptUtils::doGetLocalTimeObj); }
    // Opens a mail with the file attached.
    void sendMail(const std::string& subject, const std::string& body, const std::string& attachment) {
        journalled("sendMail", &ScriptUtils::doSendMail, subject, body, attachment);
    }
    void sendUserToStore() { journalled("sendUserToStore", &ScriptUtils::doSendUserToStore); }
    // Blocks the automation harness's scenario thread for `milliseconds` while the app goes on.
    void sleep(double milliseconds) { journalled("sleep", &ScriptUtils::doSleep, milliseconds); }

protected:
    virtual bool doIsMemoryLow() = 0;
    virtual void doAppResetAndLogin() = 0;
    virtual runtime::TableRef doJsonFileToScriptTable(const runtime::Value& path, const runtime::Value& optional) = 0;
    virtual runtime::Value doJsonStringToScriptTable(const std::string& text) = 0;
    virtual void doConnectToFB() = 0;
    virtual void doConnectToApple() = 0;
    virtual runtime::Value doIsConnectedToFB() = 0;
    virtual void doSendFBGameRequest(const runtime::Value& request) = 0;
    virtual void doOpenSingleFAQ(const runtime::Value& faqId) = 0;
    virtual void doOpenSupportDialog() = 0;
    virtual void doUpdateOnInternalAttPopupClosed() = 0;
    virtual void doRequestInAppReview() = 0;
    virtual void doExitApp() = 0;
    virtual void doClearCache(const runtime::Value& topic) = 0;
    virtual void doShowDisconnectionPopupNew() = 0;
    virtual void doCrashlyticLogException(const std::string& message) = 0;
    virtual std::string doGetLogFilePath() = 0;
    virtual runtime::TableRef doGetLocalTimeObj() = 0;
    virtual void doSendMail(const std::string& subject, const std::string& body, const std::string& attachment) = 0;
    virtual void doSendUserToStore() = 0;
    virtual void doSleep(double milliseconds) = 0;
};

}  // namespace host
