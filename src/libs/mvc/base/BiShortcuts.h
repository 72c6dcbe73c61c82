#pragma once

#include "runtime/Value.h"

namespace orvo {

// The analytics shortcuts that the reporter, the context and every actor offer. Each names its level and
// hands the report to the class's own `sendBi(operation, level, context, action, params, alternativeFeature)`.
template <class Derived>
class BiShortcuts {
public:
    using V = runtime::Value;
    void biDebug10(const V& context, const V& action, const V& params = {}, const V& alternativeFeature = {}) {
        send("biDebug10", 30, context, action, params, alternativeFeature);
    }
    void biDebug5(const V& context, const V& action, const V& params = {}, const V& alternativeFeature = {}) {
        send("biDebug5", 25, context, action, params, alternativeFeature);
    }
    void biDebug(const V& context, const V& action, const V& params = {}, const V& alternativeFeature = {}) {
        send("biDebug", 20, context, action, params, alternativeFeature);
    }
    void biUsage(const V& context, const V& action, const V& params = {}, const V& alternativeFeature = {}) {
        send("biUsage", 15, context, action, params, alternativeFeature);
    }
    void biKpi(const V& context, const V& action, const V& params = {}, const V& alternativeFeature = {}) {
        send("biKpi", 10, context, action, params, alternativeFeature);
    }
    // At the KPI level (not ERROR), with the context "error".
    void biError(const V& action, const V& params = {}, const V& alternativeFeature = {}) {
        send("biError", 10, V("error"), action, params, alternativeFeature);
    }

private:
    void send(const char* operation, double level, const V& context, const V& action, const V& params,
              const V& alternativeFeature) {
        static_cast<Derived*>(this)->sendBi(operation, level, context, action, params, alternativeFeature);
    }
};

}  // namespace orvo
