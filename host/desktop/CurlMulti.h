#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef void CURL;
typedef void CURLM;

namespace host {

// Transfers on libcurl's multi interface, driven from the main thread by poll() and wait(): nothing runs in
// the background, and completions are reported from poll() alone.
// Redirects are followed, at most kMaxRedirects, and every hop is checked as a first URL is: http or https,
// no ".." in its path (percent-encoded too), and no move from a public host to a loopback, private or
// link-local address (checked on the address each hop connects to, and on a numeric host before that).
class CurlMulti {
public:
    static constexpr long kMaxRedirects = 5;

    struct Outcome {
        int curlCode = 0;     // libcurl's result code
        long status = 0;      // the last HTTP status, 0 when none came
        std::string refused;  // why a redirect was not followed; empty when none was refused
    };
    using Done = std::function<void(int id, const Outcome& outcome)>;
    // Whether the address a transfer first connects to is a public one; redirects from a public origin may not
    // reach a local address.
    using OriginIsPublic = std::function<bool(std::string_view address)>;

    explicit CurlMulti(OriginIsPublic originIsPublic = nullptr);
    ~CurlMulti();  // ends the transfers still running, without reporting them
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // An easy handle with the options every transfer gets: http and https only, redirects followed, no
    // signals, loopback never through a proxy.
    static CURL* newEasy();
    // Takes the easy handle (cleaned up after `done`, or at cancel); gives the transfer's id, 0 when libcurl
    // refused it (the handle is cleaned up then and `done` never runs). The header and pre-request callbacks
    // are the redirect checks': the caller sets neither.
    int add(CURL* easy, Done done);
    // Ends a transfer without reporting it; an unknown id is ignored.
    void cancel(int id);
    // Moves the transfers on and reports those that ended. Not re-entered from a report.
    void poll();
    // Blocks until a transfer has something to do or `ms` milliseconds have passed, and moves the transfers on
    // without reporting any. False when none is running.
    bool wait(int ms);
    size_t running() const { return transfers_.size(); }

    // The text of a libcurl result code.
    static std::string codeText(int curlCode);

    // Whether a URL is http or https with a host, as libcurl's parser reads it.
    static bool webUrl(std::string_view url);
    // Whether the path of a URL or of a relative reference, as written (percent-encoded too), has a ".."
    // segment, which libcurl would quietly resolve.
    static bool climbsOut(std::string_view url);

    enum class AddressKind { Public, Loopback, Private, LinkLocal, Unspecified, Reserved };
    // The kind of a numeric IPv4 or IPv6 address (brackets and a zone allowed) or of "localhost"; nothing for
    // a host name, whose address only resolving tells.
    static std::optional<AddressKind> addressKind(std::string_view host);
    static std::string_view kindName(AddressKind kind);

private:
    struct Hops;
    struct Transfer {
        CURL* easy;
        Done done;
        std::unique_ptr<Hops> hops;
    };

    static size_t onHeader(char* data, size_t size, size_t count, void* hops);
    static int onRequest(void* hops, char* primaryIp, char* localIp, int primaryPort, int localPort);

    CURLM* multi_;
    OriginIsPublic originIsPublic_;
    std::map<int, Transfer> transfers_;
    int nextId_ = 1;
    bool polling_ = false;
};

}  // namespace host
