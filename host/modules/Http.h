#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

namespace host {

// The record a request's callback receives.
struct HttpResponse {
    bool success = false;     // the exchange completed with a 2xx status
    double responseCode = 0;  // the HTTP status, 0 when no answer came
    double cCode = 0;         // the transport's error code, 0 when the transfer itself went through
    runtime::Value payload;   // the parsed JSON body; nil for an empty or unreadable body

    runtime::TableRef toTable() const {
        auto t = runtime::Table::make();
        t->set("success", success);
        t->set("responseCode", responseCode);
        t->set("cCode", cCode);
        t->set("payload", payload);
        return t;
    }
};

// Server requests. Base URLs come by sub-domain key and end in "/".
// - sendRequestNew is asynchronous: the callback gets the owner first when one was given, then the
//   HttpResponse as a table, on the main thread during a later frame; never during the call itself.
// - The method is "GET" or "POST" (any case); nil means GET. Params are a record of names and values (each
//   percent-encoded; for a GET appended to the URL as a query) or a text already joined with "&", used as is.
// - Redirects are followed, at most 5, to http and https URLs only; a hop whose path climbs out with ".." or
//   that leaves a public host for a loopback, private or link-local address is refused. A refused redirect
//   or a sixth fails the request. A POST redirected by 301, 302 or 303 goes on as a GET, as browsers do.
// - Every request is answered exactly once, failures (refused URL, connection refused, time-out) included,
//   unless the script state that sent it ends first: then it is dropped without a call.
class Http : public HostModule {
public:
    static constexpr std::string_view kName = "Http";
    explicit Http(Journal& journal) : HostModule(kName, journal) {}
    std::string getUrlForSubDomain(const std::string& key) {
        return journalled("getUrlForSubDomain", &Http::doGetUrlForSubDomain, key);
    }
    std::string getClosetApiUrl() { return journalled("getClosetApiUrl", &Http::doGetClosetApiUrl); }
    // The fixed address of the server cheque request.
    std::string getChequeUrl() { return journalled("getChequeUrl", &Http::doGetChequeUrl); }
    void sendRequestNew(const std::string& url, const runtime::Value& owner, const runtime::FunctionRef& callback,
                        const runtime::Value& method = {}, const runtime::Value& params = {}) {
        journalled("sendRequestNew", &Http::doSendRequestNew, url, owner, callback, method, params);
    }

protected:
    virtual std::string doGetUrlForSubDomain(const std::string& key) = 0;
    virtual std::string doGetClosetApiUrl() = 0;
    virtual std::string doGetChequeUrl() = 0;
    virtual void doSendRequestNew(const std::string& url, const runtime::Value& owner,
                                  const runtime::FunctionRef& callback, const runtime::Value& method,
                                  const runtime::Value& params) = 0;
};

}  // namespace host
