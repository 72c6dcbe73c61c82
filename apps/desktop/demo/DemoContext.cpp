#include "demo/DemoContext.h"

#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/control/Controller.h"
#include "util/globalsBase.h"

namespace orvo::demo {

void DemoContext::init(const TableRef& params) {
    feature = "demo";
    listenerId = "DemoContext";
    log("DemoContext.init");
    Context::init(params);
}

void DemoContext::initController() {
    controller->mapCommand("demoStarted", "greet");
    listenToExternalEvent(HELLO_EVENT, "greet");
}

void DemoContext::initServices() {
    eventManager->postEvent(Event::make("demoStarted", Value(self<Context>()), model->get("greeting")));
}

void DemoContext::update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) {
    Context::update(dt, absoluteDt, absoluteTime);
    double now = absoluteTime.value_or(0);
    if (now >= static_cast<double>(secondsLogged_ + 1)) {
        secondsLogged_ = static_cast<long>(now);
        log("DemoContext.update", "second", secondsLogged_);
    }
}

void DemoContext::destroy() {
    log("DemoContext.destroy");
    removeExternalEventListeners();
    Context::destroy();
}

}  // namespace orvo::demo
