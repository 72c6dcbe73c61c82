/*
 * Fills the module catalog with the client utilities, each under a path string by which it is
 * found later. Two forms are used: add() pairs a path with a loader function, and addClass() pairs
 * it with a C++ class. The loaders are handed over as functions and are not called here.
 */
#include "clientUtils/registerClientUtils.h"

#include "clientUtils/BalloonCalloutUtils.h"
#include "clientUtils/CDSUtils.h"
#include "clientUtils/CostumeUtils.h"
#include "clientUtils/EventsUtils.h"
#include "clientUtils/FileUtils.h"
#include "clientUtils/MachinesTravelingUtils.h"
#include "clientUtils/ServerDataValidator.h"
#include "clientUtils/ShakeUtil.h"
#include "clientUtils/SharedPopupUtils.h"
#include "clientUtils/SoundEngineUtil.h"
#include "clientUtils/SyncManager.h"
#include "clientUtils/UIUtils.h"
#include "clientUtils/UserPictureUtil.h"
#include "clientUtils/UxUtils.h"
#include "clientUtils/VenueFlagsUtil.h"
#include "clientUtils/contextConfigFolder/ReadOnlyContextConfig.h"
#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"
#include "clientUtils/contextConfigFolder/ReadWriteContextConfig.h"
#include "clientUtils/contextConfigFolder/ReadWriteDynamicContextConfig.h"
#include "clientUtils/smartAssetUtils.h"

namespace orvo {

// The paths are a contract with whatever loads them: changing the text of one breaks its loading
// even though the C++ still compiles.
void registerClientUtils(runtime::ModuleCatalog& catalog) {
    const std::string root = "clientUtils/";
    // Built on root, so ReadOnlyContextConfig ends up under
    // "clientUtils/contextConfigFolder/ReadOnlyContextConfig", while SyncManager is under
    // "clientUtils/SyncManager".
    const std::string config = root + "contextConfigFolder/";
    catalog.add(config + "ReadOnlyContextConfigBase", ReadOnlyContextConfigBase::loadReadOnlyContextConfigBase);
    catalog.addClass<ReadOnlyContextConfig>(config + "ReadOnlyContextConfig");
    // ReadWriteContextConfig is a namespace of free functions, so a loader has to build its module
    // table. ReadWriteDynamicContextConfig below keeps a contextName per instance and is therefore
    // added as a class.
    catalog.add(config + "ReadWriteContextConfig", ReadWriteContextConfig::loadReadWriteContextConfig);
    catalog.addClass<ReadWriteDynamicContextConfig>(config + "ReadWriteDynamicContextConfig");
    catalog.add(root + "smartAssetUtils", smartAssetUtils::loadSmartAssetUtils);
    catalog.addClass<SyncManager>(root + "SyncManager");
    catalog.add(root + "FileUtils", FileUtils::loadFileUtils);
    catalog.add(root + "UxUtils", UxUtils::loadUxUtils);
    catalog.add(root + "UIUtils", UIUtils::loadUIUtils);
    catalog.add(root + "BalloonCalloutUtils", BalloonCalloutUtils::loadBalloonCalloutUtils);
    catalog.addClass<ShakeUtil>(root + "ShakeUtil");
    catalog.add(root + "CDSUtils", CDSUtils::loadCDSUtils);
    catalog.add(root + "ServerDataValidator", ServerDataValidator::loadServerDataValidator);
    catalog.add(root + "SoundEngineUtil", SoundEngineUtil::loadSoundEngineUtil);
    catalog.add(root + "VenueFlagsUtil", VenueFlagsUtil::loadVenueFlagsUtil);
    catalog.add(root + "UserPictureUtil", UserPictureUtil::loadUserPictureUtil);
    catalog.addClass<CostumeUtils>(root + "CostumeUtils");
    catalog.add(root + "MachinesTravelingUtils", MachinesTravelingUtils::loadMachinesTravelingUtils);
    catalog.add(root + "EventsUtils", EventsUtils::loadEventsUtils);
    catalog.addClass<SharedPopupUtils>(root + "SharedPopupUtils");
}

}  // namespace orvo
