#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "clientUtils/EventsUtils.h"
#include "clientUtils/UxUtils.h"
#include "host/modules/Scene.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

// What the dialog view that owns a SharedPopupUtils offers its handlers. A table owner gives the same as fields:
// `onClose` and `getSourceName` as functions called with the owner first, `flowId`, `assetData` and
// `initParamsTable` as values.
class DialogOwner {
public:
    virtual ~DialogOwner() = default;
    // Closes the dialog: true when a close button was pressed, nothing when an action closes it.
    virtual void onClose(std::optional<bool> closeBtnClicked) = 0;
    // The source name and flow id of store triggers; nil leaves the trigger's default.
    virtual runtime::Value getSourceName() const { return {}; }
    virtual runtime::Value flowId() const { return {}; }
    // The dialog's asset data table (entities, states, texts), holding the help panel's texts.
    virtual runtime::Value assetData() const { return {}; }
    // The dialog's init parameters, whose `params` may hold `eventName`.
    virtual runtime::Value initParamsTable() const { return {}; }
};

// The standard handlers of an event dialog's buttons, built once per dialog from {scene, selfReference,
// clickFrom, scope{machine}} and given to EventsUtils.setGenericFunctionality as the owner. Each handler writes
// "SharedPopupUtils:" and its name, drops the clicked button's listener where the action is done with it, acts,
// and asks the dialog view to close. The handlers report nothing.
//
// The instance holds the scene and the dialog view weakly: the listeners it leaves on the scene keep the instance
// itself until the dialog removes them or the host ends the scene, never the view, which usually holds the
// instance.
class SharedPopupUtils : public runtime::Object, public EventsUtils::HandlerOwner, public UxUtils::PlayNowOwner {
public:
    std::string_view className() const override { return "SharedPopupUtils"; }
    void init(const runtime::TableRef& params) override;

    // "ok", "close", "closeBtn" and "xBtn": the view's onClose(true).
    void onOKClicked(const runtime::Value& ev);
    void onCloseClicked(const runtime::Value& ev);
    void onCloseButtonClicked(const runtime::Value& ev);
    // "playNow": travels to the scope's machine when there is one; the button keeps its listener.
    void onPlayNowClicked(const runtime::Value& ev);
    // "playNow_" and a machine name (published as `onScopePlayNow`): travels to that machine.
    void onScopePlayNowClicked(const runtime::Value& ev);
    // "previewBtn", "storeBtn": the store, with the view's source name and flow id.
    void onPreviewButtonClicked(const runtime::Value& ev);
    // "upgradeNow": the app's store page (AppResources, else the app configuration's "rateUsUrl"); without
    // either, a warning and nothing opens. The button keeps its listener.
    void onUpgradeNowClicked();
    // "joinMatch", "openCloset", "openEvent": the bus events "SHOW_TOURNAMENTS_ENTER_MATCHES", "OPEN_THE_CLOSET"
    // {clickFrom} and "OPEN_THE_EVENT_" with the view's event name (empty when it has none).
    void onJoinMatchButtonClicked(const runtime::Value& ev);
    void onOpenClosetButtonClicked(const runtime::Value& ev);
    void onOpenEventButtonClicked(const runtime::Value& ev);
    // "openRewards": GameFrame.showRewards.
    void onOpenRewardsButtonClicked(const runtime::Value& ev);
    // The help panel: "helpBtn" plays "helpEnt"'s "enter" state with the view's asset data; when it ends,
    // "helpCloseBtn" is wired; that button (or the view, without an event, e.g. on the back key) plays "exit".
    // The dialog stays open and "helpBtn" keeps its listener.
    void onHelpBtnClicked(const runtime::Value& ev);
    void onHelpEnter(const runtime::Value& ev);
    void onHelpCloseBtnClicked(const runtime::Value& ev = {});
    // Calls the view's onClose with the same value.
    void onClose(std::optional<bool> closeBtnClicked);

    // Every handler above by its published name; onReadMoreButtonClicked is none of them.
    runtime::FunctionRef handler(std::string_view name) const override;
    runtime::FunctionRef onScopePlayNow() const override { return handler("onScopePlayNow"); }
    static runtime::TableRef methods();

private:
    // The start of a handler: its line, and the clicked button's listener dropped when `drop`.
    void begin(const char* name, const runtime::Value& ev, bool drop, bool debug = false);
    void travel(const std::string& machine);
    std::shared_ptr<host::Scene> scene() const { return scene_.lock(); }
    runtime::Value owner() const;
    runtime::Value ownerField(const char* name) const;

    std::weak_ptr<host::Scene> scene_;
    std::weak_ptr<runtime::Object> ownerObject_;
    std::weak_ptr<runtime::Table> ownerTable_;
    runtime::Value clickFrom_;
    runtime::Value scope_;
};

}  // namespace orvo
