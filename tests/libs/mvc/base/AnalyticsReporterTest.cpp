/*
 * Checks which reports AnalyticsReporter lets through, what it writes into them and what it
 * prints. The threshold given as biLevel decides what goes out: a higher one lets more through.
 * The recording module leaves sent reports in the host journal, where the tests read them back
 * with argument 0 as the feature, 1 as the context, 2 as the action and 3 as the record.
 */
#include "libs/mvc/base/AnalyticsReporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/modules/Analytics.h"
#include "util/UtilFixture.h"

using orvo::AnalyticsReporter;
using runtime::Table;
using runtime::Value;

namespace {

using testutil::RecordingAnalytics;

struct Reporter : ::testing::Test, testutil::UtilState {
    Reporter() : UtilState(testutil::developBuild()) {
        host.addModule(std::make_shared<RecordingAnalytics>(host.journal()));
    }
    // The level is a Value rather than a number, so that tests can pass text, NaN and infinities.
    std::shared_ptr<AnalyticsReporter> make(Value level, bool print = false) {
        return runtime::make<AnalyticsReporter>(
            Table::record({{"feature", "orvo"}, {"biLevel", level}, {"printReport", print}}));
    }
    std::vector<host::HostCall> sent() const { return host.journal().callsOf("Analytics", "reportAnalytics"); }
};

}  // namespace

TEST_F(Reporter, ThresholdsOverEveryOperation) {
    using Op = std::function<void(AnalyticsReporter&)>;
    // The order matters: as the threshold rises, operations are let in from the end of this list
    // towards its start.
    const std::pair<const char*, Op> ops[] = {
        {"DEBUG10", [](AnalyticsReporter& r) { r.biDebug10("c", "a"); }},
        {"DEBUG5", [](AnalyticsReporter& r) { r.biDebug5("c", "a"); }},
        {"DEBUG", [](AnalyticsReporter& r) { r.biDebug("c", "a"); }},
        {"USAGE", [](AnalyticsReporter& r) { r.biUsage("c", "a"); }},
        {"KPI", [](AnalyticsReporter& r) { r.biKpi("c", "a"); }},
        {"KPI error", [](AnalyticsReporter& r) { r.biError("a"); }},
        {"ERROR", [](AnalyticsReporter& r) { r.reportBi(5, "c", "a"); }},
    };
    struct Case {
        Value threshold;
        std::vector<bool> sends;  // per op, in the order above
        bool warns = false;
    };
    // Expected for 20: DEBUG10 and DEBUG5 are dropped, the five from DEBUG on are sent. A bad
    // level must give the same result.
    const std::vector<bool> asTwenty{false, false, true, true, true, true, true};
    const double inf = std::numeric_limits<double>::infinity();
    // Text that reads as a number counts as one: 25 lets DEBUG5 through but not DEBUG10. The text
    // 1e999 is too large for a double, so it belongs with the bad levels.
    const Case cases[] = {
        {5, {false, false, false, false, false, false, true}},
        {20, asTwenty},
        {30, {true, true, true, true, true, true, true}},
        {"25", {false, true, true, true, true, true, true}},
        // Not a finite number: 20, with the warning.
        {"junk", asTwenty, true},
        {std::nan(""), asTwenty, true},
        {inf, asTwenty, true},
        {-inf, asTwenty, true},
        {"1e999", asTwenty, true},
    };
    for (const auto& c : cases) {
        host.clearPrinted();
        auto reporter = make(c.threshold);
        // The warning comes from construction, so it is checked before a report is made.
        EXPECT_EQ(host.printed(),
                  c.warns ? std::vector<std::string>{"[WARN] AnalyticsReporter: biLevel is not a number, using 20:\t" +
                                                     runtime::toText(c.threshold)}
                          : std::vector<std::string>{})
            << runtime::toText(c.threshold);
        for (size_t i = 0; i < std::size(ops); ++i) {
            // Cleared for each operation, so that sent() holds at most the report of this one
            // call.
            host.journal().clear();
            ops[i].second(*reporter);
            auto reports = sent();
            ASSERT_EQ(reports.size(), c.sends[i] ? 1u : 0u) << runtime::toText(c.threshold) << " " << ops[i].first;
            if (reports.empty()) continue;
            std::string name = ops[i].first;
            // biError is a KPI report with the fixed context error, so its label in the list
            // differs from its el.
            bool isError = name == "KPI error";
            EXPECT_EQ(reports[0].args[1], Value(isError ? "error" : "c"));
            EXPECT_EQ(reports[0].args[3].asTable()->get("el"), Value(isError ? "KPI" : name));
        }
    }
}

TEST_F(Reporter, ElIsWrittenIntoTheCallersRecordOnlyWhenSent) {
    auto reporter = make(20);
    auto dropped = Table::record({{"x", 1}});
    // Dropped at 20, so the caller's table stays untouched. The table that is sent below has its
    // own value mine replaced by USAGE.
    reporter->biDebug5("c", "a", dropped);
    EXPECT_FALSE(dropped->has("el"));
    auto kept = Table::record({{"el", "mine"}});
    reporter->biUsage("c", "a", kept);
    EXPECT_EQ(kept->get("el"), Value("USAGE"));
    EXPECT_TRUE(host::Journal::matches(sent()[0].args[3], kept));

    reporter->biKpi("c", "a", Value(), "other");
    reporter->biKpi("c", "a");
    EXPECT_EQ(sent()[1].args[0], Value("other"));
    EXPECT_EQ(sent()[2].args[0], Value("orvo"));

    auto unknown = Table::record({{"el", "x"}});
    // Level 7 passes the threshold of 20 but has no name, so the caller's el is taken out rather
    // than left as x.
    reporter->reportBi(7, "c", "a", unknown);  // not in the table: sent without `el`
    EXPECT_FALSE(unknown->has("el"));
}

TEST_F(Reporter, PrintReportPrintsSentReportsOnly) {
    auto reporter = make(20, true);
    host.clearPrinted();
    reporter->biDebug10("c", "a");
    EXPECT_TRUE(host.printed().empty());
    reporter->biDebug("ctx", "act", Table::record({{"k", 1}}));
    // A heading, a summary, one line for k and a closing row. The el field gets no line of its
    // own.
    ASSERT_EQ(host.printed().size(), 4u);
    EXPECT_EQ(host.printed()[0], "****************** reportAnalytics ******************");
    EXPECT_EQ(host.printed()[1], "biLevel= DEBUG, F=orvo\t, C=ctx\t, A=act");
    EXPECT_EQ(host.printed()[2], "[number]\tk\t = 1\n");
    EXPECT_EQ(host.printed()[3], std::string(53, '*'));
    host.clearPrinted();
    reporter->reportBi(7, "c", "a");
    EXPECT_EQ(host.printed()[1], "biLevel= nil, F=orvo\t, C=c\t, A=a");
}
