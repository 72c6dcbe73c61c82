#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "host/desktop/SqliteStore.h"
#include "host/modules/AppConfig.h"

namespace host {

// The app configuration, kept in memory and saved to the store on every write (without a store, for this run
// only). The stored values are read on first use; the start-up values given here win over them until the app
// writes the key itself.
class DesktopAppConfig : public AppConfig {
public:
    using Values = SqliteStore::Values;

    DesktopAppConfig(Host& host, Journal& journal, std::shared_ptr<SqliteStore> store, Values startValues = {});

    // The runner's and the tests' side: not journalled.
    runtime::Value value(std::string_view key);
    void set(const std::string& key, const runtime::Value& value) { store("set", key, value); }
    const Values& values();

private:
    bool doGetBoolean(const std::string& key) override;
    std::optional<double> doGetNumber(const std::string& key) override;
    std::optional<std::string> doGetString(const std::string& key) override;
    void doSetProperty(const std::string& key, const runtime::Value& value) override;
    void doSetValue(const std::string& key, const runtime::Value& value) override;
    void store(std::string_view call, const std::string& key, const runtime::Value& value);
    void load();

    Host& host_;
    std::shared_ptr<SqliteStore> store_;
    Values startValues_;
    Values values_;
    bool loaded_ = false;
};

}  // namespace host
