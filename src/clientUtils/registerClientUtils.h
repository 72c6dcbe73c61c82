#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// The shared client utilities that feature packages load by name, under "clientUtils/": the
// context-configuration classes in "contextConfigFolder", smartAssetUtils, SyncManager, FileUtils, and the UI
// library: UxUtils, UIUtils, BalloonCalloutUtils and ShakeUtil.
// context-configuration classes in "contextConfigFolder", smartAssetUtils, SyncManager, FileUtils, CDSUtils,
// ServerDataValidator, SoundEngineUtil, VenueFlagsUtil, UserPictureUtil and CostumeUtils.
void registerClientUtils(runtime::ModuleCatalog& catalog);

}  // namespace orvo
