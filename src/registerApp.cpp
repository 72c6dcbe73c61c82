/*
 * Gathers the registration of the app by passing one catalog, by reference, through the register
 * functions of the framework, the features, the popups and the client utilities. The paths are
 * chosen inside those functions, apart from the one given here.
 */
#include "registerApp.h"

#include "clientUtils/registerClientUtils.h"
#include "features/BigProfilePicFolder/registerBigProfilePic.h"
#include "features/DevMenu/registerDevMenu.h"
#include "features/Floaters/registerFloaters.h"
#include "features/GamesMenu/registerGamesMenu.h"
#include "features/Guide/registerGuide.h"
#include "features/Guide/registerGuideView.h"
#include "features/IntegrationTests/registerIntegrationTests.h"
#include "features/TmpUserProfileFolder/registerTmpUserProfile.h"
#include "features/orvo/orvo/registerOrvo.h"
#include "initAndroid/initAndroid.h"
#include "libs/mvc/registerFramework.h"
#include "popups/registerPopups.h"

namespace orvo {

void registerApp(runtime::ModuleCatalog& catalog) {
    registerFramework(catalog);
    // Added directly: this module brings just a loader, so its path is set at the call.
    catalog.add("initAndroid/initAndroid", initAndroid::loadInitAndroid);
    registerOrvo(catalog);
    registerTmpUserProfile(catalog);
    registerBigProfilePic(catalog);
    registerGamesMenu(catalog);
    registerGuideView(catalog);
    registerFloaters(catalog);
    registerGuide(catalog);
    registerPopups(catalog);
    registerClientUtils(catalog);
    registerDevMenu(catalog);
    registerIntegrationTests(catalog);
}

}  // namespace orvo
