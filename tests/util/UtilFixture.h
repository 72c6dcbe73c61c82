#pragma once

#include <string>
#include <vector>

#include "host/modules/Analytics.h"
#include "host/test/TestHost.h"
#include "runtime/ScriptState.h"
#include "util/registerUtil.h"

namespace testutil {

using Lines = std::vector<std::string>;
using Alerts = std::vector<Lines>;

// A script state with the utility modules and `module` loaded, on a test host: a release build unless the
// options ask for a develop one. Printed entries and the journal start empty.
struct UtilState {
    explicit UtilState(host::TestHost::Options options = {}, const char* module = "globals")
        : host(options), state(host.createState("t")), guard(state) {
        orvo::registerUtil(state);
        state.require(module);
        host.clearPrinted();
        host.journal().clear();
    }

    // The alerts shown, each as the text forms of its arguments.
    Alerts alerts() const {
        Alerts out;
        for (const auto& c : host.journal().callsOf("Alerts", "showSimpleAlert")) {
            Lines args;
            for (const auto& a : c.args) args.push_back(runtime::toText(a));
            out.push_back(args);
        }
        return out;
    }

    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
};

// Journals reports as the host's analytics receives them.
struct RecordingAnalytics : host::Analytics {
    explicit RecordingAnalytics(host::Journal& j) : host::Analytics(j) {}
    void doReportAnalytics(const std::string& /*f*/, const std::string& /*c*/, const std::string& /*a*/,
                           const runtime::TableRef& /*params*/) override {}
};

inline host::TestHost::Options developBuild() { return {.withPlatformAppData = true, .developVersion = true}; }

}  // namespace testutil
