#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Value.h"

namespace host {

class SmartAsset;

// What the desktop's venue modules (SlotsGame, GameFrame, ScriptUtils, SmartAsset's start-up data) answer, as
// settings: "seated at machine X", a device short of memory, the frame's scene, the smart assets the server
// configured. The modules read them live, so the runner and tests may change them at any time.
struct DesktopLobbySettings {
    // ScriptUtils
    bool memoryLow = false;             // utils.memoryLow
    runtime::Value fbConnected{false};  // utils.fbConnected: true, false or none (the host cannot tell)

    // SlotsGame
    runtime::Value games{};            // slots.games: a JSON list of machine records {uiName, bonusGameName, ...}
    std::string currentMachine{};      // slots.current: the ui name of the machine the player sits at; "" none
    bool canLeaveGame = true;          // slots.canLeave: the machine may be left now
    double bonusGamesInCasino = 0;     // slots.bonusGamesInCasino
    runtime::Value currBonusUIName{};  // slots.currBonusUIName (a text; unset: nil)
    runtime::Value runOnDownloadBonusUIName{};  // slots.runOnDownloadBonusUIName

    // GameFrame
    std::string frameSceneId{};  // frame.sceneId: the id under which GameScene holds the frame's scene

    // SmartAsset: smartAsset.KEY = a JSON record {asset, data, version, assetUrlPackage, assetUrlPackageVer}, the
    // data the server gives the app for KEY at start. By default "Ustrel", a package this build does not contain.
    std::map<std::string, runtime::Value, std::less<>> smartAssets = defaultSmartAssets();

    static std::map<std::string, runtime::Value, std::less<>> defaultSmartAssets();

    // The record of the machine with that ui name in `games`, or nil.
    runtime::Value machine(std::string_view uiName) const;

    // Applies one of the keys above ("utils.", "slots.", "frame.", "smartAsset." prefixes): nothing when the key
    // is none of them; otherwise whether the value was taken. A bad value adds a "[WARN] " line naming `where`
    // and leaves the setting as it was.
    std::optional<bool> apply(std::string_view key, std::string_view value, std::string_view where,
                              std::vector<std::string>& warnings);
};

// Registers each configured smart asset with setData (and setAssetUrlPackage for the package form), as the
// device's host does from the server's configuration before it starts the lobby.
void presetSmartAssets(SmartAsset& smartAsset, const DesktopLobbySettings& settings);

// A setting's truth value: true/yes/on/1 or false/no/off/0, any case; nothing for other text.
std::optional<bool> parseSettingBool(std::string_view text);

}  // namespace host
