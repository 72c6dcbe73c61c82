#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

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
    // Whether the id (as the venue's events carry it) is the signed-in player's.
    bool isMeByVindelId(const runtime::Value& userId) {
        return journalled("isMeByVindelId", &Users::doIsMeByVindelId, userId);
    }
    // False for a player outside the signed-in player's machine group.
    bool isUserInMyGroup(const runtime::Value& userId) {
        return journalled("isUserInMyGroup", &Users::doIsUserInMyGroup, userId);
    }
    // The signed-in player's coin balance.
    double myBalance() { return journalled("myBalance", &Users::doMyBalance); }
    // The player's record (`bigPicUrl`, ...), or null for a player the venue does not know; without an id the
    // signed-in player's (`balance`, `xp`, `lp`).
    runtime::TableRef getData(const runtime::Value& userId) { return journalled("getData", &Users::doGetData, userId); }
    // The Dulm id of the room user with that Kestov id, or nil.
    runtime::Value getRoomUserDulmIdByKestovId(const runtime::Value& kestovId) {
        return journalled("getRoomUserDulmIdByKestovId", &Users::doGetRoomUserDulmIdByKestovId, kestovId);
    }

protected:
    virtual std::string doGetMyVindelId() = 0;
    virtual double doMyBalance() = 0;
    virtual bool doIsLoggedInWithFirebase() = 0;
    virtual bool doIsMeByVindelId(const runtime::Value& userId) = 0;
    virtual bool doIsUserInMyGroup(const runtime::Value& userId) = 0;
    virtual runtime::TableRef doGetData(const runtime::Value& userId) = 0;
    virtual runtime::Value doGetRoomUserDulmIdByKestovId(const runtime::Value& kestovId) = 0;
};

}  // namespace host
