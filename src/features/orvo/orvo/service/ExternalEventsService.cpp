/*
 * Carries three host events over to the actor's own context. `addListeners` subscribes one handler
 * per host event, and each handler only picks the internal id and leaves the logging and posting
 * to `repost`. Without the host's event module nothing is subscribed.
 */
#include "features/orvo/orvo/service/ExternalEventsService.h"

#include <string>

#include "host/modules/Events.h"
#include "libs/mvc/base/Event.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Function;

void ExternalEventsService::addListeners() {
    auto events = hostModule<host::Events>("ExternalEventsService:addListeners");
    if (!events) return;
    // The handlers are member functions, so the service hands itself over as the object they run
    // on.
    Value self = Value(this->self<ExternalEventsService>());
    using S = ExternalEventsService;
    events->listenTo("SHOW_GAME_FRAME", self, Function::method<&S::onShowGameFrame>("onShowGameFrame"));
    events->listenTo("HIDE_GAME_FRAME", self, Function::method<&S::onHideGameFrame>("onHideGameFrame"));
    events->listenTo("LAST_POPUP_CLOSED", self, Function::method<&S::onLastPopupClosed>("onLastPopupClosed"));
}

void ExternalEventsService::repost(const char* handler, const char* eventId, const Value& event) {
    log(std::string("ExternalEventsService:") + handler);
    log(event);
    // The dispatcher is left empty because `Actor::postEvent` stamps this service and its context
    // on the record.
    postEvent(Event::make(eventId, {}, event));
}

void ExternalEventsService::onShowGameFrame(const Value& event) {
    repost("onShowGameFrame", "ShowGameFrameInternal", event);
}
void ExternalEventsService::onHideGameFrame(const Value& event) {
    repost("onHideGameFrame", "HideGameFrameInternal", event);
}
void ExternalEventsService::onLastPopupClosed(const Value& event) {
    repost("onLastPopupClosed", "LastPopupClosedInternal", event);
}

}  // namespace orvo
