/*
 * Fetches web resources into a disk cache laid out as topic/bundleId/version/bundleId and reports
 * each outcome to the script callbacks that asked. A request is refused, answered from disk,
 * joined to the job with the same key, or queued as a new job in jobs_. startWaiting moves queued
 * jobs into transfers_ while fewer than kMaxRunning run, onData fills the temporary file, and
 * finish renames it into place, frees the slot and calls the waiters. A job stays in jobs_ from
 * its request until finish takes it out or its start fails, and running_ counts those that were
 * started.
 */
#include "host/desktop/DesktopDownloadManager.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "runtime/NumberText.h"
#include "runtime/Table.h"

namespace host {

namespace fs = std::filesystem;
using runtime::Value;

namespace {

// 128-bit FNV-1a of the URL text: stable everywhere, and plain hexadecimal, so it is a safe file name.
std::string fnv128(const std::string& text) {
    using u128 = unsigned __int128;
    // C++ has no 128-bit literals, so the offset basis is joined from two halves. The empty text
    // skips the loop and gives this basis itself.
    u128 hash = (static_cast<u128>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;
    const u128 prime = (static_cast<u128>(1) << 88) | 0x13b;
    // Bytes are taken as unsigned: a negative char would be sign-extended and flip all the upper
    // bits of the hash. The product wraps modulo 2^128, as the algorithm expects.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= prime;
    }
    static const char* digits = "0123456789abcdef";
    std::string out(32, '0');
    // The low four bits come out first, so the digits are filled from the right. All 32 are
    // written, which keeps leading zeros and a fixed length.
    for (int i = 31; i >= 0; --i) {
        out[static_cast<size_t>(i)] = digits[static_cast<unsigned>(hash & 0xf)];
        hash >>= 4;
    }
    return out;
}

// The negated test also catches NaN. Zero means no time limit to curl, so a setting of 0 or less
// turns the limit off. The cap of one day keeps the result within a 32-bit long: 2.5 gives 2500,
// and 1e9 gives 86400000.
long milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<long>(std::min(seconds, 86400.0) * 1000);
}

}  // namespace

DesktopDownloadManager::DesktopDownloadManager(Host& host, Journal& journal,
                                               std::shared_ptr<const DesktopSettings> settings)
    : DownloadManager(journal), host_(host), settings_(std::move(settings)) {
    registrations_.push_back(host_.addFrameTask(Host::FramePhase::Transfers, [this](double) { transfers_.poll(); }));
}

// Downloads still open are dropped without calling their waiters. Each transfer is cancelled
// before its file is closed and its job freed, because curl's write callback works on both.
DesktopDownloadManager::~DesktopDownloadManager() {
    std::error_code ec;
    for (auto& [key, job] : jobs_) {
        if (job->transfer) transfers_.cancel(job->transfer);
        if (job->file) std::fclose(job->file);
        if (!job->temp.empty()) fs::remove(job->temp, ec);
    }
    jobs_.clear();
    if (scratchRoot_) fs::remove_all(*scratchRoot_, ec);
}

// Accepted names become path parts, so a separator or a leading dot is refused, which also rules
// out "." and "..". The explicit ASCII ranges do not depend on the locale. "pack-1.2" passes;
// ".pack" and "a/b" do not.
bool DesktopDownloadManager::plainName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

// Also falls back to the temporary folder when `persistent` is on but no data directory resolves.
// That folder is made on the first need and then reused; the persistent one is only named here,
// and start() creates it with the job's folders.
std::optional<fs::path> DesktopDownloadManager::cacheRoot() {
    if (settings_->persistent) {
        if (auto dir = settings_->resolvedDataDir()) return *dir / kFolderName;
    }
    if (!scratchRoot_) {
        // mkdtemp replaces the X's in this very string, so afterwards it holds the path of the
        // folder that was made.
        std::string pattern = (fs::temp_directory_path() / "orvo-downloads-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            host_.write("[WARN] DownloadManager: no folder for downloads could be made");
            return std::nullopt;
        }
        scratchRoot_ = pattern;
    }
    return scratchRoot_;
}

std::optional<std::string> DesktopDownloadManager::doHashResourceURL(const std::string& url) {
    if (!CurlMulti::webUrl(url)) return std::nullopt;
    return fnv128(url);
}

// Gives the reason for refusing a request, or nothing when it may go on. The first failing check
// decides the text.
std::optional<std::string> DesktopDownloadManager::refusal(const std::string& bundleId, const std::string& url,
                                                           const std::string& version, const std::string& topic) {
    if (!plainName(bundleId)) return "the bundle id \"" + bundleId + "\" is no plain name";
    if (!plainName(topic)) return "the topic \"" + topic + "\" is no plain name";
    if (!plainName(version)) return "the version \"" + version + "\" is no plain name";
    if (!CurlMulti::webUrl(url)) return "only http and https URLs are downloaded";
    if (CurlMulti::climbsOut(url)) return "the URL's path climbs out with \"..\"";
    return std::nullopt;
}

runtime::TableRef DesktopDownloadManager::result(bool success, const std::string& url, const std::string& bundleId,
                                                 const fs::path& folder) const {
    auto t = runtime::Table::make();
    t->set("success", success);
    t->set("origUrl", url);
    // Joining an empty name adds a closing separator, "/c/t/b/1" becoming "/c/t/b/1/", so
    // targetFileName can be appended directly. A failed download carries these fields too;
    // `success` tells whether the file is there.
    if (!folder.empty()) {
        t->set("path", (folder / "").string());
        t->set("targetFileName", bundleId);
    }
    return t;
}

// Puts the call off through the host's queue. The task holds the host and copies of the waiter and
// answer, not this module.
void DesktopDownloadManager::later(const Waiter& waiter, runtime::TableRef answer) {
    Host& host = host_;
    host_.post(nullptr, [&host, waiter, answer] { host.callBack(waiter, {Value(answer)}); });
}

// Outcomes known at once, refusals and cache hits alike, go through later(), so the callback does
// not run before this call has returned to the script.
void DesktopDownloadManager::doLoadSimpleResource(const std::string& bundleId, const std::string& url,
                                                  const std::string& version, const std::string& topic,
                                                  const Value& owner, const runtime::FunctionRef& callback,
                                                  const Value& /*unused1*/, const Value& /*unused2*/,
                                                  const Value& priority, const Value& /*category*/) {
    Waiter waiter = host_.keepCurrent(owner, callback);
    auto root = cacheRoot();
    auto refused = refusal(bundleId, url, version, topic);
    if (!refused && !root) refused = "there is no folder for downloads";
    if (refused) {
        host_.write("[WARN] DownloadManager: " + url + " not downloaded: " + *refused);
        later(waiter, result(false, url, bundleId, {}));
        return;
    }
    fs::path folder = *root / topic / bundleId / version;
    std::error_code ec;
    // The URL plays no part in the lookup: the same topic, id and version hit the stored file even
    // under another URL, so changed content needs a new version.
    if (fs::is_regular_file(folder / bundleId, ec)) {
        later(waiter, result(true, url, bundleId, folder));
        return;
    }
    // Plain names hold no slash, so two different triples cannot give the same key. startWaiting
    // and start build it in the same way and must stay in step.
    std::string key = topic + "/" + bundleId + "/" + version;
    // A request that joins a job adds just its callback; the URL and priority of the first request
    // stay in force.
    if (auto it = jobs_.find(key); it != jobs_.end()) {
        it->second->waiters.push_back(std::move(waiter));
        return;
    }
    auto job = std::make_unique<Job>();
    job->bundleId = bundleId;
    job->url = url;
    job->version = version;
    job->topic = topic;
    job->folder = folder;
    job->waiters.push_back(std::move(waiter));
    // A priority given as text is ignored, even if it reads as a number. The job then ranks behind
    // those with a finite priority.
    if (auto n = runtime::toNumber(priority); n && !priority.isString()) job->priority = *n;
    job->seq = nextSeq_++;
    jobs_.emplace(key, std::move(job));
    startWaiting();
}

// Lower numbers start first and equal ones in order of request: priorities 5, 1 and none, asked in
// that order, start as 1, 5, none. A job whose `transfer` is set is already running and is passed
// over.
void DesktopDownloadManager::startWaiting() {
    while (running_ < kMaxRunning) {
        Job* next = nullptr;
        for (auto& [key, job] : jobs_) {
            if (job->transfer) continue;
            auto rank = [](const Job& j) {
                return std::make_pair(j.priority.value_or(std::numeric_limits<double>::infinity()), j.seq);
            };
            if (!next || rank(*job) < rank(*next)) next = job.get();
        }
        if (!next) return;
        if (start(*next)) continue;
        // Answered in a later frame: this may run inside loadSimpleResource.
        std::error_code ec;
        // start() leaves its file and temporary name in the job when it fails after opening the
        // file, so both are cleared up here.
        if (next->file) std::fclose(next->file);
        if (!next->temp.empty()) fs::remove(next->temp, ec);
        auto answer = result(false, next->url, next->bundleId, next->folder);
        // Every waiter gets its own record: a callback may write into it.
        for (const auto& waiter : next->waiters) later(waiter, answer->copy());
        // The erase comes last since `next` points into this entry, and it must happen, or the
        // loop would pick the same job again.
        jobs_.erase(next->topic + "/" + next->bundleId + "/" + next->version);
    }
}

// Opens the temporary file and hands the job to curl. On false the job is not counted in running_,
// and startWaiting cleans up and answers.
bool DesktopDownloadManager::start(Job& job) {
    std::error_code ec;
    fs::create_directories(job.folder, ec);
    // The leading dot keeps the name apart from any bundle id, and process id and sequence number
    // keep it apart from other downloads: id "b", process 42 and job 7 give ".b.42-7.part".
    // Staying in the target folder lets the later rename work within one file system.
    job.temp =
        job.folder / ("." + job.bundleId + "." + std::to_string(::getpid()) + "-" + std::to_string(job.seq) + ".part");
    job.file = std::fopen(job.temp.c_str(), "wb");
    if (!job.file) {
        host_.write("[WARN] DownloadManager: cannot write " + job.temp.string());
        job.temp.clear();
        return false;
    }
    double limit = settings_->downloadMaxBytes;
    // A limit below 1, NaN or from 1e15 up means no limit, which also keeps the conversion in
    // range. Fractions are cut: 2500.7 allows 2500 bytes.
    job.maxBytes = limit >= 1 && limit < 1e15 ? static_cast<size_t>(limit) : std::numeric_limits<size_t>::max();
    CURL* easy = CurlMulti::newEasy();
    if (!easy) {
        host_.write("[WARN] DownloadManager: no transfer could be made for " + job.url);
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DesktopDownloadManager::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(settings_->downloadTimeout));
    // Lets curl stop early when the server announces too large a size; the count in onData covers
    // a body of unannounced length.
    if (job.maxBytes != std::numeric_limits<size_t>::max())
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxBytes));
    std::string key = job.topic + "/" + job.bundleId + "/" + job.version;
    // The key is captured, not the job, so finish can look the job up and do nothing if it is
    // gone.
    job.transfer = transfers_.add(easy, [this, key](int, const CurlMulti::Outcome& outcome) { finish(key, outcome); });
    if (!job.transfer) {
        host_.write("[WARN] DownloadManager: the transfer of " + job.url + " could not be started");
        return false;
    }
    ++running_;
    return true;
}

// Returning less than was offered makes curl abort with a mere write error, so the flags record
// the real cause for finish. A chunk that would pass the limit is refused whole: with 900 of 1000
// bytes stored, 100 more fit and 101 do not.
size_t DesktopDownloadManager::onData(char* data, size_t size, size_t count, void* userdata) {
    auto* job = static_cast<Job*>(userdata);
    size_t n = size * count;
    if (job->bytes + n > job->maxBytes) {
        job->tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, n, job->file) != n) {
        job->writeFailed = true;
        return 0;
    }
    job->bytes += n;
    return n;
}

void DesktopDownloadManager::finish(const std::string& key, const CurlMulti::Outcome& outcome) {
    const int curlCode = outcome.curlCode;
    const long status = outcome.status;
    auto it = jobs_.find(key);
    if (it == jobs_.end()) return;
    // Taken out of the map before any callback runs, so a new request for the same key finds the
    // file or starts afresh instead of joining a finished job.
    std::unique_ptr<Job> job = std::move(it->second);
    jobs_.erase(it);
    if (job->transfer) --running_;

    // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
    // download.
    bool closed = job->file && std::fclose(job->file) == 0;
    job->file = nullptr;
    // By default curl reports a completed 404 as success, hence the separate check of the status.
    bool ok = closed && curlCode == CURLE_OK && status >= 200 && status < 300 && !job->tooLarge && !job->writeFailed;
    std::error_code ec;
    if (ok) {
        fs::rename(job->temp, job->folder / job->bundleId, ec);
        if (ec) {
            host_.write("[WARN] DownloadManager: cannot put " + job->url + " in place: " + ec.message());
            ok = false;
        }
    }
    if (!ok) {
        if (!job->temp.empty()) fs::remove(job->temp, ec);
        std::string why = job->tooLarge ? "larger than " + runtime::numberText(settings_->downloadMaxBytes) + " bytes"
                          : job->writeFailed         ? "the file could not be written"
                          : !outcome.refused.empty() ? outcome.refused
                          : curlCode != CURLE_OK     ? CurlMulti::codeText(curlCode)
                                                     : "HTTP status " + std::to_string(status);
        host_.write("[WARN] DownloadManager: " + job->url + " failed: " + why);
    }
    // The next ones start before the callbacks, which may ask for more.
    startWaiting();
    auto answer = result(ok, job->url, job->bundleId, job->folder);
    // Only a transfer that ran and failed has these two codes; refusals and failed starts are
    // answered without them.
    if (!ok) {
        answer->set("responseCode", static_cast<double>(status));
        answer->set("cCode", curlCode);
    }
    for (const auto& waiter : job->waiters) host_.callBack(waiter, {Value(answer->copy())});
}

// An empty table means nothing is cached. Folder order on disk is unspecified, so topics and
// versions are sorted and the first topic with a finished file wins. Versions compare as text: of
// "1.10" and "1.9", "1.10" is reported.
runtime::TableRef DesktopDownloadManager::doGetBundleDetails(const std::string& bundleId) {
    auto details = runtime::Table::make();
    auto root = cacheRoot();
    if (!root || !plainName(bundleId)) return details;
    std::error_code ec;
    std::vector<fs::path> topics;
    for (const auto& entry : fs::directory_iterator(*root, ec))
        if (entry.is_directory(ec) && fs::is_directory(entry.path() / bundleId, ec)) topics.push_back(entry.path());
    std::sort(topics.begin(), topics.end());
    for (const auto& topic : topics) {
        std::vector<fs::path> versions;
        for (const auto& entry : fs::directory_iterator(topic / bundleId, ec))
            if (fs::is_regular_file(entry.path() / bundleId, ec)) versions.push_back(entry.path());
        if (versions.empty()) continue;
        std::sort(versions.begin(), versions.end());
        details->set("isLoaded", true);
        details->set("targetFileName", bundleId);
        details->set("path", (versions.front() / "").string());
        details->set("topic", topic.filename().string());
        details->set("version", versions.front().filename().string());
        return details;
    }
    return details;
}

// Looks for the file in place, so a download still under way does not count.
bool DesktopDownloadManager::doExistsInCache(const std::string& bundleId, const std::string& version,
                                             const std::string& topic) {
    if (!plainName(bundleId) || !plainName(version) || !plainName(topic)) return false;
    auto root = cacheRoot();
    std::error_code ec;
    return root && fs::is_regular_file(*root / topic / bundleId / version / bundleId, ec);
}

void DesktopDownloadManager::doDeleteBundleAndCache(const std::string& bundleId, const std::string& topic,
                                                    const std::string& version) {
    if (!plainName(bundleId) || !plainName(version) || !plainName(topic)) {
        host_.write("[WARN] DownloadManager: nothing deleted for \"" + topic + "/" + bundleId + "/" + version +
                    "\": no plain names");
        return;
    }
    auto root = cacheRoot();
    if (!root) return;
    std::error_code ec;
    fs::path bundle = *root / topic / bundleId;
    fs::remove_all(bundle / version, ec);
    // Removes the bundle's folder only once no version is left in it.
    fs::remove(bundle, ec);
}

}  // namespace host
