/*
 * Filters analytics reports by verbosity and hands the remaining ones to the host's Analytics.
 * init reads the feature, the threshold and the print switch from a record and fills the map of
 * level names; reportBi relies on that state, so without init it would find no level names. The
 * BiShortcuts methods arrive here through sendBi, which drops the operation name.
 */
#include "libs/mvc/base/AnalyticsReporter.h"

#include <cmath>

#include "host/modules/Analytics.h"
#include "runtime/ScriptState.h"
#include "util/globals.h"
#include "util/hostModule.h"

namespace orvo {

namespace {
constexpr double kDefaultLevel = 20;

}  // namespace

void AnalyticsReporter::init(const TableRef& params) {
    Value named = params ? params->get("feature") : Value();
    feature = named.isNil() ? std::string() : runtime::toText(named);
    Value threshold = params ? params->get("biLevel") : Value();
    if (auto n = runtime::toNumber(threshold); n && std::isfinite(*n)) {
        level = *n;
    } else {
        // Launch data may carry anything here; a threshold that is no number would fail every report, and one
        // that is NaN or infinite would pass or drop them all.
        logWarn("AnalyticsReporter: biLevel is not a number, using 20:", threshold);
        level = kDefaultLevel;
    }
    printReport = params && params->get("printReport").truthy();
    for (const auto& [number, name] : BI_LEVELS_STR) biLevelsStr[number] = std::string(name);
}

void AnalyticsReporter::reportBi(double reportLevel, const Value& context, const Value& action, const Value& params,
                                 const Value& alternativeFeature) {
    // A larger number is more verbose: with the threshold at 20, a report at 25 stops here and one
    // at 10 goes on.
    if (reportLevel > level) return;
    std::string sentFeature = alternativeFeature.truthy() ? runtime::toText(alternativeFeature) : feature;
    // The lookup is by exact number: a level of 12 passes a threshold of 20 but has no name, so
    // `el` is set to nil.
    auto name = biLevelsStr.find(reportLevel);
    Value levelName = name == biLevelsStr.end() ? Value() : Value(name->second);
    if (printReport) {
        log("****************** reportAnalytics ******************");
        log("biLevel= " + runtime::toText(levelName) + ", F=" + sentFeature, ", C=" + runtime::toText(context),
            ", A=" + runtime::toText(action));
        dPrintTable(params);
        log(std::string(53, '*'));
    }
    TableRef record = params.isTable() ? params.asTable() : runtime::Table::make();
    record->set("el", levelName);
    auto analytics = hostModule<host::Analytics>();
    if (analytics) analytics->reportAnalytics(sentFeature, runtime::toText(context), runtime::toText(action), record);
}

}  // namespace orvo
