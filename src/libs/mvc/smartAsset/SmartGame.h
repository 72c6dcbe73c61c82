#pragma once

#include <string>

#include "libs/mvc/smartAsset/StagingShell.h"
#include "runtime/ScriptState.h"

namespace orvo {

// The machine shell: the entry class of a downloaded slot machine. It hears the host's game-control events
// (each registered under its own event id as listener id, before the staging module loads) and turns them
// into calls of the staging module; a machine without `setFocussed` or `close`, or one whose staging module
// failed to load, still answers with the fallback event. The registrations stay after `destroy` (the host drops
// them with the package's state); a destroyed shell's handlers do nothing.
class SmartGame : public StagingShell {
public:
    static constexpr const char* ENABLE_EVENT = "SMART_GAME_ENABLE_EVENT";
    static constexpr const char* SHOW_UI_EVENT = "SMART_GAME_SHOW_UI_EVENT";
    static constexpr const char* HIDE_UI_EVENT = "SMART_GAME_HIDE_UI_EVENT";
    static constexpr const char* SET_FOCUSSED_EVENT = "SMART_GAME_SET_FOCUSSED_EVENT";
    static constexpr const char* CLOSE_EVENT = "SMART_GAME_CLOSE_EVENT";
    static constexpr const char* ON_ACTION_EVENT = "SMART_GAME_ON_ACTION_EVENT";
    static constexpr const char* ON_FOCUSSED_EVENT = "SMART_GAME_ON_FOCUSSED_EVENT";
    static constexpr const char* ON_CLOSED_EVENT = "SMART_GAME_ON_CLOSED_EVENT";
    static constexpr const char* ERROR_EVENT = "SMART_GAME_ERROR";

    std::string_view className() const override { return "SmartGame"; }
    void init(const runtime::TableRef& initParams) override;

    void enable();
    void showUI();
    void hideUI();
    void setFocussed();
    void close();
    void onAction(const runtime::TableRef& eventParams);

private:
    void callStaging(const char* name);
    void dispatch(const char* eventId, const runtime::Value& payload) const;
    runtime::Value onEnableEvent(runtime::Args args);
    runtime::Value onShowUIEvent(runtime::Args args);
    runtime::Value onHideUIEvent(runtime::Args args);
    runtime::Value onSetFocussedEvent(runtime::Args args);
    runtime::Value onCloseEvent(runtime::Args args);
    runtime::Value onActionEvent(runtime::Args args);
};

// The module body of "SmartGame": binds Events and Analytics and gives the class.
runtime::Value loadSmartGame(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
