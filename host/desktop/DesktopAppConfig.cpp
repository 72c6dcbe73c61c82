/*
 * Keeps settings in a map that load() fills on first use: the stored values, then the start values
 * over them. The typed getters read it through value(), and both setters go through store(), which
 * changes the map and then the SQLite store. Without a store the settings last for the run only.
 */
#include "host/desktop/DesktopAppConfig.h"

#include "runtime/NumberText.h"

namespace host {

DesktopAppConfig::DesktopAppConfig(Host& host, Journal& journal, std::shared_ptr<SqliteStore> store, Values startValues)
    : AppConfig(journal), host_(host), store_(std::move(store)), startValues_(std::move(startValues)) {}

void DesktopAppConfig::load() {
    if (loaded_) return;
    loaded_ = true;
    if (store_) values_ = store_->load(SqliteStore::Section::AppConfig);
    // A start value wins over a stored one for this run and is not written to the store here.
    for (auto& [key, value] : startValues_) values_[key] = value;
    startValues_.clear();
}

const DesktopAppConfig::Values& DesktopAppConfig::values() {
    load();
    return values_;
}

runtime::Value DesktopAppConfig::value(std::string_view key) {
    load();
    auto it = values_.find(key);
    return it == values_.end() ? runtime::Value() : it->second;
}

// No conversion here: the text "true" or the number 1 reads as false.
bool DesktopAppConfig::doGetBoolean(const std::string& key) {
    runtime::Value v = value(key);
    return v.isBool() && v.asBool();
}

std::optional<double> DesktopAppConfig::doGetNumber(const std::string& key) {
    runtime::Value v = value(key);
    if (v.isNumber()) return v.asNumber();
    if (v.isString()) return runtime::parseNumber(v.asString());
    return std::nullopt;
}

std::optional<std::string> DesktopAppConfig::doGetString(const std::string& key) {
    runtime::Value v = value(key);
    if (v.isNil()) return std::nullopt;
    return runtime::toText(v);
}

void DesktopAppConfig::doSetProperty(const std::string& key, const runtime::Value& value) {
    store("setProperty", key, value);
}

void DesktopAppConfig::doSetValue(const std::string& key, const runtime::Value& value) {
    store("setValue", key, value);
}

void DesktopAppConfig::store(std::string_view call, const std::string& key, const runtime::Value& value) {
    if (!value.isNil() && !value.isBool() && !value.isNumber() && !value.isString()) {
        host_.write("[WARN] AppConfig." + std::string(call) + ": cannot store a " +
                    std::string(runtime::typeName(value)) + " under \"" + key + "\", ignored");
        return;
    }
    // Has to precede the change: a first load() afterwards would put the stored and start values
    // over it.
    load();
    if (value.isNil()) {
        values_.erase(key);
    } else {
        values_[key] = value;
    }
    // A failed save keeps the value for this run; the store has said why.
    if (store_) store_->put(SqliteStore::Section::AppConfig, key, value);
}

}  // namespace host
