/*
 * Runs HTTP transfers on one libcurl multi handle and vets redirects at two points. add() hangs a
 * Hops record on the easy handle; onHeader() judges a Location line before libcurl follows it, and
 * onRequest() judges the address really connected to, which covers host names that resolve to a
 * local one. Either stores its reason in Hops::refused and makes libcurl fail the transfer. poll()
 * takes ended transfers out of transfers_, copies that reason into the Outcome, runs the report
 * and cleans the handle up; wait() only lets transfers progress, so poll() must still be called.
 */
#include "host/desktop/CurlMulti.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "runtime/Text.h"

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
    // The lower-case variable wins, and the first non-empty one is taken alone; the two are not
    // merged.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            list = v;
            break;
        }
    }
    // libcurl reads "*" as every host only when it is the whole list, so nothing may be appended
    // to it.
    if (list == "*") return list;
    if (!list.empty()) list += ",";
    return list + "127.0.0.1,localhost,::1";
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return runtime::toLower(text.substr(0, prefix.size())) == prefix;
}

std::string_view trimmed(std::string_view s) {
    size_t start = s.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    return s.substr(start, s.find_last_not_of(" \t\r\n") - start + 1);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool schemeName(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

using Kind = CurlMulti::AddressKind;

Kind ipv4Kind(uint32_t a) {
    auto in = [a](uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    if (in(0x00000000, 8)) return Kind::Unspecified;  // "this network": 0.0.0.0 reaches the host itself
    if (in(0x7f000000, 8)) return Kind::Loopback;
    if (in(0x0a000000, 8) || in(0xac100000, 12) || in(0xc0a80000, 16) || in(0x64400000, 10)) return Kind::Private;
    if (in(0xa9fe0000, 16)) return Kind::LinkLocal;
    if (in(0xe0000000, 3)) return Kind::Reserved;  // multicast, the reserved block and broadcast
    return Kind::Public;
}

// Reads 16 bytes in network order. The order of the tests matters: the all-zero address and ::1
// also match the test for twelve zero bytes further down and would come out as Reserved if that
// ran first.
Kind ipv6Kind(const unsigned char* b) {
    auto zeros = [b](int from, int to) {
        for (int i = from; i < to; ++i)
            if (b[i]) return false;
        return true;
    };
    auto v4 = [b] { return (uint32_t{b[12]} << 24) | (uint32_t{b[13]} << 16) | (uint32_t{b[14]} << 8) | b[15]; };
    if (zeros(0, 16)) return Kind::Unspecified;
    if (zeros(0, 15) && b[15] == 1) return Kind::Loopback;
    if (zeros(0, 10) && b[10] == 0xff && b[11] == 0xff) return ipv4Kind(v4());  // IPv4-mapped
    static const unsigned char nat64[12] = {0x00, 0x64, 0xff, 0x9b};
    // The array's last eight bytes are zero, so this is the prefix 64:ff9b::/96. The IPv4 address
    // behind it decides: 64:ff9b::a00:1 is Private, like 10.0.0.1.
    if (std::equal(b, b + 12, nat64)) return ipv4Kind(v4());
    if (zeros(0, 12)) return Kind::Reserved;  // the old IPv4-compatible form
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return Kind::LinkLocal;
    // Site-local and unique local.
    if ((b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) || (b[0] & 0xfe) == 0xfc) return Kind::Private;
    if (b[0] == 0xff) return Kind::Reserved;  // multicast
    return Kind::Public;
}

}  // namespace

// What the checks of one transfer's hops know; libcurl's callbacks get it.
struct CurlMulti::Hops {
    CURL* easy = nullptr;
    const OriginIsPublic* originIsPublic = nullptr;
    bool connected = false;  // the first request has gone out
    bool originPublic = false;
    long status = 0;  // of the answer whose header lines are coming in
    std::string refused;

    std::string currentUrl() const {
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        return url ? url : "";
    }
    // Resolves the location against the current URL and checks the result. The raw text goes
    // through climbsOut() first because resolving removes the ".." segments. A host name passes
    // here, since only its resolved address can be judged, in onRequest().
    std::optional<std::string> refusal(const std::string& location) const {
        if (climbsOut(location)) return "its path climbs out with \"..\"";
        std::string resolved, host;
        std::string base = currentUrl();
        CURLU* u = curl_url();
        // CURLU_NON_SUPPORT_SCHEME lets an unsupported scheme parse, and a failure leaves resolved
        // empty; webUrl() rejects both, so a location that does not parse is refused.
        bool parsed = u && curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
                      curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
        for (auto [part, out] : {std::pair{CURLUPART_URL, &resolved}, std::pair{CURLUPART_HOST, &host}}) {
            char* text = nullptr;
            if (parsed && curl_url_get(u, part, &text, 0) == CURLUE_OK && text) *out = text;
            curl_free(text);
        }
        curl_url_cleanup(u);
        if (!webUrl(resolved)) return "only http and https URLs are followed";
        if (auto kind = addressKind(host)) return leaves(*kind, host);
        return std::nullopt;
    }
    // A public origin may not send its transfer to a local address.
    std::optional<std::string> leaves(AddressKind kind, std::string_view address) const {
        if (!originPublic || kind == AddressKind::Public) return std::nullopt;
        return "it leaves a public host for the " + std::string(kindName(kind)) + " address " + std::string(address);
    }
};

CurlMulti::CurlMulti(OriginIsPublic originIsPublic) : originIsPublic_(std::move(originIsPublic)) {
    globalInit();
    multi_ = curl_multi_init();
    if (!originIsPublic_)
        originIsPublic_ = [](std::string_view address) { return addressKind(address) == AddressKind::Public; };
}

// Each handle leaves the multi handle before it is cleaned up, and the Hops records its callbacks
// point to are freed only afterwards, when transfers_ is cleared.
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
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    static const std::string noProxy = noProxyList();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "orvo-desktop");
    return easy;
}

// Owns the handle from here on, even on failure. Hops sits on the heap because libcurl keeps its
// raw pointer while the Transfer is moved into the map and, in poll(), out of it again.
int CurlMulti::add(CURL* easy, Done done) {
    if (!easy) return 0;
    auto hops = std::make_unique<Hops>();
    hops->easy = easy;
    hops->originIsPublic = &originIsPublic_;
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlMulti::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, hops.get());
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlMulti::onRequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, hops.get());
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        return 0;
    }
    int id = nextId_++;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<intptr_t>(id)));
    transfers_.emplace(id, Transfer{easy, std::move(done), std::move(hops)});
    return id;
}

// libcurl calls this once per header line, which is not null-terminated, hence the views. A return
// other than n makes it fail the transfer.
size_t CurlMulti::onHeader(char* data, size_t size, size_t count, void* userdata) {
    auto& hops = *static_cast<Hops*>(userdata);
    size_t n = size * count;
    std::string_view line = trimmed(std::string_view(data, n));
    if (startsWithNoCase(line, "http/")) {
        // "HTTP/1.1 302 Found": every answer, interim and redirect ones included, starts so.
        hops.status = 0;
        size_t space = line.find(' ');
        // For "HTTP/2 301" the digits after the first space give 301. Without digits from_chars()
        // leaves its target alone, so the status is cleared first.
        if (space != std::string_view::npos) std::from_chars(line.data() + space + 1, line.end(), hops.status);
        return n;
    }
    if (hops.status >= 300 && hops.status < 400 && startsWithNoCase(line, "location:")) {
        std::string location(trimmed(line.substr(9)));
        if (auto why = hops.refusal(location)) {
            hops.refused = "the redirect to " + location + " is refused: " + *why;
            return 0;  // libcurl ends the transfer before it follows
        }
    }
    return n;
}

// Runs once a connection is made and before the request is sent. The first call only records
// whether the origin is public; later ones apply leaves() to the connected address. One that does
// not parse counts as Reserved, so a public origin may not go there.
int CurlMulti::onRequest(void* userdata, char* primaryIp, char*, int, int) {
    auto& hops = *static_cast<Hops*>(userdata);
    std::string_view address = primaryIp ? primaryIp : "";
    if (!hops.connected) {
        hops.connected = true;
        hops.originPublic = (*hops.originIsPublic)(address);
        return CURL_PREREQFUNC_OK;
    }
    // A later request is a redirect's (or the same origin's again): its address is what a name resolved to.
    auto why = hops.leaves(addressKind(address).value_or(AddressKind::Reserved), address);
    if (!why) return CURL_PREREQFUNC_OK;
    hops.refused = "the redirect to " + hops.currentUrl() + " is refused: " + *why;
    return CURL_PREREQFUNC_ABORT;
}

// A transfer that ended in the poll() now reporting is out of the map already, so cancelling it
// from a report does nothing and its own report still runs.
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
        Outcome outcome;
    };
    std::vector<Ended> ended;
    int queued = 0;
    // Collects first and reports later: the message does not outlast the removal of its handle, so
    // result and status are copied out here.
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        int id = static_cast<int>(reinterpret_cast<intptr_t>(priv));
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        ended.push_back({id, std::move(it->second), Outcome{static_cast<int>(msg->data.result), status, {}}});
        ended.back().outcome.refused = ended.back().transfer.hops->refused;
        transfers_.erase(it);
    }
    // Reports run after the bookkeeping: one may add or cancel transfers.
    for (auto& e : ended) curl_multi_remove_handle(multi_, e.transfer.easy);
    // The easy handle stays valid during its report and is cleaned up right after. Ended transfers
    // have left transfers_ by then, so running() does not count them.
    for (auto& e : ended) {
        if (e.transfer.done) e.transfer.done(e.id, e.outcome);
        curl_easy_cleanup(e.transfer.easy);
    }
    polling_ = false;
}

// The callbacks can run in here too: a redirect refused during the wait is kept in Hops until
// poll() reports it. True does not mean that anything happened, as it also follows a timeout.
bool CurlMulti::wait(int ms) {
    if (transfers_.empty()) return false;
    curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
    // Transfers move on while waiting; what ended stays queued for poll() to report.
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    return true;
}

std::string CurlMulti::codeText(int curlCode) { return curl_easy_strerror(static_cast<CURLcode>(curlCode)); }

bool CurlMulti::webUrl(std::string_view url) {
    if (url.empty()) return false;
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string_view name = scheme;
            // The length picks the word to compare, which turns the prefix test into a whole
            // match: "httpx" has five letters and is held against "https".
            ok = (name.size() == 4 || name.size() == 5) && startsWithNoCase(name, name.size() == 4 ? "http" : "https");
            ok = ok && host && *host;
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return ok;
}

bool CurlMulti::climbsOut(std::string_view url) {
    // The path starts after "scheme:" and after "//authority", when the reference has them.
    size_t start = 0;
    size_t colon = url.find(':');
    if (colon != std::string_view::npos && colon < url.find_first_of("/\\?#") && schemeName(url.substr(0, colon)))
        start = colon + 1;
    auto slash = [&](size_t i) { return i < url.size() && (url[i] == '/' || url[i] == '\\'); };
    if (slash(start) && slash(start + 1)) {
        start = url.find_first_of("/\\?#", start + 2);
        if (start == std::string_view::npos) return false;
    }
    size_t end = url.find_first_of("?#", start);
    std::string_view raw = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string path;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Decoding comes before splitting, so an encoded separator splits too: "..%2fx" becomes
        // "../x".
        if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            path += raw[i];
        }
    }
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find_first_of("/\\", pos);
        if (next == std::string::npos) next = path.size();
        if (next - pos == 2 && path.compare(pos, 2, "..") == 0) return true;
        pos = next + 1;
    }
    return false;
}

// Strips the spelling in order: "[fe80::1%eth0]" loses its brackets, then its zone, and is
// LinkLocal. Case and one trailing dot go as well, so "LOCALHOST." is Loopback.
std::optional<CurlMulti::AddressKind> CurlMulti::addressKind(std::string_view host) {
    std::string h(host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (size_t zone = h.find('%'); zone != std::string::npos) h.resize(zone);
    h = runtime::toLower(h);
    if (!h.empty() && h.back() == '.') h.pop_back();
    if (h == "localhost" || h.ends_with(".localhost")) return AddressKind::Loopback;
    in_addr v4{};
    // inet_pton() fills in network order while ipv4Kind() compares host-order constants, hence
    // ntohl(); ipv6Kind() reads single bytes and needs no swap.
    if (::inet_pton(AF_INET, h.c_str(), &v4) == 1) return ipv4Kind(ntohl(v4.s_addr));
    in6_addr v6{};
    if (::inet_pton(AF_INET6, h.c_str(), &v6) == 1) return ipv6Kind(v6.s6_addr);
    return std::nullopt;
}

std::string_view CurlMulti::kindName(AddressKind kind) {
    switch (kind) {
        case AddressKind::Public:
            return "public";
        case AddressKind::Loopback:
            return "loopback";
        case AddressKind::Private:
            return "private";
        case AddressKind::LinkLocal:
            return "link-local";
        case AddressKind::Unspecified:
            return "unspecified";
        case AddressKind::Reserved:
            return "reserved";
    }
    return "unknown";
}

}  // namespace host
