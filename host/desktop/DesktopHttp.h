#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "host/desktop/CurlMulti.h"
#include "host/desktop/DesktopSettings.h"
#include "host/modules/Http.h"

namespace host {

// Http on libcurl: transfers move on in the frame's completion phase, where their answers are delivered.
// Base URLs are the settings' "url.KEY"; the avatar-costume base is "url.closet" and the cheque address
// "url.cheque" (a whole URL). The time-out is the setting httpTimeout. Redirects are followed as downloads follow
// them, every hop checked (CurlMulti).
class DesktopHttp : public Http {
public:
    // The sub-domain keys the system asks for; the runner points each one it has no setting for at its
    // embedded back-end.
    static constexpr std::array<std::string_view, 5> kServerKeys = {"login", "api", "socialfe", "closetweb", "closet"};
    static constexpr std::string_view kClosetKey = "closet";
    static constexpr std::string_view kChequeKey = "cheque";
    // A larger answer body fails the request (libcurl's write error).
    static constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

    DesktopHttp(Host& host, Journal& journal, std::shared_ptr<const DesktopSettings> settings);
    ~DesktopHttp() override;

    // The runner's and the tests' side: requests not answered yet, and a wait for network activity (up to `ms`
    // milliseconds; false at once when nothing is under way) that moves the transfers on; answers still wait
    // for a frame.
    size_t pending() const;
    bool wait(int ms) { return transfers_.wait(ms); }

    // Params as a form text: "name=value" pairs joined by "&", names and values percent-encoded, in the record's
    // order; a text is taken as it is. Values that are tables, functions or objects are left out.
    static std::string formText(const runtime::Value& params, std::string* skipped = nullptr);

private:
    std::string doGetUrlForSubDomain(const std::string& key) override;
    std::string doGetClosetApiUrl() override;
    std::string doGetChequeUrl() override;
    void doSendRequestNew(const std::string& url, const runtime::Value& owner, const runtime::FunctionRef& callback,
                          const runtime::Value& method, const runtime::Value& params) override;

    struct Request {
        KeptCallback callback;  // a request whose callback is no longer pending is cancelled
        std::string url;
        std::string body;
        bool tooLarge = false;
    };

    std::string base(std::string_view key, bool slash);
    void answer(int id, const CurlMulti::Outcome& outcome);
    void fail(const std::string& url, const runtime::Value& owner, const runtime::FunctionRef& callback, int curlCode,
              const std::string& why);
    void cancelDropped();
    static size_t onData(char* data, size_t size, size_t count, void* request);

    Host& host_;
    std::shared_ptr<const DesktopSettings> settings_;
    CurlMulti transfers_;
    // By transfer id; the request record sits at a stable address for libcurl's write callback.
    std::map<int, std::unique_ptr<Request>> requests_;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
};

}  // namespace host
