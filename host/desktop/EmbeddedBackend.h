#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/desktop/DesktopSettings.h"

namespace host {

// The desktop runner's default back-end and the tests' server: HTTP on 127.0.0.1 only, on a free port, giving
// canned answers. Answer files and matching: host/desktop/EMBEDDED_BACKEND.md. Requests are served on the
// server's own threads; every call here is safe from any thread.
class EmbeddedBackend {
public:
    struct Answer {
        std::string method = "GET";                              // "GET", "POST" or "*"
        std::string path = "/";                                  // exact, or a prefix when it ends in "*"
        std::vector<std::pair<std::string, std::string>> query;  // each among the request's params, value equal
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        double delay = 0;                     // seconds before the answer
        std::optional<size_t> truncateAfter;  // announce the whole body, send this many bytes, close
        std::string source;                   // the file it came from, for log lines
    };
    struct Request {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> params;  // query and form fields, decoded
        std::string body;                                // as received, at most kMaxLoggedBodyBytes of it
        size_t bodySize = 0;                             // the whole body's length
        int status = 0;                                  // what was answered
    };
    // Log lines come from the server's threads, one at a time.
    using Log = std::function<void(const std::string& line)>;
    // An answer made by code, for a service that keeps state; nothing when the request is not its own. Called on
    // the server's threads, so it guards its own state.
    using Service = std::function<std::optional<Answer>(const Request& request)>;

    static constexpr double kMaxDelay = 30;
    // The request log keeps the most recent requests only, and the start of each body, so a long run's memory
    // stays flat.
    static constexpr size_t kMaxLoggedRequests = 100;
    static constexpr size_t kMaxLoggedBodyBytes = 4096;

    EmbeddedBackend();
    ~EmbeddedBackend();
    EmbeddedBackend(const EmbeddedBackend&) = delete;
    EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;

    // Reads the answer files of a folder and its subfolders (*.json, in path order). A file that is no answer
    // file, or an answer in it that is no answer, is a warning line and skipped. Gives the answers added.
    size_t loadAnswers(const std::filesystem::path& folder, std::vector<std::string>& warnings);
    // The same for several folders, the first winning: a file there hides the file of the same relative path in
    // the later ones, and its answers are read first, so they win a tie.
    size_t loadAnswers(const std::vector<std::filesystem::path>& folders, std::vector<std::string>& warnings);
    // One answer file's text; `folder` is where its bodyFile names are looked up.
    size_t addAnswers(std::string_view json, const std::filesystem::path& folder, std::string_view source,
                      std::vector<std::string>& warnings);
    void addAnswer(Answer answer);
    size_t answerCount() const;
    // Asked, in the order added, for a request that no canned answer matches: a canned answer (of --answers DIR,
    // say) stands in for a service.
    void addService(Service service);

    // Listens on 127.0.0.1 on a free port; false (with `error`) when it cannot.
    bool start(std::string* error = nullptr);
    void stop();
    bool running() const;
    int port() const;
    // "http://127.0.0.1:PORT/"
    std::string baseUrl() const;

    // The most recent requests, oldest first.
    std::vector<Request> requests() const;
    void clearRequests();
    void setLog(Log log);

    // Points every server key of the system that has no base URL yet at this server, and the cheque address,
    // when unset, at its "cheque".
    void pointBaseUrls(DesktopSettings& settings) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
