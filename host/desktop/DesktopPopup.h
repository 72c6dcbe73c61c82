#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/core/AppPackage.h"
#include "host/modules/Popup.h"
#include "host/modules/Scene.h"

namespace host {

// What a popup name opens: the popup script (a module of the app package's popup folder), the scene file and the
// folder of its asset files.
struct PopupEntry {
    std::string script;
    std::string scene;   // a scene file, found as GameScene.createFromFile finds it
    std::string assets;  // ends in a separator
};

// The desktop's popup facility. Each popup runs in a script state of its own, set up as a desktop package state,
// with the log functions of `globals` and the host globals `closePopup`, `doBuy` and `showSale`; the script's
// module defines `moduleInit`, `moduleRelease` and optionally `onBackPressed` and `update`.
// - Opening: the scene loads first (not at all: an error line, no script), then `moduleInit(record)`; "fail"
//   shows nothing and ends the state after `moduleRelease`. Shown, the scene is on "kPopupLayer" and
//   "POPUP_LOADED" {`popupId`} and "POPUP_DISPLAYED" {`sceneId`} go out.
// - One popup on screen at a time; the others wait in the order asked, their scripts not yet loaded.
// - `closePopup(this)`: once the call under way in the popup's state has returned, `moduleRelease`, the scene
//   leaves the screen, the state ends (its listeners, timers and pending callbacks with it), "POPUP_CLOSED", the
//   next popup, and "LAST_POPUP_CLOSED" when none is left.
// - The back key goes to `onBackPressed`; the host itself never closes a popup, so every close runs the script's
//   own close path. While the app configuration's "isGuideActive" holds, the key is the bus event "backBtn".
// - A registered `update` is called with the frame time each frame while the popup is on screen.
// - `shareItem` opens no sheet: a log line, and the handler hears the next "share" answer in the next frame (a
//   record as given, else the answer as `isCancelled`; without one the player shared).
// - A limited-time sale on screen (a record with `contentType` "ltSale") has its count-down from `secondsLeft`
//   sent on the bus, as the device's sales facility does (SpecialDealTimer), until it closes.
// - `doBuy(this, index)` and `showSale(this[, flowId])` are journalled and logged: the desktop sells nothing.
class DesktopPopup : public Popup {
public:
    struct Shown {
        std::string call;  // "showPopup", "showBundledPopup" or "showPopupsOnLevelUp"
        std::string assetKey;
        runtime::Value params;  // a copy made at the call
    };

    // Without an app package no name has a popup script.
    DesktopPopup(Host& host, Journal& journal, std::shared_ptr<const AppPackage> app = nullptr);
    ~DesktopPopup() override;

    // The runner's and the tests' side, not journalled.
    const std::vector<Shown>& shown() const { return shown_; }
    // Where a popup's scene file ("<script>.json") and assets folder ("<script>/") are looked for by default.
    void setSceneFolder(std::string folder) { sceneFolder_ = std::move(folder); }
    void setAssetsFolder(std::string folder) { assetsFolder_ = std::move(folder); }
    const std::string& sceneFolder() const { return sceneFolder_; }
    // A name of its own, over the defaults.
    void setEntry(const std::string& name, PopupEntry entry) { entries_[name] = std::move(entry); }
    // What a name opens, or nothing when no popup script answers for it.
    std::optional<PopupEntry> entryFor(const std::string& name) const;
    // The device's back key; false when no popup took it (none on screen, or the guide's bus event went out).
    bool backPressed();
    // The popup on screen: its state and scene, or null.
    runtime::ScriptState* shownState() const;
    std::shared_ptr<Scene> shownScene() const;
    size_t waiting() const;

protected:
    void doShareItem(const runtime::Value& text, const runtime::Value& link, const runtime::Value& owner,
                     const runtime::FunctionRef& handler, const runtime::Value& sourceName) override;

private:
    void doShowPopup(const std::string& name, const runtime::Value& params, const runtime::Value& flag) override;
    void doShowBundledPopup(const std::string& name, const std::string& folder) override;
    bool doIsPopupShown() override;
    // Opens "NewLevelUpPopup" with the record's `level`, `bonusCoins`, `nextLevelMaxBet`, `balance`,
    // `balanceVersion` and `chequeId`.
    void doShowPopupsOnLevelUp(const runtime::Value& levelProgress) override;

    struct Open;
    struct Shared;
    // Queues the popup of that name (its assets from `assets` when given) and opens it when its turn has come.
    void enqueue(const std::string& name, const std::string& assets, runtime::TableRef record);
    void open(const std::shared_ptr<Open>& popup);
    void pump();
    void close(const std::shared_ptr<Open>& popup);
    void finish(const std::shared_ptr<Open>& popup);
    void installGlobals(runtime::ScriptState& state);
    runtime::Value doClosePopup(runtime::Args args) override { return hostGlobal("closePopup", args); }
    runtime::Value doDoBuy(runtime::Args args) override { return hostGlobal("doBuy", args); }
    runtime::Value doShowSale(runtime::Args args) override { return hostGlobal("showSale", args); }
    runtime::Value hostGlobal(const std::string& call, runtime::Args args);
    void dispatch(const std::string& eventId, const runtime::TableRef& payload);
    std::optional<PopupEntry> lookUp(const std::string& name) const;

    Host& host_;
    std::shared_ptr<const AppPackage> app_;
    std::vector<Shown> shown_;
    std::map<std::string, PopupEntry> entries_;
    std::string sceneFolder_;
    std::string assetsFolder_;
    // The frame task and the state-end hook reach the popups through it weakly.
    std::shared_ptr<Shared> shared_;
    // Last, so that the hook and the frame task end first when the module goes.
    std::vector<Host::Registration> registrations_;
};

}  // namespace host
