#pragma once

#include <string>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::devmenu {

// One keyboard input through the host's on-screen keyboard, one object for the whole package. Between `start`
// and the done or cancel key (or destroy, reset) it listens to the three keyboard events; when the input ends it
// calls `callbackReference` with `callbackClass` and the text of the last key event.
class CheatKeyboardView : public runtime::Object {
public:
    static constexpr const char* kListenerId = "CheatKeyboardViewScriptCls";
    std::string_view className() const override { return "CheatKeyboardView"; }

    // {callbackReference, callbackClass}
    void init(const runtime::TableRef& params) override;
    void start(const std::string& defaultText);
    void endSession();
    void destroy();
    void reset();
    void onKeyPressed(const runtime::TableRef& event);
    void onDonePressed(const runtime::TableRef& event);
    void onCancelPressed(const runtime::TableRef& event);

    std::string _listenerId = kListenerId;
    runtime::FunctionRef callbackReference;
    runtime::Value callbackClass;
    runtime::Value textValue;

private:
    void stopListening();
    bool listening_ = false;
};

// The module body of "Cheats/CheatKeyboardView": the package's one view.
runtime::Value loadCheatKeyboardView(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu
