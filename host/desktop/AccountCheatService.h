#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/desktop/EmbeddedBackend.h"

namespace host {

// The cheat server's test account, served by the embedded back-end: its properties (GET and POST
// "v2/cheats/user/edit") kept for the run, so that a GET after a POST shows the change, and the deletion
// ("v2/cheats/user/edit/delete"), which takes the account back to its start once the word the server requires
// matches. The endpoints: host/desktop/EMBEDDED_BACKEND.md. Safe from any thread.
class AccountCheatService {
public:
    struct Property {
        std::string type;   // "INTEGER", "DOUBLE" or another type name
        std::string value;  // as the last change gave it
    };
    using Properties = std::map<std::string, Property>;

    static constexpr const char* kEditPath = "/v2/cheats/user/edit";
    static constexpr const char* kDeletePath = "/v2/cheats/user/edit/delete";

    // The account a run starts with, and the one a deletion leaves.
    static Properties startingAccount();

    AccountCheatService() : properties_(startingAccount()) {}

    // The word a deletion must carry: the app configuration's "deleteUserParam", as the client reads it. Without
    // one every deletion is refused.
    void setDeleteWord(std::optional<std::string> word);
    void setLog(EmbeddedBackend::Log log);
    Properties properties() const;

    // The answer to one of its endpoints; nothing for another request.
    std::optional<EmbeddedBackend::Answer> answer(const EmbeddedBackend::Request& request);
    // Serves the back-end's requests; the back-end keeps the service alive.
    static void serve(EmbeddedBackend& backend, const std::shared_ptr<AccountCheatService>& service);

private:
    EmbeddedBackend::Answer edit(const EmbeddedBackend::Request& request);
    EmbeddedBackend::Answer remove(const EmbeddedBackend::Request& request);
    void write(const std::string& line) const;

    mutable std::mutex mutex_;
    Properties properties_;
    std::optional<std::string> deleteWord_;
    EmbeddedBackend::Log log_;
};

}  // namespace host
