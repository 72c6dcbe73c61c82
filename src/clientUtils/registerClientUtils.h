#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// The shared client utilities that feature packages load by name, under "clientUtils/": the
// context-configuration classes in "contextConfigFolder", smartAssetUtils, SyncManager, FileUtils, CDSUtils,
// ServerDataValidator, SoundEngineUtil, VenueFlagsUtil, UserPictureUtil, CostumeUtils, MachinesTravelingUtils,
// the event-dialog pieces EventsUtils and SharedPopupUtils, and the UI library: UxUtils, UIUtils,
// BalloonCalloutUtils and ShakeUtil.
void registerClientUtils(runtime::ModuleCatalog& catalog);

}  // namespace orvo
