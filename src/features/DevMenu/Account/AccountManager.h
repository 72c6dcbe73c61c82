#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::devmenu::AccountManager {

// The test account's server properties, with the app configuration's mirror of the three known ones.
void reset();
// Checks the text against the property's type and sends the change.
void ChangeProperty(const std::string& property, const std::string& newValue);
void propertyChangeSuccess(const std::string& property, const std::string& newValue);
void propertyChangeFailed(const std::string& property, const std::string& newValue);
// The app-configuration key that mirrors a property ("coins", "ps", "casinoLevel", else the empty key).
std::string mirrorKey(const std::string& property);
// Whether the text is a value of the type ("DOUBLE", "INTEGER"; any text for another type).
bool acceptsValue(const std::string& type, const std::string& text);
// The server name to property record map; the account cheats, normalised once.
runtime::TableRef properties();
runtime::TableRef cheats();

// The module body of "Account/AccountManager", and of "config/AccountCheats" (the cheats as the table gives them).
runtime::Value loadAccountManager(runtime::ScriptState& state, const std::string& name);
runtime::Value loadAccountCheats(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu::AccountManager

namespace orvo::devmenu::AccountView {

void reload();
void render();
runtime::Value loadAccountView(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu::AccountView
