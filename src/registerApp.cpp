#include "registerApp.h"

#include "features/orvo/orvo/registerOrvo.h"
#include "initAndroid/initAndroid.h"
#include "libs/mvc/registerFramework.h"

namespace orvo {

void registerApp(runtime::ModuleCatalog& catalog) {
    registerFramework(catalog);
    catalog.add("initAndroid/initAndroid", initAndroid::loadInitAndroid);
    registerOrvo(catalog);
}

}  // namespace orvo
