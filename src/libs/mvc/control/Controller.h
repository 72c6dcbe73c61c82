#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "libs/mvc/base/Actor.h"
#include "libs/mvc/base/Listener.h"
#include "runtime/Function.h"

namespace orvo {

// Maps event ids to command names of the control configuration. For every dispatched event of a mapped id it
// makes a new command of each matching mapping through the factory and executes it with the event; it keeps
// no reference to the commands it starts. While an id has a list, the controller has exactly one listener for
// it on the context's event manager.
class Controller : public Actor {
public:
    // Two mappings are the same when name and dispatcher are equal; oneshot takes no part in that.
    struct Mapping {
        Value name;
        Value dispatcher;  // only events of this very dispatcher, when present
        bool oneshot = false;

        bool same(const Value& otherName, const Value& otherDispatcher) const {
            return name == otherName && dispatcher == otherDispatcher;
        }
    };
    // Held by reference, so that a stored list is the very list that stays mapped.
    using MappingList = std::vector<Mapping>;
    using MappingListRef = std::shared_ptr<MappingList>;

    std::string_view className() const override { return "Controller"; }
    void init(const TableRef& params) override;

    // A second mapping of the same name and dispatcher changes nothing, not even oneshot.
    void mapCommand(const Value& eventId, const Value& commandName, const Value& dispatcher = {}, bool oneshot = false);
    // A mapping made with a dispatcher is not found without it, and one made without is not found with one.
    std::optional<Mapping> unmapCommand(const Value& eventId, const Value& commandName, const Value& dispatcher = {});
    // The list itself keeps its mappings, so a stored one can be restored.
    void unmapAllCommands(const Value& eventId);
    // Remembers the id's list itself: later one-by-one changes while it stays mapped reach it too.
    void storeCommands(const Value& eventId);
    void restoreCommands(const Value& eventId);
    // Leaves the stored lists alone.
    void resetAllCommands();

    // The listener callback: args[0] is the event. The walk goes over the id's mappings as they stood when it
    // began: a mapping added meanwhile (also by a command of this walk) waits for the next event, and one
    // removed meanwhile still gets its turn; one-shot mappings are removed after their turn.
    void processEvent(runtime::Args args);

    // The list mapped for an id, or null.
    MappingListRef mappingsOf(const Value& eventId) const;

    // Keyed by the id itself, as the event manager keys its listeners.
    using MappingMap = std::unordered_map<Value, MappingListRef, runtime::ValueHash>;
    MappingMap commandMap;
    MappingMap storedCommandMap;

private:
    Listener listener();
};

}  // namespace orvo
