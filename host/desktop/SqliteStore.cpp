/*
 * Keeps typed values in two SQLite tables, one per section, over a single connection that load,
 * put, erase and usable open on demand through open. Opening checks the file, sets the journal
 * mode, creates the tables and probes them; a damaged file is renamed and the opening tried once
 * more. Writes go through writeTransaction, which repeats the whole transaction while another
 * connection holds the lock, and then through written, which decides whether a failure is logged.
 * Both tried_ and writeFailing_ live as long as the object and keep the log from repeating itself.
 */
#include "host/desktop/SqliteStore.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace host {

namespace {

namespace fs = std::filesystem;

// Table names cannot be bound as parameters, so they are joined into the SQL; they come only from
// these two literals.
const char* tableOf(SqliteStore::Section section) {
    return section == SqliteStore::Section::AppConfig ? "app_config" : "local_cache";
}

// The value column has no declared type, so SQLite keeps each value in the storage class it was
// bound with. load relies on that when it compares the stored type with the kind.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS app_config (key BLOB PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
    "CREATE TABLE IF NOT EXISTS local_cache (key BLOB PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);";

// Kinds as stored: "b" boolean (0 or 1), "n" number (NULL for NaN, which SQLite cannot hold), "s" text (a blob,
// so any bytes survive).
constexpr std::string_view kBoolean = "b";
constexpr std::string_view kNumber = "n";
constexpr std::string_view kText = "s";

// Owns one prepared statement and finalizes it at the end of its scope, which must come before the
// connection is closed. Check ok before binding or stepping: after a failed prepare stmt_ is null,
// and finalizing null does nothing.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    sqlite3_stmt* get() const { return stmt_; }
    void bindBytes(int index, std::string_view bytes) {
        // A zero-length blob needs a non-null pointer, or it would be bound as NULL.
        static const char empty = 0;
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's bytes need not outlive
        // this call.
        sqlite3_bind_blob(stmt_, index, bytes.empty() ? &empty : bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void bindText(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    std::string bytes(int column) const {
        // The pointer is fetched before the length, so that the length belongs to the blob form of
        // the value. SQLite gives a null pointer for a zero-length blob, which becomes an empty
        // string here; the explicit length keeps zero bytes inside a value.
        const void* data = sqlite3_column_blob(stmt_, column);
        int n = sqlite3_column_bytes(stmt_, column);
        return data && n > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// These codes let open move the file aside. SQLITE_SCHEMA is among them because prepare returns it
// when a table lacks the expected columns.
bool isDamage(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_SCHEMA; }

// Another connection holds the lock (extended codes included); worth another try.
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Tries again while another connection holds the lock. The busy time-out waits inside each try; the pause
// covers the refusals SQLite gives at once rather than wait (while another connection changes the journal
// mode or recovers it, say).
int retried(const std::function<int()>& attempt) {
    // The count starts at 1, so 10 attempts have 9 pauses of 50 ms between them: at most 450 ms,
    // besides the busy time-out inside the attempts.
    for (int n = 1;; ++n) {
        int rc = attempt();
        if (!isBusy(rc) || n >= SqliteStore::kWriteAttempts) return rc;
        sqlite3_sleep(SqliteStore::kRetryPauseMs);
    }
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

SqliteStore::SqliteStore(std::optional<fs::path> file, Log log) : file_(std::move(file)), log_(std::move(log)) {}

SqliteStore::~SqliteStore() { close(); }

void SqliteStore::warn(const std::string& text) const {
    if (log_) log_(text);
}

void SqliteStore::close() {
    // The statements have ended by now; the _v2 form frees the handle even if one had not.
    if (db_) sqlite3_close_v2(db_);
    // openFile closes after a failure and the destructor closes again; the null pointer makes the
    // second call do nothing.
    db_ = nullptr;
}

bool SqliteStore::usable() { return open(); }

bool SqliteStore::open() {
    if (db_) return true;
    if (tried_) return false;
    // Set before any work, so a failed opening is final for this object: later calls return false
    // at once and do not repeat the warning.
    tried_ = true;
    if (!file_) {
        warn("[WARN] host store: no data directory; app configuration and local cache are kept for this run only");
        return false;
    }
    std::error_code ec;
    if (file_->has_parent_path()) fs::create_directories(file_->parent_path(), ec);
    if (ec) {
        warn("[WARN] host store: cannot create " + file_->parent_path().string() + " (" + ec.message() +
             "); app configuration and local cache are kept for this run only");
        return false;
    }
    // Asked before openFile, which creates a missing file and would make the answer true either
    // way.
    bool existed = fs::exists(*file_, ec);
    std::string error;
    bool damaged = false;
    if (openFile(error, damaged)) {
        if (!existed) warn("[INFO] host store: new database " + file_->string());
        return true;
    }
    // Only damage moves the file. One that is locked or may not be opened stays where it is, and
    // the values are then not kept.
    if (existed && damaged) {
        if (auto aside = moveAside()) {
            warn("[WARN] host store: " + file_->string() + " is damaged (" + error + "); moved to " + aside->string() +
                 ", starting a new database");
            if (openFile(error, damaged)) return true;
        } else {
            error += "; it could not be moved aside";
        }
    }
    warn("[WARN] host store: cannot use " + file_->string() + " (" + error +
         "); app configuration and local cache are kept for this run only");
    return false;
}

// Leaves db_ open on success and null on failure. SQLite usually hands out a handle even when
// opening fails, so the failure path has to close it too.
bool SqliteStore::openFile(std::string& error, bool& damaged) {
    std::string problem;
    int rc = sqlite3_open_v2(file_->c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = retried([&] { return prepare(problem); });
    damaged = isDamage(rc);
    if (rc == SQLITE_OK) return true;
    // The text saved by prepare comes first, since a later ROLLBACK may have replaced the
    // connection's last message. It is copied before close, which frees SQLite's own text.
    error = !problem.empty() ? problem : db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    close();
    return false;
}

int SqliteStore::prepare(std::string& problem) {
    // retried may run this method several times, so the text of an earlier attempt must not
    // survive into a later one. The steps can be repeated: the tables are created only if absent.
    problem.clear();
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Each statement ends inside its own block, before the caller may close the connection.
    {
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return sqlite3_errcode(db_);
        int rc = sqlite3_step(check.get());
        // The check answers with at least one row, so no row at all counts as damage.
        if (rc == SQLITE_DONE) return SQLITE_CORRUPT;
        if (rc != SQLITE_ROW) {
            problem = sqlite3_errmsg(db_);
            return rc;
        }
        std::string verdict = check.bytes(0);
        // A sound file gives the single row "ok"; otherwise the first row describes a problem and
        // becomes the logged reason.
        if (verdict != "ok") {
            problem = verdict;
            return SQLITE_CORRUPT;
        }
    }
    // A file system without shared memory keeps the old mode; the locked writes below still hold.
    int rc = exec(db_, "PRAGMA journal_mode=WAL");
    if (rc != SQLITE_OK) return rc;
    rc = writeTransaction([&] { return exec(db_, kSchema); }, problem);
    if (rc != SQLITE_OK) return rc;
    // Tables of the same name from something else are no store of ours.
    for (auto section : {Section::AppConfig, Section::LocalCache}) {
        // CREATE TABLE IF NOT EXISTS accepts an existing table whatever its columns. Preparing
        // this query is enough to find a missing column, so it is never stepped.
        Statement probe(db_, std::string("SELECT key, kind, value FROM ") + tableOf(section) + " LIMIT 0");
        if (!probe.ok()) {
            problem = sqlite3_errmsg(db_);
            return SQLITE_SCHEMA;
        }
    }
    return SQLITE_OK;
}

// The body may run more than once, so it must build its statements afresh and change nothing
// outside the database. They have to be finalized when it returns, ahead of the COMMIT.
int SqliteStore::writeTransaction(const std::function<int()>& body, std::string& error) {
    return retried([&] {
        // Immediate: the lock is taken (or waited for) up front, so the write cannot be refused half-way.
        int rc = exec(db_, "BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            rc = body();
            if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
            if (rc == SQLITE_OK) return rc;
            // Copied before the ROLLBACK, which would overwrite the connection's message.
            error = sqlite3_errmsg(db_);
            // A COMMIT refused as busy leaves the transaction open, and the next attempt's BEGIN
            // would then fail inside it.
            exec(db_, "ROLLBACK");
        } else {
            error = sqlite3_errmsg(db_);
        }
        return rc;
    });
}

// Turns a result code into the answer of put and erase, which share writeFailing_ across both
// sections. Three failures in a row log one line; after a success the next failure is logged
// again.
bool SqliteStore::written(int rc, const std::string& failure, const std::string& error) {
    if (rc == SQLITE_OK) {
        writeFailing_ = false;
        return true;
    }
    if (!writeFailing_)
        warn("[WARN] host store: " + failure + ": " + error +
             " (failed writes are not logged again until one succeeds)");
    writeFailing_ = true;
    return false;
}

std::optional<fs::path> SqliteStore::moveAside() {
    // An earlier damaged copy is kept too: the first free name of "<file>.damaged", "<file>.damaged-2", ...
    std::string aside = file_->string() + ".damaged";
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = file_->string() + ".damaged-" + std::to_string(n);
    // The failed openFile has already closed its connection, so this object no longer holds the
    // file.
    fs::rename(*file_, aside, ec);
    if (ec) return std::nullopt;
    // A journal left beside the old file must not be played into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path from = file_->string() + suffix;
        // SQLite finds these files by the database name plus the suffix, so the moved copy keeps
        // its journal under "<aside>-wal" and the like.
        if (fs::exists(from, ec)) fs::rename(from, aside + suffix, ec);
    }
    return fs::path(aside);
}

// Gives an empty map when the store cannot be opened, just as for an empty section; usable tells
// the two apart.
SqliteStore::Values SqliteStore::load(Section section) {
    Values out;
    if (!open()) return out;
    Statement select(db_, std::string("SELECT key, kind, value FROM ") + tableOf(section));
    if (!select.ok()) {
        warn(std::string("[WARN] host store: cannot read ") + tableOf(section) + ": " + sqlite3_errmsg(db_));
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        std::string key = select.bytes(0);
        std::string kind = select.bytes(1);
        // Read before the value, since fetching a column as another type may convert it and make
        // its type meaningless.
        int type = sqlite3_column_type(select.get(), 2);
        if (kind == kBoolean && type == SQLITE_INTEGER) {
            out[key] = sqlite3_column_int64(select.get(), 2) != 0;
        } else if (kind == kNumber && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            // Integers pass as well: a row of kind "n" holding 5 loads as 5.0.
            out[key] = sqlite3_column_double(select.get(), 2);
        } else if (kind == kNumber && type == SQLITE_NULL) {
            out[key] = std::numeric_limits<double>::quiet_NaN();
        } else if (kind == kText && (type == SQLITE_BLOB || type == SQLITE_TEXT)) {
            out[key] = select.bytes(2);
        } else {
            warn(std::string("[WARN] host store: skipping unreadable ") + tableOf(section) + " value " + inQuotes(key));
        }
    }
    // Rows read before the error are still returned.
    if (rc != SQLITE_DONE)
        warn(std::string("[WARN] host store: reading ") + tableOf(section) + " stopped: " + sqlite3_errmsg(db_));
    return out;
}

bool SqliteStore::put(Section section, const std::string& key, const runtime::Value& value) {
    // Nil has no stored form, so saving it removes the row.
    if (value.isNil()) return erase(section, key);
    if (!value.isBool() && !value.isNumber() && !value.isString()) {
        warn("[WARN] host store: cannot save a " + std::string(runtime::typeName(value)) + " under " + inQuotes(key));
        return false;
    }
    if (!open()) return false;
    std::string error;
    int rc = writeTransaction(
        [&] {
            // The key is the primary key, so saving it again replaces both kind and value: a
            // number may follow a text.
            Statement insert(db_, std::string("INSERT OR REPLACE INTO ") + tableOf(section) +
                                      " (key, kind, value) VALUES (?1, ?2, ?3)");
            if (!insert.ok()) return sqlite3_errcode(db_);
            insert.bindBytes(1, key);
            if (value.isBool()) {
                insert.bindText(2, kBoolean);
                sqlite3_bind_int(insert.get(), 3, value.asBool() ? 1 : 0);
            } else if (value.isNumber()) {
                insert.bindText(2, kNumber);
                if (std::isnan(value.asNumber())) {
                    sqlite3_bind_null(insert.get(), 3);
                } else {
                    sqlite3_bind_double(insert.get(), 3, value.asNumber());
                }
            } else {
                insert.bindText(2, kText);
                insert.bindBytes(3, value.asString());
            }
            int step = sqlite3_step(insert.get());
            // writeTransaction commits on SQLITE_OK alone, so the SQLITE_DONE of a finished step
            // has to be mapped or the row would be rolled back.
            return step == SQLITE_DONE ? SQLITE_OK : step;
        },
        error);
    return written(rc, "could not save " + inQuotes(key), error);
}

bool SqliteStore::erase(Section section, const std::string& key) {
    if (!open()) return false;
    std::string error;
    int rc = writeTransaction(
        [&] {
            Statement del(db_, std::string("DELETE FROM ") + tableOf(section) + " WHERE key = ?1");
            if (!del.ok()) return sqlite3_errcode(db_);
            // Bound as a blob like in put; SQLite never treats a text and a blob as equal, so a
            // text key would match nothing.
            del.bindBytes(1, key);
            int step = sqlite3_step(del.get());
            // Deleting an absent key also ends in SQLITE_DONE, so erase then returns true.
            return step == SQLITE_DONE ? SQLITE_OK : step;
        },
        error);
    return written(rc, "could not remove " + inQuotes(key), error);
}

}  // namespace host
