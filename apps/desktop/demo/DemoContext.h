#pragma once

#include "clientUtils/SyncManager.h"
#include "features/Guide/GuideView.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/control/command/Command.h"

namespace orvo::demo {

// The runner's demo package until the lobby is there: a context built from the configuration files beside it,
// which greets through a configured command when it starts and whenever the host event "DEMO_HELLO_EVENT"
// comes, shows a few functions of the UI library on "DEMO_UI_UTILS_EVENT", opens an event dialog on
// "DEMO_EVENT_DIALOG_EVENT", puts the guide's how-to-play overlay up on "DEMO_GUIDE_VIEW_EVENT", logs each second
// of the frame clock, and says so when the app comes back after more than a minute in the background.
class DemoContext : public Context, public GuideAssetsHolder {
public:
    static constexpr const char* HELLO_EVENT = "DEMO_HELLO_EVENT";
    static constexpr double LONG_SUSPENSION = 60;

    std::string_view className() const override { return "DemoContext"; }
    void init(const TableRef& params) override;
    void initController() override;
    void initServices() override;
    void update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) override;
    void destroy() override;

    // The event dialog on screen is held here while it is open: another one closes it first, and so does destroy.
    void holdEventDialog(const std::shared_ptr<Command>& dialog);
    void dropEventDialog(const Command* dialog);

    // The guide overlay, under the root view's key "guideView" while it runs; a second one replaces the first.
    void showGuideView();
    Value guideAssetsPath() const override;

private:
    static runtime::FunctionRef onLongSuspensionFn();
    void onLongSuspension(runtime::Args args);
    void onGuideEnded(runtime::Args args);
    void dropGuideView();

    long secondsLogged_ = 0;
    std::shared_ptr<SyncManager> syncManager_;
    std::shared_ptr<Command> eventDialog_;
    std::shared_ptr<GuideView> guideView_;
};

}  // namespace orvo::demo
