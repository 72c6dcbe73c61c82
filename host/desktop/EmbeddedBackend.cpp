#include "host/desktop/EmbeddedBackend.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "host/core/Json.h"
#include "host/desktop/DesktopHttp.h"
#include "runtime/Text.h"

namespace host {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t kMaxBodyFileBytes = 64 * 1024 * 1024;

std::string contentTypeFor(const fs::path& file) {
    static const std::map<std::string, std::string> types = {
        {".json", "application/json"}, {".png", "image/png"},  {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},       {".txt", "text/plain"}, {".html", "text/html"}, {".zip", "application/zip"},
    };
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

// A query value as the request would carry it: texts as they are, other scalars in their JSON form.
std::optional<std::string> scalarText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number() || v.is_boolean()) return v.dump();
    return std::nullopt;
}

// A whole JSON number, read without narrowing: 2^32 + 200 stays itself and fails a range check.
std::optional<std::int64_t> wholeNumber(const json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

// Inside the answers folder: relative, and no ".." once resolved through links.
std::optional<fs::path> insideFolder(const fs::path& folder, const std::string& name) {
    fs::path rel(name);
    if (name.empty() || rel.is_absolute()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return std::nullopt;
    fs::path full = fs::weakly_canonical(base / rel, ec);
    if (ec) return std::nullopt;
    auto [end, unused] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (end != base.end()) return std::nullopt;
    return full;
}

}  // namespace

struct EmbeddedBackend::Impl {
    mutable std::mutex mutex;
    std::mutex logMutex;  // apart from `mutex`: a log function may call back into the backend
    std::vector<Answer> answers;
    std::vector<Service> services;
    std::deque<Request> requests;
    Log log;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::condition_variable wake;

    void write(const std::string& line) {
        Log out;
        {
            std::lock_guard lock(mutex);
            out = log;
        }
        std::lock_guard lock(logMutex);
        if (out) out(line);
    }

    // The answer with the most query conditions wins; then one for this method over one for any; then the first
    // loaded.
    std::optional<Answer> match(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        const Answer* best = nullptr;
        for (const auto& a : answers) {
            if (a.method != "*" && a.method != req.method) continue;
            bool prefix = !a.path.empty() && a.path.back() == '*';
            if (prefix ? req.path.compare(0, a.path.size() - 1, a.path, 0, a.path.size() - 1) != 0 : req.path != a.path)
                continue;
            bool all = std::all_of(a.query.begin(), a.query.end(), [&](const auto& q) {
                auto [b, e] = req.params.equal_range(q.first);
                return std::any_of(b, e, [&](const auto& p) { return p.second == q.second; });
            });
            if (!all) continue;
            if (!best || a.query.size() > best->query.size() ||
                (a.query.size() == best->query.size() && a.method != "*" && best->method == "*"))
                best = &a;
        }
        if (!best) return std::nullopt;
        return *best;
    }

    // Services run outside the lock: one may take its time, or log.
    std::optional<Answer> serviceAnswer(const httplib::Request& req) {
        std::vector<Service> asked;
        {
            std::lock_guard lock(mutex);
            asked = services;
        }
        if (asked.empty()) return std::nullopt;
        Request request{req.method, req.path, {req.params.begin(), req.params.end()}, req.body, req.body.size()};
        for (const auto& service : asked)
            if (auto answer = service(request)) return answer;
        return std::nullopt;
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        auto answer = match(req);
        if (!answer) answer = serviceAnswer(req);
        if (!answer) {
            res.status = 404;
            res.set_content(R"({"success":false,"errorCode":"NO_CANNED_ANSWER"})", "application/json");
            std::string query;
            for (const auto& [k, v] : req.params) query += (query.empty() ? "?" : "&") + k + "=" + v;
            write("[WARN] backend: no canned answer for " + req.method + " " + req.path + query);
        } else {
            if (answer->delay > 0) {
                std::unique_lock lock(mutex);
                wake.wait_for(lock, std::chrono::duration<double>(answer->delay), [&] { return stopping.load(); });
            }
            res.status = answer->status;
            // Answers that name addresses of this very server (a package to download, say) write them as
            // {{BASE_URL}}: the port is only known once the server runs.
            static const std::string kBase = "{{BASE_URL}}";
            std::string self = "http://127.0.0.1:" + std::to_string(port) + "/";
            for (size_t at = answer->body.find(kBase); at != std::string::npos;
                 at = answer->body.find(kBase, at + self.size()))
                answer->body.replace(at, kBase.size(), self);
            if (answer->truncateAfter && *answer->truncateAfter < answer->body.size()) {
                auto body = std::make_shared<std::string>(std::move(answer->body));
                size_t cut = *answer->truncateAfter;
                res.set_content_provider(body->size(), answer->contentType,
                                         [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                             if (offset >= cut) return false;  // the connection is dropped
                                             sink.write(body->data() + offset, std::min(length, cut - offset));
                                             return true;
                                         });
            } else {
                res.set_content(answer->body, answer->contentType);
            }
        }
        std::lock_guard lock(mutex);
        requests.push_back({req.method,
                            req.path,
                            {req.params.begin(), req.params.end()},
                            req.body.substr(0, kMaxLoggedBodyBytes),
                            req.body.size(),
                            res.status});
        while (requests.size() > kMaxLoggedRequests) requests.pop_front();
    }
};

EmbeddedBackend::EmbeddedBackend() : impl_(std::make_unique<Impl>()) {}

EmbeddedBackend::~EmbeddedBackend() { stop(); }

size_t EmbeddedBackend::loadAnswers(const fs::path& folder, std::vector<std::string>& warnings) {
    return loadAnswers(std::vector<fs::path>{folder}, warnings);
}

size_t EmbeddedBackend::loadAnswers(const std::vector<fs::path>& folders, std::vector<std::string>& warnings) {
    std::vector<fs::path> files;
    std::set<fs::path> taken;  // relative paths already given by an earlier folder
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            warnings.push_back("[WARN] backend: the answers folder " + folder.string() + " cannot be read");
            continue;
        }
        std::vector<fs::path> own;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".json") own.push_back(it->path());
        }
        std::sort(own.begin(), own.end());
        for (const auto& file : own)
            if (taken.insert(file.lexically_relative(folder)).second) files.push_back(file);
    }
    size_t added = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            warnings.push_back("[WARN] backend: " + file.string() + " cannot be read, skipped");
            continue;
        }
        added += addAnswers(text.str(), file.parent_path(), file.string(), warnings);
    }
    return added;
}

size_t EmbeddedBackend::addAnswers(std::string_view text, const fs::path& folder, std::string_view source,
                                   std::vector<std::string>& warnings) {
    // The host's reader first: it refuses a text nested deeper than the host allows, which the document below
    // (and its dump of a body) would otherwise walk recursively.
    std::string why;
    json doc = host::parseJson(text, &why) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    if (doc.is_discarded()) {
        warnings.push_back("[WARN] backend: " + std::string(source) + " is no JSON (" + why + "), skipped");
        return 0;
    }
    json list = doc.is_array() ? doc : json::array({doc});
    size_t added = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& a = list[i];
        std::string where = std::string(source) + " answer " + std::to_string(i + 1);
        auto bad = [&](const std::string& why) {
            warnings.push_back("[WARN] backend: " + where + ": " + why + ", skipped");
        };
        if (!a.is_object()) {
            bad("not an object");
            continue;
        }
        Answer answer;
        answer.source = std::string(source);
        if (!a.contains("path") || !a["path"].is_string() || a["path"].get<std::string>().empty()) {
            bad("\"path\" must be a text");
            continue;
        }
        answer.path = a["path"].get<std::string>();
        if (answer.path.front() != '/') answer.path.insert(0, "/");
        if (a.contains("method")) {
            if (!a["method"].is_string()) {
                bad("\"method\" must be a text");
                continue;
            }
            answer.method = runtime::toUpper(a["method"].get<std::string>());
        }
        if (a.contains("query")) {
            if (!a["query"].is_object()) {
                bad("\"query\" must be an object");
                continue;
            }
            bool ok = true;
            for (const auto& [k, v] : a["query"].items()) {
                auto t = scalarText(v);
                if (!t)
                    ok = false;
                else
                    answer.query.emplace_back(k, *t);
            }
            if (!ok) {
                bad("\"query\" values must be texts, numbers or booleans");
                continue;
            }
        }
        if (a.contains("status")) {
            auto status = wholeNumber(a["status"]);
            if (!status || *status < 100 || *status > 599) {
                bad("\"status\" must be a whole number from 100 to 599");
                continue;
            }
            answer.status = static_cast<int>(*status);
        }
        int bodies = int(a.contains("body")) + int(a.contains("bodyText")) + int(a.contains("bodyFile"));
        if (bodies > 1) {
            bad("only one of \"body\", \"bodyText\" and \"bodyFile\" may be given");
            continue;
        }
        if (a.contains("body")) {
            answer.body = a["body"].dump();
        } else if (a.contains("bodyText")) {
            if (!a["bodyText"].is_string()) {
                bad("\"bodyText\" must be a text");
                continue;
            }
            answer.body = a["bodyText"].get<std::string>();
            answer.contentType = "text/plain";
        } else if (a.contains("bodyFile")) {
            auto file =
                a["bodyFile"].is_string() ? insideFolder(folder, a["bodyFile"].get<std::string>()) : std::nullopt;
            std::error_code ec;
            if (!file || !fs::is_regular_file(*file, ec) || fs::file_size(*file, ec) > kMaxBodyFileBytes) {
                bad("\"bodyFile\" must name a file inside " + folder.string() + " (at most 64 MiB)");
                continue;
            }
            std::ifstream in(*file, std::ios::binary);
            answer.body.assign(std::istreambuf_iterator<char>(in), {});
            answer.contentType = contentTypeFor(*file);
        }
        if (a.contains("contentType")) {
            if (!a["contentType"].is_string()) {
                bad("\"contentType\" must be a text");
                continue;
            }
            answer.contentType = a["contentType"].get<std::string>();
        }
        if (a.contains("delay")) {
            if (!a["delay"].is_number() || !(a["delay"].get<double>() >= 0) || a["delay"].get<double>() > kMaxDelay) {
                bad("\"delay\" must be 0 to 30 seconds");
                continue;
            }
            answer.delay = a["delay"].get<double>();
        }
        if (a.contains("truncateAfter")) {
            if (!a["truncateAfter"].is_number_unsigned()) {
                bad("\"truncateAfter\" must be a whole number of bytes");
                continue;
            }
            answer.truncateAfter = a["truncateAfter"].get<size_t>();
        }
        addAnswer(std::move(answer));
        ++added;
    }
    return added;
}

void EmbeddedBackend::addAnswer(Answer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->answers.push_back(std::move(answer));
}

void EmbeddedBackend::addService(Service service) {
    if (!service) return;
    std::lock_guard lock(impl_->mutex);
    impl_->services.push_back(std::move(service));
}

size_t EmbeddedBackend::answerCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->answers.size();
}

bool EmbeddedBackend::start(std::string* error) {
    if (running()) return true;
    impl_->stopping = false;
    impl_->server = std::make_unique<httplib::Server>();
    auto& server = *impl_->server;
    server.set_payload_max_length(DesktopHttp::kMaxBodyBytes);
    // stop() would wait for every idle kept-alive connection to time out: each answer closes its connection
    // instead ("Connection: close"), so a stop is immediate; reconnecting on loopback costs nothing.
    server.set_keep_alive_max_count(1);
    // Headers and body go out in two writes: without this, the second waits for a delayed acknowledgement.
    server.set_tcp_nodelay(true);
    Impl* impl = impl_.get();
    // Route handlers, not a pre-routing one: only they see the body and the form fields parsed.
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        if (error) *error = "no port on 127.0.0.1 could be bound";
        impl_->server.reset();
        return false;
    }
    impl_->port = port;
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // A stop() before the server thread runs would be missed by the server and leave it listening.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void EmbeddedBackend::stop() {
    if (!impl_->server) return;
    impl_->stopping = true;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->wake.notify_all();
    }
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
    impl_->port = 0;
}

bool EmbeddedBackend::running() const { return impl_->server != nullptr; }

int EmbeddedBackend::port() const { return impl_->port; }

std::string EmbeddedBackend::baseUrl() const {
    if (!running()) return {};
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

std::vector<EmbeddedBackend::Request> EmbeddedBackend::requests() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->requests.begin(), impl_->requests.end()};
}

void EmbeddedBackend::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

void EmbeddedBackend::setLog(Log log) {
    std::lock_guard lock(impl_->mutex);
    impl_->log = std::move(log);
}

void EmbeddedBackend::pointBaseUrls(DesktopSettings& settings) const {
    std::string base = baseUrl();
    if (base.empty()) return;
    for (auto key : DesktopHttp::kServerKeys)
        if (!settings.baseUrl(key)) settings.baseUrls[std::string(key)] = base;
    if (!settings.baseUrl(DesktopHttp::kChequeKey))
        settings.baseUrls[std::string(DesktopHttp::kChequeKey)] = base + "cheque";
}

}  // namespace host
