#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/Value.h"

struct sqlite3;

namespace host {

// The desktop host's persistent values in one SQLite file: the app configuration (booleans, numbers, texts,
// each kept as its kind) and the local cache (texts). The file is opened on first use, so its log lines reach
// the host's output as it is then. A missing file is created; a file that is no database of ours is moved
// aside as "<file>.damaged" (never deleted) and a new one is started; when no file can be used, values live for
// this run only.
// Each write is saved at once, as a transaction of its own. Runners may share the file: it is kept in WAL mode,
// so readers never hold up a write, and a write takes the lock before it starts (waiting out another's, then
// trying again) rather than fail half-way. A failed write is logged once; later ones are silent until a write
// succeeds again, so a full disk gives one line and not one per write.
// Keys and values are bound to prepared statements, never spliced into SQL.
class SqliteStore {
public:
    enum class Section { AppConfig, LocalCache };
    using Log = std::function<void(std::string_view entry)>;
    using Values = std::map<std::string, runtime::Value, std::less<>>;

    // Without a file every call does nothing but the first, which says so in the log.
    SqliteStore(std::optional<std::filesystem::path> file, Log log);
    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Every stored value of the section; rows that cannot be read are skipped with a log line.
    Values load(Section section);
    // Booleans, numbers and texts are stored; false (with a log line) when the value was not saved.
    bool put(Section section, const std::string& key, const runtime::Value& value);
    bool erase(Section section, const std::string& key);

    const std::optional<std::filesystem::path>& file() const { return file_; }
    // True once the file is open and usable.
    bool usable();

    // How long a write waits for another connection's lock, per attempt; the attempts and the pause between.
    static constexpr int kBusyTimeoutMs = 1000;
    static constexpr int kWriteAttempts = 10;
    static constexpr int kRetryPauseMs = 50;

private:
    bool open();
    int prepare(std::string& problem);
    int writeTransaction(const std::function<int()>& body, std::string& error);
    bool written(int rc, const std::string& failure, const std::string& error);
    bool openFile(std::string& error, bool& damaged);
    void close();
    std::optional<std::filesystem::path> moveAside();
    void warn(const std::string& text) const;

    std::optional<std::filesystem::path> file_;
    Log log_;
    sqlite3* db_ = nullptr;
    bool tried_ = false;
    bool writeFailing_ = false;
};

}  // namespace host
