#include "demo/registerDemo.h"

#include "demo/DemoContext.h"
#include "demo/DemoGreetCmd.h"

namespace orvo::demo {

void registerDemo(runtime::ModuleCatalog& catalog) {
    catalog.addClass<DemoContext>("DemoContext");
    catalog.addClass<DemoGreetCmd>("DemoGreetCmd");
}

}  // namespace orvo::demo
