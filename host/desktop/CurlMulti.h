#pragma once

#include <functional>
#include <map>
#include <string>

typedef void CURL;
typedef void CURLM;

namespace host {

// Transfers on libcurl's multi interface, driven from the main thread by poll() and wait(): nothing runs in
// the background, and completions are reported from poll() alone.
class CurlMulti {
public:
    // The transfer's id, libcurl result code and HTTP status (0 when none came).
    using Done = std::function<void(int id, int curlCode, long status)>;

    CurlMulti();
    ~CurlMulti();  // ends the transfers still running, without reporting them
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // An easy handle with the options every transfer gets: http and https only (redirects too), no signals,
    // loopback never through a proxy.
    static CURL* newEasy();
    // Takes the easy handle (cleaned up after `done`, or at cancel); gives the transfer's id, 0 when libcurl
    // refused it (the handle is cleaned up then and `done` never runs).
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

private:
    struct Transfer {
        CURL* easy;
        Done done;
    };

    CURLM* multi_;
    std::map<int, Transfer> transfers_;
    int nextId_ = 1;
    bool polling_ = false;
};

}  // namespace host
