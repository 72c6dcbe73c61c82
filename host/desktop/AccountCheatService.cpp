/*
 * Answers the two cheat endpoints from a property table held in memory. answer() picks the handler
 * by path and method; edit() and remove() change the table under mutex_ but write their log lines
 * after releasing it. Values stay text in the table and become JSON numbers only when read, which
 * works because accepts() vets each edit and the starting numbers parse.
 */
#include "host/desktop/AccountCheatService.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "runtime/Value.h"

namespace host {

using nlohmann::json;

namespace {

EmbeddedBackend::Answer envelope(int status, json body) {
    EmbeddedBackend::Answer a;
    a.status = status;
    a.body = body.dump();
    a.source = "the test account";
    return a;
}

EmbeddedBackend::Answer refused(int status, const char* errorCode) {
    return envelope(status, {{"success", false}, {"errorCode", errorCode}});
}

// Keeps an absent parameter apart from an empty one: an empty text is a valid value for a STRING
// property.
std::optional<std::string> param(const EmbeddedBackend::Request& request, const char* name) {
    auto it = request.params.find(name);
    if (it == request.params.end()) return std::nullopt;
    return it->second;
}

// The client's own check, so that what it sends is what the server takes.
std::optional<double> numberOf(const std::string& text) { return runtime::toNumber(runtime::Value(text)); }

// An INTEGER must be whole and within 2^53, up to which a double holds each whole number exactly:
// "1.5" is refused for it but taken for a DOUBLE. Types other than these two take any text.
bool accepts(const std::string& type, const std::string& text) {
    if (type != "INTEGER" && type != "DOUBLE") return true;
    auto n = numberOf(text);
    if (!n || !std::isfinite(*n)) return false;
    return type == "DOUBLE" || (std::floor(*n) == *n && std::fabs(*n) <= 9007199254740992.0);
}

// Dereferences the parsed number unchecked, so the table may hold only text that accepts() would
// take. The cast makes an INTEGER print as 10, not 10.0.
json valueJson(const AccountCheatService::Property& p) {
    if (p.type == "INTEGER") return static_cast<std::int64_t>(*numberOf(p.value));
    if (p.type == "DOUBLE") return *numberOf(p.value);
    return p.value;
}

// Takes as long whatever the word holds, so that timing tells nothing of it.
bool sameWord(const std::string& given, const std::string& word) {
    // A length mismatch marks diff before the loop and nothing clears it: "abab" against "ab"
    // matches at each wrapped index and still fails.
    unsigned char diff = given.size() == word.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ (word.empty() ? 0 : word[i % word.size()]));
    return diff == 0;
}

}  // namespace

AccountCheatService::Properties AccountCheatService::startingAccount() {
    return {{"balance", {"INTEGER", "1000000"}},
            {"purchaseSum", {"DOUBLE", "0"}},
            {"level", {"INTEGER", "10"}},
            {"nickname", {"STRING", "Desktop Tester"}}};
}

void AccountCheatService::setDeleteWord(std::optional<std::string> word) {
    std::lock_guard lock(mutex_);
    deleteWord_ = std::move(word);
}

void AccountCheatService::setLog(EmbeddedBackend::Log log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

AccountCheatService::Properties AccountCheatService::properties() const {
    std::lock_guard lock(mutex_);
    return properties_;
}

// Copies the callback and calls it unlocked, so a log that calls back into this service does not
// deadlock. Callers must not hold mutex_, which is not recursive.
void AccountCheatService::write(const std::string& line) const {
    EmbeddedBackend::Log out;
    {
        std::lock_guard lock(mutex_);
        out = log_;
    }
    if (out) out(line);
}

std::optional<EmbeddedBackend::Answer> AccountCheatService::answer(const EmbeddedBackend::Request& request) {
    if (request.path == kEditPath && request.method == "GET") {
        json properties = json::object();
        std::lock_guard lock(mutex_);
        for (const auto& [name, p] : properties_) properties[name] = {{"type", p.type}, {"value", valueJson(p)}};
        return envelope(200, {{"success", true}, {"payload", {{"properties", properties}}}});
    }
    if (request.path == kEditPath && request.method == "POST") return edit(request);
    if (request.path == kDeletePath && request.method == "POST") return remove(request);
    return std::nullopt;
}

EmbeddedBackend::Answer AccountCheatService::edit(const EmbeddedBackend::Request& request) {
    auto name = param(request, "propertyName");
    auto value = param(request, "value");
    bool restart = false;
    {
        std::lock_guard lock(mutex_);
        // A missing name ends up at end() and gets the same refusal as an unknown one.
        auto it = name ? properties_.find(*name) : properties_.end();
        if (it == properties_.end()) return refused(400, "UNKNOWN_PROPERTY");
        if (!value || !accepts(it->second.type, *value)) return refused(400, "INVALID_VALUE");
        it->second.value = *value;
        // A new level changes what the lobby offers: the client is told to restart.
        restart = *name == "level";
    }
    write("backend: the test account's " + *name + " is now " + *value);
    // The reply repeats the value as text, "25" for a level, where a later GET gives the number
    // 25.
    json payload = {{"propertyName", *name}, {"value", *value}};
    if (restart) payload["shouldRestartApp"] = true;
    return envelope(200, {{"success", true}, {"payload", payload}});
}

EmbeddedBackend::Answer AccountCheatService::remove(const EmbeddedBackend::Request& request) {
    auto given = param(request, "param");
    bool deleted = false;
    {
        std::lock_guard lock(mutex_);
        // The empty check matters: sameWord() finds two empty strings equal, so an empty param
        // would otherwise match an empty word.
        if (deleteWord_ && !deleteWord_->empty() && given && sameWord(*given, *deleteWord_)) {
            properties_ = startingAccount();
            deleted = true;
        }
    }
    // The word itself is never logged.
    if (!deleted) {
        write("[WARN] backend: a deletion of the test account without the word the server requires, refused");
        return refused(403, "WRONG_PARAM");
    }
    write("backend: the test account was deleted; the next login starts a new user");
    return envelope(200, {{"success", true},
                          {"payload",
                           {{"descriptionText", "The user was deleted: logging in again starts a new user."},
                            {"shouldRestartApp", true}}}});
}

void AccountCheatService::serve(EmbeddedBackend& backend, const std::shared_ptr<AccountCheatService>& service) {
    backend.addService([service](const EmbeddedBackend::Request& r) { return service->answer(r); });
}

}  // namespace host
