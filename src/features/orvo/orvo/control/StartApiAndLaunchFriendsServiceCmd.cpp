/*
 * Supplies the fixed feature record that turns the shared launch command into the one for the
 * friends service. The record is a function-local static, so it is built on the first call and the
 * returned reference stays valid for later ones.
 */
#include "features/orvo/orvo/control/StartApiAndLaunchFriendsServiceCmd.h"

namespace orvo {

const SmartAssetLaunchCmd::Feature& StartApiAndLaunchFriendsServiceCmd::feature() const {
    static const Feature friends{"enableSocialGraphFeature",
                                 "friends_ent",
                                 "api/social",
                                 "configurations",
                                 "socialfe",
                                 "friendsServiceConfiguration",
                                 "GET",
                                 "socialGraphId",
                                 {{"FriendsService", "FriendsService", true}},
                                 true,
                                 "FriendsService",
                                 "error_FriendsService_api"};
    return friends;
}

}  // namespace orvo
