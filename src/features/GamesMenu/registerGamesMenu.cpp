/*
 * Maps the games menu's module path to the function that loads its class.
 */
#include "features/GamesMenu/registerGamesMenu.h"

#include "features/GamesMenu/GamesMenuCode.h"

namespace orvo {

void registerGamesMenu(runtime::ModuleCatalog& catalog) {
    catalog.add("features/GamesMenu/GamesMenuCode", loadGamesMenuCode);
}

}  // namespace orvo
