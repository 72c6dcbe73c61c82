#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/desktop/DesktopSettings.h"
#include "host/modules/Avatar.h"
#include "host/modules/UserProfile.h"
#include "runtime/Table.h"

namespace host {

// The players in the venue on the desktop: a room file (the setting venue.room; host/desktop/venue/room.json
// shows the form) read when it is first needed and again once the setting names another file. Each user has an
// `id`, profile fields, a `bigPicUrl` in which "{{BASE_URL}}" stands for the base URL of the sub-domain key
// "pics" (the embedded back-end's on the runner), `inGroup` for a player of the signed-in player's machine
// group, an `avatar` rectangle {x, y, w, h} (x the middle, y the feet, in scene points) and `picture` and
// `flag`, files beside the room file that the scenes show as the player's own picture and flag.
class DesktopVenueRoom {
public:
    struct Rect {
        double x = 0, y = 0, w = 0, h = 0;
    };
    struct User {
        std::string id;
        runtime::TableRef record;
        std::optional<Rect> avatar;
        bool inGroup = false;
        bool profilePicShown = true;
    };

    DesktopVenueRoom(Host& host, std::shared_ptr<const DesktopSettings> settings)
        : host_(host), settings_(std::move(settings)) {}

    // The user of that id (a text or a number), or null.
    User* user(const runtime::Value& id);
    const std::vector<User>& users();
    // The user whose avatar rectangle holds the point (edges included), the one listed last on an overlap.
    User* userAt(double x, double y);
    // Where a tap lands on the user's avatar: the middle of its rectangle.
    std::optional<std::pair<double, double>> tapPoint(const runtime::Value& id);
    // A text of the file with "{{BASE_URL}}" replaced.
    std::string expanded(const std::string& text) const;

private:
    void load();

    Host& host_;
    std::shared_ptr<const DesktopSettings> settings_;
    std::optional<std::string> loadedFile_;
    std::vector<User> users_;
};

class DesktopAvatar : public Avatar {
public:
    DesktopAvatar(Journal& journal, std::shared_ptr<DesktopVenueRoom> room) : Avatar(journal), room_(std::move(room)) {}

protected:
    std::shared_ptr<AvatarHandle> doGet(const runtime::Value& userId) override;
    runtime::TableRef doGetTopHeadPosition(const std::string& userId) override;
    void doSetProfilePicVisibility(const std::string& userId, bool visible) override;

private:
    std::shared_ptr<DesktopVenueRoom> room_;
};

class DesktopUserProfile : public UserProfile {
public:
    DesktopUserProfile(Journal& journal, std::shared_ptr<DesktopVenueRoom> room)
        : UserProfile(journal), room_(std::move(room)) {}

protected:
    runtime::TableRef doGetTextFieldsParams(const runtime::Value& userId) override;

private:
    std::shared_ptr<DesktopVenueRoom> room_;
};

}  // namespace host
