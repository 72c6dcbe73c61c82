#pragma once

#include <optional>
#include <string>

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// The app's typed settings by key, shared by the host and every package. Values are booleans, numbers or texts
// and keep their kind. Reads:
// - getBoolean: a stored boolean; anything else, a missing key included, reads false.
// - getNumber: a stored number, or a text that reads as one; otherwise nothing.
// - getString: a stored text (the empty text is a value), or the text form of a number or boolean; nothing for a
//   missing key.
// setProperty and setValue both store; storing nil removes the key, a table, function or object is refused with
// a log line. The empty key is a key like any other.
class AppConfig : public HostModule {
public:
    static constexpr std::string_view kName = "AppConfig";
    explicit AppConfig(Journal& journal) : HostModule(kName, journal) {}
    bool getBoolean(const std::string& key) { return journalled("getBoolean", &AppConfig::doGetBoolean, key); }
    std::optional<double> getNumber(const std::string& key) {
        return journalled("getNumber", &AppConfig::doGetNumber, key);
    }
    std::optional<std::string> getString(const std::string& key) {
        return journalled("getString", &AppConfig::doGetString, key);
    }
    void setProperty(const std::string& key, const runtime::Value& value) {
        journalled("setProperty", &AppConfig::doSetProperty, key, value);
    }
    void setValue(const std::string& key, const runtime::Value& value) {
        journalled("setValue", &AppConfig::doSetValue, key, value);
    }

protected:
    virtual bool doGetBoolean(const std::string& key) = 0;
    virtual std::optional<double> doGetNumber(const std::string& key) = 0;
    virtual std::optional<std::string> doGetString(const std::string& key) = 0;
    virtual void doSetProperty(const std::string& key, const runtime::Value& value) = 0;
    virtual void doSetValue(const std::string& key, const runtime::Value& value) = 0;
};

}  // namespace host
