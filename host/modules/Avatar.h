#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

class Avatar;

// A player's avatar in the venue, as scripts hold it. Its calls go to the module that gave it, and journal
// there with the player's id; once that module is gone they answer nothing.
class AvatarHandle : public runtime::Object {
public:
    AvatarHandle(std::weak_ptr<Avatar> module, std::string userId)
        : module_(std::move(module)), userId_(std::move(userId)) {}
    std::string_view className() const override { return "AvatarInstance"; }
    bool isHostData() const override { return true; }

    const std::string& userId() const { return userId_; }
    // Record `x`, `y`: the top of the avatar's head in screen points, or null while it cannot be told.
    runtime::TableRef getTopHeadPosition();
    // Shows or hides the small profile picture above the avatar.
    void setProfilePicVisibility(bool visible);

private:
    std::weak_ptr<Avatar> module_;
    std::string userId_;
};

// The players' avatars in the venue.
class Avatar : public HostModule {
public:
    static constexpr std::string_view kName = "Avatar";
    explicit Avatar(Journal& journal) : HostModule(kName, journal) {}
    // The avatar of the player, or null when the venue shows none.
    std::shared_ptr<AvatarHandle> get(const runtime::Value& userId) {
        return journalled("get", &Avatar::doGet, userId);
    }

protected:
    friend class AvatarHandle;
    virtual std::shared_ptr<AvatarHandle> doGet(const runtime::Value& userId) = 0;
    virtual runtime::TableRef doGetTopHeadPosition(const std::string& userId) = 0;
    virtual void doSetProfilePicVisibility(const std::string& userId, bool visible) = 0;
};

inline runtime::TableRef AvatarHandle::getTopHeadPosition() {
    auto module = module_.lock();
    return module ? module->journalled("getTopHeadPosition", &Avatar::doGetTopHeadPosition, userId_) : nullptr;
}

inline void AvatarHandle::setProfilePicVisibility(bool visible) {
    if (auto module = module_.lock())
        module->journalled("setProfilePicVisibility", &Avatar::doSetProfilePicVisibility, userId_, visible);
}

}  // namespace host
