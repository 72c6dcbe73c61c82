/*
 * Gives the module catalogue one entry for each developer menu module: a path under a common
 * folder prefix, paired with the function that loads it. The functions are only handed over, so
 * this code builds nothing of the menu itself.
 */
#include "features/DevMenu/registerDevMenu.h"

#include "features/DevMenu/Account/AccountManager.h"
#include "features/DevMenu/Cheats/CheatKeyboardView.h"
#include "features/DevMenu/Cheats/CheatsHandler.h"
#include "features/DevMenu/Cheats/CheatsList.h"
#include "features/DevMenu/Cheats/CheatsView.h"
#include "features/DevMenu/Cheats/Validator.h"
#include "features/DevMenu/Utils/utils.h"
#include "features/DevMenu/config/clientCheats.h"

namespace orvo {

void registerDevMenu(runtime::ModuleCatalog& catalog) {
    const std::string root = "features/DevMenu/";
    catalog.add(root + "DeveloperToolsManager", devmenu::loadDeveloperToolsManager);
    catalog.add(root + "Utils/utils", devmenu::utils::loadUtils);
    catalog.add(root + "Cheats/Validator", devmenu::Validator::loadValidator);
    catalog.add(root + "Cheats/CheatsList", devmenu::CheatsList::loadCheatsList);
    catalog.add(root + "Cheats/CheatsHandler", devmenu::CheatsHandler::loadCheatsHandler);
    catalog.add(root + "Cheats/CheatKeyboardView", devmenu::loadCheatKeyboardView);
    catalog.add(root + "Cheats/CheatsView", devmenu::CheatsView::loadCheatsView);
    catalog.add(root + "QuickAccess/QuickAccessView", devmenu::QuickAccessView::loadQuickAccessView);
    catalog.add(root + "Account/AccountManager", devmenu::AccountManager::loadAccountManager);
    catalog.add(root + "Account/AccountView", devmenu::AccountView::loadAccountView);
    // This loader sits in the AccountManager namespace although its path lies under config/, so
    // the folder in a path does not tell which namespace holds the loader.
    catalog.add(root + "config/AccountCheats", devmenu::AccountManager::loadAccountCheats);
    catalog.add(root + "config/clientCheats", devmenu::clientCheats::loadClientCheats);
}

}  // namespace orvo
