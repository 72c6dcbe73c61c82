/*
 * Starts commands in answer to events. mapCommand files a command name under an event id and
 * registers processEvent as listener with the id's first mapping; when such an event arrives,
 * processEvent asks the context's factory for each matching command and executes it. Removing the
 * last mapping, or all of them, takes the listener away again. Lists are shared by reference
 * between commandMap and storedCommandMap, so an id's mappings can be put aside and brought back.
 */
#include "libs/mvc/control/Controller.h"

#include <algorithm>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/command/Command.h"
#include "util/globalsBase.h"

namespace orvo {

void Controller::init(const TableRef& params) {
    Actor::init(params);
    commandMap.clear();
    storedCommandMap.clear();
}

// Makes a new record on each call. Removal relies on listener records being compared by object,
// callback and dispatcher, so the one that was added need not be kept.
Listener Controller::listener() { return Listener::method<&Controller::processEvent>(self<Controller>()); }

Controller::MappingListRef Controller::mappingsOf(const Value& eventId) const {
    if (eventId.isNil()) return nullptr;
    auto it = commandMap.find(eventId);
    return it == commandMap.end() ? nullptr : it->second;
}

void Controller::mapCommand(const Value& eventId, const Value& commandName, const Value& dispatcher, bool oneshot) {
    if (eventId.isNil()) {
        logError("Controller:mapCommand - nil eventId for", commandName);
        return;
    }
    auto& list = commandMap[eventId];
    if (!list) {
        list = std::make_shared<MappingList>();
        // Only a newly created list registers the listener; doing it for each mapping would break
        // the rule of one listener per id.
        addListener(eventId, listener());
    }
    for (const auto& mapping : *list)
        if (mapping.same(commandName, dispatcher)) return;
    list->push_back({commandName, dispatcher, oneshot});
}

std::optional<Controller::Mapping> Controller::unmapCommand(const Value& eventId, const Value& commandName,
                                                            const Value& dispatcher) {
    if (eventId.isNil()) return std::nullopt;
    auto it = commandMap.find(eventId);
    if (it == commandMap.end()) return std::nullopt;
    // Holds a reference to the list, so it outlives the erasing of its map entry below.
    auto list = it->second;
    auto found =
        std::find_if(list->begin(), list->end(), [&](const Mapping& m) { return m.same(commandName, dispatcher); });
    if (found == list->end()) return std::nullopt;
    log("Controller:unmapCommand", eventId, commandName);
    Mapping removed = *found;
    list->erase(found);
    if (list->empty()) {
        // The key is copied because erasing the entry destroys it, and removeListener still needs
        // it.
        Value key = it->first;
        commandMap.erase(it);
        removeListener(key, listener());
    }
    return removed;
}

void Controller::unmapAllCommands(const Value& eventId) {
    if (eventId.isNil()) return;
    auto it = commandMap.find(eventId);
    if (it == commandMap.end()) return;
    Value key = it->first;
    commandMap.erase(it);
    removeListener(key, listener());
}

void Controller::storeCommands(const Value& eventId) {
    // An id without a mapped list leaves whatever was stored for it earlier.
    if (auto list = mappingsOf(eventId)) storedCommandMap[eventId] = list;
}

void Controller::restoreCommands(const Value& eventId) {
    if (eventId.isNil()) return;
    auto stored = storedCommandMap.find(eventId);
    if (stored == storedCommandMap.end()) return;
    auto& list = commandMap[eventId];
    // A null list means the id was not mapped and has no listener yet. If it was mapped, its list
    // is simply replaced and the present listener serves on.
    if (!list) addListener(eventId, listener());
    list = stored->second;
}

void Controller::resetAllCommands() {
    auto mapped = std::move(commandMap);
    // A moved-from map is valid but its content is unspecified, so it is cleared explicitly.
    commandMap.clear();
    for (const auto& [key, list] : mapped) removeListener(key, listener());
}

void Controller::processEvent(runtime::Args args) {
    TableRef event = runtime::argAt(args, 0).asTable();
    Value eventId = Event::eventId(event);
    auto list = mappingsOf(eventId);
    if (!list) return;
    // A copy of the mappings, not of the reference: a command may map or unmap during the walk,
    // which would invalidate iterators into the live list.
    const MappingList snapshot = *list;
    Value dispatcher = Event::dispatcher(event);
    for (const auto& mapping : snapshot) {
        // A mapping skipped here does not use up its one shot; it waits for an event of its own
        // dispatcher.
        if (!mapping.dispatcher.isNil() && mapping.dispatcher != dispatcher) continue;
        // Fetched anew for each mapping, since a command run earlier in the walk may have changed
        // it.
        auto context = this->context();
        runtime::ObjectRef made;
        if (context && context->factory) made = context->factory->getCommand(mapping.name, context);
        auto command = std::dynamic_pointer_cast<Command>(made);
        if (command) {
            command->execute(event);
        } else {
            logAlert("ERROR creating command " + runtime::toText(mapping.name), "ERROR");
        }
        // Comes after the command has run, and also when it could not be made. If the command has
        // already unmapped itself, the call finds nothing and changes nothing.
        if (mapping.oneshot) unmapCommand(eventId, mapping.name, mapping.dispatcher);
    }
}

}  // namespace orvo
