/*
 * Sends the scripts' HTTP requests through libcurl and hands each answer back to its callback as a
 * response table. A request is checked, turned into a transfer and kept in requests_ under its
 * transfer id. Once a frame, the task set up in the constructor cancels the requests nobody waits
 * for and polls the rest; each finished transfer reaches answer(), which takes the record out of
 * the map and calls back. Requests that can't be started go through fail(), which posts an answer
 * without entering the map. libcurl writes into the records, so a transfer must end before its
 * record is freed.
 */
#include "host/desktop/DesktopHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>

#include "host/core/Json.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "runtime/Text.h"

namespace host {

using runtime::Value;

namespace {

// True for an empty text too, so an answer without a body gets no payload and no JSON warning.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

long milliseconds(double seconds) {
    // Written as a negation so that NaN ends here as well as zero and negative values.
    if (!(seconds > 0)) return 0;  // libcurl: no limit
    // The cap of one day gives at most 86,400,000, which fits even a 32-bit long; 2.5 seconds
    // become 2500.
    return static_cast<long>(std::min(seconds, 86400.0) * 1000);
}

}  // namespace

DesktopHttp::DesktopHttp(Host& host, Journal& journal, std::shared_ptr<const DesktopSettings> settings)
    : Http(journal), host_(host), settings_(std::move(settings)) {
    // Dropped requests are cancelled before the poll, so that their transfers report nothing in
    // this frame.
    registrations_.push_back(host_.addFrameTask(Host::FramePhase::Transfers, [this](double) {
        cancelDropped();
        transfers_.poll();
    }));
}

DesktopHttp::~DesktopHttp() {
    // The transfers go first: libcurl may still hold pointers into the request records.
    for (auto& [id, request] : requests_) transfers_.cancel(id);
    requests_.clear();
}

std::string DesktopHttp::base(std::string_view key, bool slash) {
    auto url = settings_->baseUrl(key);
    if (!url || url->empty()) {
        host_.write("[WARN] Http: no base URL for \"" + std::string(key) + "\" (setting url." + std::string(key) + ")");
        return {};
    }
    // back() needs a text that isn't empty, which the return above ensures.
    if (slash && url->back() != '/') *url += '/';
    return *url;
}

std::string DesktopHttp::doGetUrlForSubDomain(const std::string& key) { return base(key, true); }

std::string DesktopHttp::doGetClosetApiUrl() { return base(kClosetKey, true); }

std::string DesktopHttp::doGetChequeUrl() { return base(kChequeKey, false); }

std::string DesktopHttp::formText(const Value& params, std::string* skipped) {
    if (params.isNil()) return {};
    if (!params.isTable()) return runtime::toText(params);
    std::string out;
    params.asTable()->forEach([&](const Value& k, const Value& v) {
        // Only the keys of the left-out pairs are collected, joined by ", ", for the caller's
        // warning; a caller may pass null and learn nothing of them.
        if (v.isTable() || v.isFunction() || v.isObject() || k.isTable() || k.isFunction() || k.isObject()) {
            if (skipped) *skipped += (skipped->empty() ? "" : ", ") + runtime::toText(k);
            return;
        }
        // The separator depends on what has been written, not on the position, so a left-out first
        // pair leaves no stray "&". A record with name = "A&B" gives "name=A%26B".
        if (!out.empty()) out += '&';
        out += runtime::percentEncode(runtime::toText(k)) + "=" + runtime::percentEncode(runtime::toText(v));
    });
    return out;
}

void DesktopHttp::doSendRequestNew(const std::string& url, const Value& owner, const runtime::FunctionRef& callback,
                                   const Value& method, const Value& params) {
    // A nil method means GET, and the case doesn't matter: "post" is sent as POST.
    std::string verb = method.isNil() ? "GET" : runtime::toUpper(runtime::toText(method));
    if (verb != "GET" && verb != "POST") {
        fail(url, owner, callback, CURLE_UNSUPPORTED_PROTOCOL,
             "the method " + runtime::toText(method) + " is not sent");
        return;
    }
    if (!CurlMulti::webUrl(url)) {
        fail(url, owner, callback, CURLE_UNSUPPORTED_PROTOCOL, "only http and https URLs are requested");
        return;
    }
    std::string skipped;
    std::string form = formText(params, &skipped);
    if (!skipped.empty()) host_.write("[WARN] Http: params that are no text or number left out: " + skipped);

    auto request = std::make_unique<Request>();
    request->callback = host_.keepCurrent(owner, callback);
    request->url = url;
    std::string target = url;
    if (verb == "GET" && !form.empty()) {
        char last = target.back();
        if (target.find('?') == std::string::npos) {
            target += '?';
        } else if (last != '?' && last != '&') {
            target += '&';
        }
        target += form;
    }

    CURL* easy = CurlMulti::newEasy();
    if (!easy) {
        fail(url, owner, callback, CURLE_FAILED_INIT, "no transfer could be made");
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DesktopHttp::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(settings_->httpTimeout));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (verb == "POST") {
        // The size must be set before the fields, because libcurl copies as many bytes as it says.
        // The copy is needed since `form` is gone when the transfer runs.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, form.c_str());
    }
    // Reports come from poll(), which only the module's own frame task runs: `this` is alive then.
    int id =
        transfers_.add(easy, [this](int transfer, const CurlMulti::Outcome& outcome) { answer(transfer, outcome); });
    if (id == 0) {
        fail(url, owner, callback, CURLE_FAILED_INIT, "the transfer could not be started");
        return;
    }
    // Moving the pointer leaves the record at its address, so the one given to libcurl as write
    // data stays valid.
    requests_.emplace(id, std::move(request));
}

size_t DesktopHttp::onData(char* data, size_t size, size_t count, void* userdata) {
    auto* request = static_cast<Request*>(userdata);
    size_t n = size * count;
    // Tested before appending, so the body never grows past the limit; the flag lets answer() name
    // the size instead of a general write error.
    if (request->body.size() + n > kMaxBodyBytes) {
        request->tooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    request->body.append(data, n);
    return n;
}

void DesktopHttp::answer(int id, const CurlMulti::Outcome& outcome) {
    const int curlCode = outcome.curlCode;
    const long status = outcome.status;
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    // Out of the map before the callback runs, so the request no longer counts as pending and the
    // callback may start new ones.
    std::unique_ptr<Request> request = std::move(it->second);
    requests_.erase(it);

    HttpResponse response;
    response.cCode = curlCode;
    response.responseCode = static_cast<double>(status);
    if (curlCode != CURLE_OK) {
        std::string why = request->tooLarge ? "the answer is larger than " + std::to_string(kMaxBodyBytes) + " bytes"
                          : !outcome.refused.empty() ? outcome.refused
                                                     : CurlMulti::codeText(curlCode);
        host_.write("[WARN] Http: " + request->url + " failed: " + why);
    } else {
        // Only 2xx is a success, but the body is parsed for every status: a 404 with a JSON body
        // has success false and still carries its payload.
        response.success = status >= 200 && status < 300;
        if (!blank(request->body)) {
            std::string error;
            if (auto value = parseJson(request->body, &error)) {
                response.payload = std::move(*value);
            } else {
                host_.write("[WARN] Http: the answer of " + request->url + " is no JSON (" + error + ")");
            }
        }
    }
    host_.callBack(request->callback, {Value(response.toTable())});
}

void DesktopHttp::fail(const std::string& url, const Value& owner, const runtime::FunctionRef& callback, int curlCode,
                       const std::string& why) {
    host_.write("[WARN] Http: " + url + " not requested: " + why);
    HttpResponse response;
    response.cCode = curlCode;
    // Taken now, because another state may be current when the posted answer runs.
    auto* state = runtime::ScriptState::current();
    // Answered in a later frame like every other request, so callers see one order of events.
    Host& host = host_;
    // Captures the host and copies of the rest, not `this`, so the answer doesn't depend on the
    // module still being there.
    host_.post(state, [&host, state, owner, callback, response] {
        host.callBack(state, owner, callback, {Value(response.toTable())});
    });
}

size_t DesktopHttp::pending() const {
    return std::count_if(requests_.begin(), requests_.end(),
                         [](const auto& r) { return r.second->callback.pending(); });
}

// The requests of states that ended: their transfers stop.
void DesktopHttp::cancelDropped() {
    for (auto it = requests_.begin(); it != requests_.end();) {
        if (!it->second->callback.pending()) {
            // Cancelled before the record is erased, since the transfer still points at it.
            transfers_.cancel(it->first);
            it = requests_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace host
