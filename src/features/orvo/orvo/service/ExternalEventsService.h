#pragma once

#include "libs/mvc/base/Actor.h"
#include "runtime/Function.h"

namespace orvo {

// Re-posts the game frame's and the popups' host events on its context under internal ids. Its listeners have no
// ids and are never removed: they go when the package's script state ends.
class ExternalEventsService : public Actor {
public:
    std::string_view className() const override { return "ExternalEventsService"; }
    void addListeners();
    void onShowGameFrame(const Value& event);
    void onHideGameFrame(const Value& event);
    void onLastPopupClosed(const Value& event);

private:
    void repost(const char* handler, const char* eventId, const Value& event);
};

}  // namespace orvo
