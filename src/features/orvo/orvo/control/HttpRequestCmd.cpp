/*
 * Turns a parameter record into one HTTP request and routes its answer. execute joins the live
 * set, checks and stores the fields, and start builds the URL and hands the host this command with
 * a callback. onResponse later picks onComplete or onFailed, whose defaults end the command and so
 * take it out of the live set.
 */
#include "features/orvo/orvo/control/HttpRequestCmd.h"

#include "host/modules/Http.h"
#include "runtime/Table.h"
#include "runtime/Text.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::field;
using runtime::Table;

namespace {

bool scalar(const Value& v) { return v.isString() || v.isNumber() || v.isBool(); }

}  // namespace

void HttpRequestCmd::execute(const TableRef& params) {
    log("HttpRequestCmd:execute");
    // Joins the live set before the fields are checked; the early complete below takes the command
    // out again.
    LiveCmd::execute(params);
    Value p = params ? Value(params) : Value();
    bool mandatory = true;
    for (const char* key : {"api", "action", "subDomain", "idForBI"})
        if (!field(p, key).truthy()) mandatory = false;
    if (!mandatory) {
        logError("HttpRequestCmd missing mandatory fields!");
        // A missing field ends the command as completed, not failed, and no request is sent.
        complete();
        return;
    }
    api = field(p, "api");
    action = field(p, "action");
    subDomain = field(p, "subDomain");
    idForBI = field(p, "idForBI");
    addParams = field(p, "addParams");
    requestMethod = field(p, "requestMethod");
    isHttps = field(p, "isHttps");
    start();
}

std::string HttpRequestCmd::getUrl() {
    // No slash is put between base and api, so the base must bring its own: "closet" and "acs" add
    // "closet/acs" to it.
    return getBaseUrlForSubDomain() + runtime::toText(api) + "/" + runtime::toText(action);
}

std::string HttpRequestCmd::getBaseUrlForSubDomain() {
    // The first result is kept, even an empty one, so later changes to subDomain or isHttps do not
    // reach the URL.
    if (baseUrl) return *baseUrl;
    std::string url;
    if (auto http = hostModule<host::Http>("HttpRequestCmd:getBaseUrlForSubDomain"))
        url = http->getUrlForSubDomain(runtime::toText(subDomain));
    if (isHttps.truthy()) {
        // The search resumes 6 characters on, the length of "https:", just past the replacement.
        // An existing "https:" does not match "http:" and stays as it is.
        for (size_t at = url.find("http:"); at != std::string::npos; at = url.find("http:", at + 6))
            url.replace(at, 5, "https:");
    }
    baseUrl = url;
    return url;
}

std::string HttpRequestCmd::joinParams(const Value& params) {
    // A text passes through without encoding, so the caller must have encoded it already.
    if (!params.isTable()) return params.isNil() ? std::string() : runtime::toText(params);
    std::string out;
    std::string skipped;
    params.asTable()->forEach([&](const Value& k, const Value& v) {
        if (!scalar(k) || !scalar(v)) {
            skipped += (skipped.empty() ? "" : ", ") + runtime::toText(k);
            return;
        }
        // Testing the output, not a counter, avoids a leading "&" when the first entry was
        // skipped: a=1, a table, c=2 gives "a=1&c=2".
        if (!out.empty()) out += '&';
        out += runtime::percentEncode(runtime::toText(k)) + "=" + runtime::percentEncode(runtime::toText(v));
    });
    if (!skipped.empty()) logWarn("HttpRequestCmd: parameters that are no text or number left out: " + skipped);
    return out;
}

void HttpRequestCmd::start() {
    std::string url = getUrl();
    // A POST hands addParams to the host as they are; with any other method, nil included, they
    // move into the URL and nil goes in their place.
    Value unfolded = addParams;
    if (!addParams.isNil() && requestMethod != Value("POST")) {
        // A URL that already carries a query gets the parameters after an "&".
        if (url.find('?') == std::string::npos) {
            url += '?';
        } else if (url.back() != '?' && url.back() != '&') {
            // "p?x=1" gets an "&" before the parameters, while "p?" already ends in a separator
            // and gets none.
            url += '&';
        }
        url += joinParams(addParams);
        unfolded = Value();
    }
    logDebug("HttpRequestCmd final url =" + url);
    auto http = hostModule<host::Http>("HttpRequestCmd:start");
    if (!http) {
        // Nothing will answer: the command must not stay live.
        error();
        return;
    }
    http->sendRequestNew(url, Value(self<HttpRequestCmd>()), responseCallback(), requestMethod, unfolded);
}

runtime::FunctionRef HttpRequestCmd::responseCallback() {
    return runtime::Function::method<&HttpRequestCmd::onResponse>("onResponse");
}

bool HttpRequestCmd::isGoodAnswer(const Value& response) {
    return runtime::toText(field(response, "success")) == "true" &&
           runtime::toText(field(response, "responseCode")) == "200";
}

void HttpRequestCmd::onResponse(const Value& response) {
    log("HttpRequestCmd:onResponse");
    // kill only sets the flag, so a killed command ends here, when its answer arrives, without an
    // analytics report or a call to onFailed.
    if (isDestroyed) {
        log("command HttpRequestCmd was killed while async http request.");
        error();
        return;
    }
    if (isGoodAnswer(response)) {
        onComplete(field(response, "payload"));
        return;
    }
    // Reported before onFailed runs, so a subclass that overrides onFailed keeps the report.
    handleAPIError("APIFailed", response);
    onFailed(response);
}

void HttpRequestCmd::handleAPIError(const Value& reason, const Value& response) {
    logError("HttpRequestCmd failed");
    using runtime::toText;
    // An idForBI of "ACS" reports as "ACSApiError". errorCode comes from inside the payload, the
    // other codes from the answer itself.
    biError(toText(idForBI) + "ApiError",
            Value(Table::record({{"reason", toText(reason)},
                                 {"responseCode", toText(field(response, "responseCode"))},
                                 {"curlCode", toText(field(response, "cCode"))},
                                 {"errorCode", toText(field(field(response, "payload"), "errorCode"))}})));
}

void HttpRequestCmd::onComplete(const Value&) { complete(); }

void HttpRequestCmd::onFailed(const Value&) { error(); }

}  // namespace orvo
