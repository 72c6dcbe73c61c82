#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// The players: the signed-in one and the others the system meets.
class Users : public HostModule {
public:
    static constexpr std::string_view kName = "Users";
    explicit Users(Journal& journal) : HostModule(kName, journal) {}
    // The signed-in player's id, as text.
    std::string getMyVindelId() { return journalled("getMyVindelId", &Users::doGetMyVindelId); }
    // Whether the player signed in through Firebase (rather than another sign-in).
    bool isLoggedInWithFirebase() { return journalled("isLoggedInWithFirebase", &Users::doIsLoggedInWithFirebase); }

protected:
    virtual std::string doGetMyVindelId() = 0;
    virtual bool doIsLoggedInWithFirebase() = 0;
};

}  // namespace host
