#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Value.h"

namespace host {

// What the desktop's loyalty programme (Velmar) answers, as settings read live. By default a
// player in the second of three tiers, whose status could be had.
struct DesktopSalesSettings {
    runtime::Value velmarStatus = defaultStatus(2);          // velmar.status
    runtime::Value velmarPreviousStatus = defaultStatus(1);  // velmar.previousStatus
    runtime::Value velmarData = defaultData();               // velmar.data
    std::string velmarWidgetPath{};                          // velmar.widgetPath; empty: beside the popup scenes
    std::string velmarBadgePath = "pics/badge.png";          // velmar.badgePath, under the scenes' asset root

    static runtime::Value defaultStatus(double tier);
    static runtime::Value defaultData();

    // Applies one of the keys above ("velmar." prefix): nothing when the key is none of them;
    // otherwise whether the value was taken. A bad value adds a "[WARN] " line naming `where`.
    std::optional<bool> apply(std::string_view key, std::string_view value, std::string_view where,
                              std::vector<std::string>& warnings);
};

}  // namespace host
