#pragma once

#include <optional>
#include <string>

#include "features/orvo/orvo/control/LiveCmd.h"
#include "runtime/Function.h"

namespace orvo {

// One asynchronous request to the app's servers: builds the URL from a server family, an API path and an action,
// adds the parameters, sends it through the host's Http, tests the answer and reports a failed one to analytics.
// Subclasses take the answer through onComplete / onFailed and may take the base URL from elsewhere (getUrl).
class HttpRequestCmd : public LiveCmd {
public:
    std::string_view className() const override { return "HttpRequestCmd"; }

    // `params` is the request description: api, action, subDomain and idForBI (all required), addParams (a record,
    // or a text already joined with "&"), requestMethod and isHttps.
    void execute(const TableRef& params) override;
    virtual std::string getUrl();
    std::string getBaseUrlForSubDomain();
    void start();
    void onResponse(const Value& response);
    void handleAPIError(const Value& reason, const Value& response);
    // With the answer's payload, once the answer passed the test.
    virtual void onComplete(const Value& payload);
    // With the whole answer, once its failure was reported.
    virtual void onFailed(const Value& response);
    void kill() override { isDestroyed = true; }

    // A record's names and values percent-encoded (all but the unreserved characters), joined by "&" in the
    // record's order; values that are no text, number or boolean are left out with a log line.
    static std::string joinParams(const Value& params);
    // success reads "true" and responseCode "200", as text.
    static bool isGoodAnswer(const Value& response);

    Value api;
    Value action;
    Value subDomain;
    Value idForBI;
    Value addParams;
    Value requestMethod;
    Value isHttps;
    std::optional<std::string> baseUrl;
    bool isDestroyed = false;

protected:
    // The callback the host calls with (owner, response).
    static runtime::FunctionRef responseCallback();
};

}  // namespace orvo
