#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "host/Host.h"
#include "host/desktop/DesktopAnswers.h"
#include "host/desktop/DesktopSettings.h"

namespace host {

class SqliteStore;
class DesktopVenueRoom;

// The host on the desktop: every module the system uses, implemented here.
class DesktopHost : public Host {
public:
    explicit DesktopHost(DesktopSettings settings = {});
    ~DesktopHost() override;

    // The modules read the settings as they are at each call, so the runner and tests may change them.
    const DesktopSettings& settings() const { return *settings_; }
    DesktopSettings& settings() { return *settings_; }

    // Takes the optional member "Module.member" away, as on a host without it; false, with a warning line, for a
    // name that is no optional member of a module the host has.
    bool withholdMember(std::string_view member);

    // What the player or the system answers when a module asks (an alert's button, a share sheet, a permission).
    DesktopAnswers& answers() { return answers_; }

    // The venue's players, as Users, Avatar, UserProfile and VindelEngine answer for them.
    DesktopVenueRoom& venueRoom() { return *room_; }

    // The database file of the app configuration and the local cache, or nothing when they are kept in memory.
    std::optional<std::filesystem::path> databaseFile() const;
    static constexpr const char* kDatabaseName = "host.db";

private:
    std::shared_ptr<DesktopSettings> settings_;
    std::shared_ptr<SqliteStore> store_;
    DesktopAnswers answers_;
    std::shared_ptr<DesktopVenueRoom> room_;
};

}  // namespace host
