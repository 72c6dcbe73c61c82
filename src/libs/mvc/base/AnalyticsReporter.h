#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "libs/mvc/base/BiShortcuts.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace orvo {

using runtime::TableRef;
using runtime::Value;

// The analytics levels: a larger number is more verbose.
inline constexpr std::array<std::pair<std::string_view, int>, 6> BI_LEVELS{{
    {"DEBUG10", 30},
    {"DEBUG5", 25},
    {"DEBUG", 20},
    {"USAGE", 15},
    {"KPI", 10},
    {"ERROR", 5},
}};
// Level number to the name sent as `el`.
inline constexpr std::array<std::pair<int, std::string_view>, 6> BI_LEVELS_STR{{
    {30, "DEBUG10"},
    {25, "DEBUG5"},
    {20, "DEBUG"},
    {15, "USAGE"},
    {10, "KPI"},
    {5, "ERROR"},
}};

// Sends a context's reports to the host's Analytics, dropping those more verbose than the threshold and
// stamping the level's name into the caller's params as `el`.
class AnalyticsReporter : public runtime::Object, public BiShortcuts<AnalyticsReporter> {
public:
    std::string_view className() const override { return "AnalyticsReporter"; }
    // params: feature, biLevel (a finite number or a text holding one; anything else counts as 20, with a
    // warning), printReport.
    void init(const TableRef& params) override;

    void sendBi(const char*, double level, const Value& context, const Value& action, const Value& params,
                const Value& alternativeFeature) {
        reportBi(level, context, action, params, alternativeFeature);
    }
    void reportBi(double level, const Value& context, const Value& action, const Value& params = {},
                  const Value& alternativeFeature = {});

    std::string feature;
    double level = 20;
    bool printReport = false;
    std::map<double, std::string> biLevelsStr;
};

}  // namespace orvo
