/*
 * Builds the default loyalty records and applies single settings to the fields. The result of
 * `apply` has three cases: true for a value taken, false for a known key whose value was refused
 * with a warning, and no value for a key it does not know.
 */
#include "host/desktop/DesktopSalesSettings.h"

#include "host/core/Json.h"
#include "runtime/Table.h"
#include "runtime/Text.h"

namespace host {

using runtime::Table;
using runtime::Value;

Value DesktopSalesSettings::defaultStatus(double tier) {
    return Value(Table::record({{"success", true}, {"status", Value(Table::record({{"tier", tier}}))}}));
}

Value DesktopSalesSettings::defaultData() {
    auto tier = [](const char* name, const char* bonus) {
        return Value(Table::record({{"name", name}, {"chipPackagePercentage", bonus}}));
    };
    auto tiers = Table::array({tier("Bronze", "0%"), tier("Silver", "5%"), tier("Gold", "10%")});
    return Value(Table::record({{"tiers", Value(tiers)}, {"status", Value(Table::record({{"tier", 2}}))}}));
}

std::optional<bool> DesktopSalesSettings::apply(std::string_view key, std::string_view value, std::string_view where,
                                                std::vector<std::string>& warnings) {
    // Both helpers below capture `value` by reference and so work on the trimmed text; paths lose
    // their surrounding spaces too.
    value = runtime::trimSpace(value);
    auto record = [&](Value& field) {
        auto parsed = parseJson(value);
        // Valid JSON is not enough: a bare 5 parses but is no table, so it is refused. The field
        // is assigned only after this check, which keeps the earlier record whole.
        if (!parsed || !parsed->isTable()) {
            warnings.push_back("[WARN] " + std::string(where) + ": bad value \"" + std::string(value) + "\" for " +
                               std::string(key) + ", expected a JSON object; keeping the one before");
            return false;
        }
        field = *parsed;
        return true;
    };
    // Text cannot fail, and an empty value is taken as well: an empty velmar.widgetPath makes the
    // widget path fall back to the popup scene folder.
    auto text = [&](std::string& field) {
        field = std::string(value);
        return true;
    };
    if (key == "velmar.status") return record(velmarStatus);
    if (key == "velmar.previousStatus") return record(velmarPreviousStatus);
    if (key == "velmar.data") return record(velmarData);
    if (key == "velmar.widgetPath") return text(velmarWidgetPath);
    if (key == "velmar.badgePath") return text(velmarBadgePath);
    // No warning is added here, so the caller can tell an unknown key from a bad value.
    return std::nullopt;
}

}  // namespace host
