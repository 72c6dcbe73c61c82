#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "runtime/Function.h"
#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// Wires an event dialog's scene in one call, and unwires it: the display-flavour states, the generic buttons
// (each calling the owner's handler of a fixed name), the dialog's own extra buttons, its link buttons and its
// play-now buttons, through the listener functions of UxUtils. It keeps no state and raises nothing; a root is
// found as UxUtils finds it (`rootEnt`, else the scene `sceneId` names).
namespace orvo::EventsUtils {

// The generic buttons: button id and the name of the owner's handler it calls. A map: the rows have no order.
inline constexpr std::pair<std::string_view, std::string_view> genericButtonIdToCallbackId[] = {
    {"ok", "onOKClicked"},
    {"playNow", "onPlayNowClicked"},
    {"close", "onCloseClicked"},
    {"readMoreBtn", "onReadMoreButtonClicked"},
    {"previewBtn", "onPreviewButtonClicked"},
    {"helpBtn", "onHelpBtnClicked"},
    {"closeBtn", "onCloseButtonClicked"},
    {"xBtn", "onCloseButtonClicked"},
    {"storeBtn", "onPreviewButtonClicked"},
    {"upgradeNow", "onUpgradeNowClicked"},
    {"joinMatch", "onJoinMatchButtonClicked"},
    {"openCloset", "onOpenClosetButtonClicked"},
    {"openEvent", "onOpenEventButtonClicked"},
    {"openRewards", "onOpenRewardsButtonClicked"},
};

// An owner object that offers its handlers by name; a table owner gives them as function fields instead. Each
// handler is called (owner, click record).
class HandlerOwner {
public:
    virtual ~HandlerOwner() = default;
    // Null when the owner has no handler of that name.
    virtual runtime::FunctionRef handler(std::string_view name) const = 0;
};

// {rootEnt | sceneId, selfReference, displayFlavour, buttonIdToCallbackFunction, linksMap, multiGameScope}.
// With a flavour, every entity below the root whose id begins with "flavourEnt_" enters the state "flavour_" and
// the flavour's text form. Each generic button's handler found on the owner is written into the caller's
// `buttonIdToCallbackFunction` (the map is shared, not copied), replacing the caller's own for that id; a handler
// the owner lacks is a warning and leaves its button unwired. Then the map's buttons, the links and the play-now
// buttons are wired. Without a root or an owner, a warning and nothing is wired.
void setGenericFunctionality(const runtime::Value& params);

// {rootEnt | sceneId, buttonsIdArray}: drops the click listeners of the generic buttons and then of the listed
// ones (links and play-now buttons only when listed). Without a root, a warning, and UxUtils reports it again.
void removeButtonsListeners(const runtime::Value& params);

// The module body of "EventsUtils": loads "globals" and gives the two functions and the generic button table.
runtime::Value loadEventsUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::EventsUtils
