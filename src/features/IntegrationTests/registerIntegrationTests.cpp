/*
 * Gives the module catalog one entry for each integration-test module, pairing its path with the
 * function that loads it. The loaders are passed as function references and not called here; two
 * of them come from the nested integrationTests namespace, the others from orvo itself.
 */
#include "features/IntegrationTests/registerIntegrationTests.h"

#include "features/IntegrationTests/BaseIntegrationTest.h"
#include "features/IntegrationTests/IntegrationTestLauncher.h"
#include "features/IntegrationTests/TimerTweenTests.h"
#include "features/IntegrationTests/integrationTestsUtils.h"

namespace orvo {

void registerIntegrationTests(runtime::ModuleCatalog& catalog) {
    catalog.add("features/IntegrationTests/IntegrationTestLauncher", loadIntegrationTestLauncher);
    catalog.add("features/IntegrationTests/BaseIntegrationTest", loadBaseIntegrationTest);
    catalog.add("features/IntegrationTests/integrationTestsUtils", integrationTests::loadIntegrationTestsUtils);
    catalog.add("features/IntegrationTests/cheatsTable", integrationTests::loadCheatsTable);
    catalog.add("features/IntegrationTests/TimerTest", loadTimerTest);
    catalog.add("features/IntegrationTests/TweenTest", loadTweenTest);
}

}  // namespace orvo
