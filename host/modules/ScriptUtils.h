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
    virtual bool isMemoryLow() = 0;
    // Restarts the app and logs the player in again.
    virtual void appResetAndLogin() = 0;
    // The JSON file at `path` as a table (object keys stay texts), or nothing when it is missing, not JSON or no
    // object or array. `optional` is the engine's flag.
    virtual runtime::TableRef jsonFileToScriptTable(const runtime::Value& path,
                                                    const runtime::Value& optional = {}) = 0;
    // JSON text as a table: object keys stay texts, even those made of digits; nil for a text that does not parse.
    virtual runtime::Value jsonStringToScriptTable(const std::string& text) = 0;
    // Start the player's sign-in with Facebook or with Apple; the outcome is the platform's.
    void connectToFB() { journalled("connectToFB", &ScriptUtils::doConnectToFB); }
    void connectToApple() { journalled("connectToApple", &ScriptUtils::doConnectToApple); }

protected:
    virtual void doConnectToFB() = 0;
    virtual void doConnectToApple() = 0;
};

}  // namespace host
