/*
 * A small package that shows commands, an event dialog and the guide overlay at work.
 * initController ties event names to commands, and initServices posts the first event and
 * registers for long suspensions. The context owns at most one dialog and one overlay at a time: a
 * new one takes the old one's place, and destroy ends both before the base class is torn down.
 */
#include "demo/DemoContext.h"

#include <utility>

#include "demo/DemoEventDialogCmd.h"
#include "demo/DemoGuideViewCmd.h"
#include "demo/DemoUiUtilsCmd.h"

#include "host/modules/Events.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/Controller.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::demo {

void DemoContext::init(const TableRef& params) {
    feature = "demo";
    listenerId = "DemoContext";
    log("DemoContext.init");
    Context::init(params);
}

void DemoContext::initController() {
    // initServices posts demoStarted, so this mapping has to be in place before that runs.
    controller->mapCommand("demoStarted", "greet");
    listenToExternalEvent(HELLO_EVENT, "greet");
    listenToExternalEvent(DemoUiUtilsCmd::EVENT, "uiUtils");
    listenToExternalEvent(DemoEventDialogCmd::EVENT, "eventDialog");
    listenToExternalEvent(DemoGuideViewCmd::EVENT, "guideView");
}

void DemoContext::initServices() {
    eventManager->postEvent(Event::make("demoStarted", Value(self<Context>()), model->get("greeting")));
    syncManager_ = runtime::make<SyncManager>(runtime::Table::record({{"context", Value(self<Context>())}}));
    syncManager_->register_(Value(onLongSuspensionFn()), Value(self<Context>()), LONG_SUSPENSION);
}

// Both register_ and unregister take their function from here, so the two calls name the same
// method in the same way.
runtime::FunctionRef DemoContext::onLongSuspensionFn() {
    return runtime::Function::method<&DemoContext::onLongSuspension, DemoContext>("onLongSuspension");
}

void DemoContext::onLongSuspension(runtime::Args) {
    log("DemoContext: back after more than " + runtime::numberText(LONG_SUSPENSION) + " seconds in the background");
}

void DemoContext::holdEventDialog(const std::shared_ptr<Command>& dialog) {
    // The new dialog is stored before the old one is killed. If the kill leads to dropEventDialog
    // for the old one, the pointers differ and the new one stays held.
    if (auto open = std::exchange(eventDialog_, dialog)) open->kill();
}

void DemoContext::dropEventDialog(const Command* dialog) {
    if (eventDialog_.get() == dialog) eventDialog_ = nullptr;
}

void DemoContext::showGuideView() {
    dropGuideView();
    guideView_ = std::dynamic_pointer_cast<GuideView>(factory->getView(Value("guideView"), Value(self<Context>())));
    // Null when the factory gives no view and also when the view is not a GuideView.
    if (!guideView_) {
        logWarn("DemoContext: no guide overlay, the view configuration gives none");
        return;
    }
    view->addChild(Value("guideView"), guideView_);
    // As the desktop runner ends the guide package when the overlay is done.
    if (auto events = hostModule<host::Events>("DemoContext.showGuideView"))
        events->listenTo("destroyForWexo", Value(self<Context>()),
                         runtime::Function::method<&DemoContext::onGuideEnded, DemoContext>("onGuideEnded"),
                         Value("DemoContext"));
    log("DemoContext: the guide overlay waits for startGuideViewEvent");
}

Value DemoContext::guideAssetsPath() const { return Value(std::string(ORVO_SOURCE_DIR) + "/tests/data/guide/"); }

void DemoContext::onGuideEnded(runtime::Args) {
    dropGuideView();
    log("DemoContext: the guide overlay ended");
}

void DemoContext::dropGuideView() {
    if (auto events = hostModule<host::Events>()) events->removeEventListener("destroyForWexo", Value("DemoContext"));
    // The member is emptied before destroy() is called, so a nested call would find no overlay and
    // return early.
    auto overlay = std::move(guideView_);
    guideView_ = nullptr;
    if (!overlay) return;
    overlay->destroy();
    view->removeChildByValue(overlay);
}

void DemoContext::update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) {
    Context::update(dt, absoluteDt, absoluteTime);
    double now = absoluteTime.value_or(0);
    // Logs once per call at most: at 7.9 after second 2 it logs 7 and skips 3 to 6. Without an
    // absolute time `now` is 0 and nothing is logged.
    if (now >= static_cast<double>(secondsLogged_ + 1)) {
        secondsLogged_ = static_cast<long>(now);
        log("DemoContext.update", "second", secondsLogged_);
    }
}

void DemoContext::destroy() {
    // The detector's entry holds the context: it goes first.
    if (syncManager_) syncManager_->unregister(Value(onLongSuspensionFn()));
    syncManager_ = nullptr;
    // Passing null kills the open dialog and puts none in its place.
    holdEventDialog(nullptr);
    dropGuideView();
    log("DemoContext.destroy");
    removeExternalEventListeners();
    // Comes last because the steps above still use the context's view and listeners.
    Context::destroy();
}

}  // namespace orvo::demo
