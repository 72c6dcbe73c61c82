/*
 * Adds the demo's context, commands and scenario to the given catalog, each under a string equal
 * to its C++ class name. A new demo class needs its own line here to be in it.
 */
#include "demo/registerDemo.h"

#include "demo/DemoContext.h"
#include "demo/DemoEventDialogCmd.h"
#include "demo/DemoGreetCmd.h"
#include "demo/DemoGuideViewCmd.h"
#include "demo/DemoScenario.h"
#include "demo/DemoUiUtilsCmd.h"

namespace orvo::demo {

void registerDemo(runtime::ModuleCatalog& catalog) {
    catalog.addClass<DemoContext>("DemoContext");
    catalog.addClass<DemoGreetCmd>("DemoGreetCmd");
    catalog.addClass<DemoUiUtilsCmd>("DemoUiUtilsCmd");
    catalog.addClass<DemoEventDialogCmd>("DemoEventDialogCmd");
    catalog.addClass<DemoGuideViewCmd>("DemoGuideViewCmd");
    catalog.addClass<DemoScenario>("DemoScenario");
}

}  // namespace orvo::demo
