#pragma once

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// What a player's profile card shows.
class UserProfile : public HostModule {
public:
    static constexpr std::string_view kName = "UserProfile";
    explicit UserProfile(Journal& journal) : HostModule(kName, journal) {}
    // {`userName`, `userLevel`, `userCountry`, `userUSAState` (empty when none), `userRecord`, `userZodiac` (0 to
    // 12)}; fields the host does not know are absent.
    runtime::TableRef getTextFieldsParams(const runtime::Value& userId) {
        return journalled("getTextFieldsParams", &UserProfile::doGetTextFieldsParams, userId);
    }

protected:
    virtual runtime::TableRef doGetTextFieldsParams(const runtime::Value& userId) = 0;
};

}  // namespace host
