#include "host/desktop/CurlMulti.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace host {

namespace {

void globalInit() {
    // libcurl's global set-up is not safe to run twice at once; it lasts for the process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The user's own exceptions are kept; loopback is added so a local back-end is never reached through a proxy.
std::string noProxyList() {
    std::string list;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            list = v;
            break;
        }
    }
    if (list == "*") return list;
    if (!list.empty()) list += ",";
    return list + "127.0.0.1,localhost,::1";
}

}  // namespace

CurlMulti::CurlMulti() {
    globalInit();
    multi_ = curl_multi_init();
}

CurlMulti::~CurlMulti() {
    for (auto& [id, t] : transfers_) {
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
    }
    transfers_.clear();
    curl_multi_cleanup(multi_);
}

CURL* CurlMulti::newEasy() {
    globalInit();
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    static const std::string noProxy = noProxyList();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "orvo-desktop");
    return easy;
}

int CurlMulti::add(CURL* easy, Done done) {
    if (!easy) return 0;
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        return 0;
    }
    int id = nextId_++;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<intptr_t>(id)));
    transfers_.emplace(id, Transfer{easy, std::move(done)});
    return id;
}

void CurlMulti::cancel(int id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl_multi_remove_handle(multi_, it->second.easy);
    curl_easy_cleanup(it->second.easy);
    transfers_.erase(it);
}

void CurlMulti::poll() {
    if (polling_ || transfers_.empty()) return;
    polling_ = true;
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    struct Ended {
        int id;
        Transfer transfer;
        int code;
        long status;
    };
    std::vector<Ended> ended;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        int id = static_cast<int>(reinterpret_cast<intptr_t>(priv));
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        ended.push_back({id, std::move(it->second), static_cast<int>(msg->data.result), status});
        transfers_.erase(it);
    }
    // Reports run after the bookkeeping: one may add or cancel transfers.
    for (auto& e : ended) curl_multi_remove_handle(multi_, e.transfer.easy);
    for (auto& e : ended) {
        if (e.transfer.done) e.transfer.done(e.id, e.code, e.status);
        curl_easy_cleanup(e.transfer.easy);
    }
    polling_ = false;
}

bool CurlMulti::wait(int ms) {
    if (transfers_.empty()) return false;
    curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
    // Transfers move on while waiting; what ended stays queued for poll() to report.
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    return true;
}

std::string CurlMulti::codeText(int curlCode) { return curl_easy_strerror(static_cast<CURLcode>(curlCode)); }

}  // namespace host
