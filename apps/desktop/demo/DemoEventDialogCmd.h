#pragma once

#include <memory>
#include <optional>

#include "clientUtils/SharedPopupUtils.h"
#include "host/modules/Scene.h"
#include "libs/mvc/control/command/Command.h"

namespace orvo::demo {

// Opens an event dialog as the system's dialogs do: loads its scene, puts it on screen and wires its buttons
// through EventsUtils.setGenericFunctionality with a SharedPopupUtils as the handlers' owner and itself as the
// dialog view. The context holds it while it is open; on close its listeners go and the scene is released. The
// scene file is the configuration's `scene` (below the package's base path), or the event payload's `scene`; the
// payload may give `machine` (where "playNow" travels), `eventName` ("openEvent"), `displayFlavour` and
// `clickFrom`.
class DemoEventDialogCmd : public Command, public DialogOwner {
public:
    static constexpr const char* EVENT = "DEMO_EVENT_DIALOG_EVENT";

    std::string_view className() const override { return "DemoEventDialogCmd"; }
    void init(const TableRef& params) override;
    void execute(const TableRef& event) override;
    // The context's end, or another dialog opening: closed without announcing.
    void kill() override;

    void onClose(std::optional<bool> closeBtnClicked) override;
    Value initParamsTable() const override { return initParams_; }

private:
    void close();

    Value sceneFile_;
    Value initParams_;
    std::shared_ptr<host::Scene> scene_;
    std::shared_ptr<SharedPopupUtils> utils_;
};

}  // namespace orvo::demo
