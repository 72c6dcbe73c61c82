/*
 * Wires and unwires a dialog's buttons through UxUtils. Setup finds the root and the owner,
 * applies the flavour states, merges the owner's generic handlers into the button map and then
 * hands buttons, links and play-now buttons on in turn. Removal builds its list from the same
 * generic table, so a row added there is covered by both.
 */
#include "clientUtils/EventsUtils.h"

#include "clientUtils/UxUtils.h"
#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "runtime/Bind.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"

namespace orvo::EventsUtils {

using runtime::Table;
using runtime::TableRef;
using runtime::toText;
using runtime::Value;

namespace {

// A table owner is asked for a field of that name; any other owner must be an object that
// implements HandlerOwner. An object of another class fails the cast and gives null, which the
// caller treats as a missing handler.
runtime::FunctionRef ownerHandler(const Value& owner, std::string_view name) {
    if (owner.isTable()) return owner.asTable()->get(Value(std::string(name))).asFunction();
    if (auto* object = dynamic_cast<const HandlerOwner*>(owner.asObject().get())) return object->handler(name);
    return nullptr;
}

// The root can be an entity or a scene, so each type is tried in turn; null for anything else,
// which skips the flavour step.
TableRef allBelow(const Value& root, const Value& prefix) {
    if (auto entity = root.as<host::Entity>()) return entity->getAll(prefix);
    if (auto scene = root.as<host::Scene>()) return scene->getAll(prefix);
    return nullptr;
}

}  // namespace

void setGenericFunctionality(const Value& params) {
    log("EventsUtils:setGenericFunctionality");
    if (!params.isTable()) {
        log("EventsUtils:setGenericFunctionality got param table nil");
        return;
    }
    const TableRef& p = params.asTable();
    Value root = UxUtils::rootOfParams(params);
    Value owner = p->get("selfReference");
    // Returns before anything is written, so the caller's button map stays unchanged when the root
    // or owner is missing.
    if (root.isNil() || !owner.truthy()) {
        logWarn("EventsUtils:init couldnt find mandatory params. 'rootEnt' = " + toText(root) +
                " 'sceneId' = " + toText(p->get("sceneId")) + ", 'selfReference' = " + toText(owner));
        return;
    }
    Value flavour = p->get("displayFlavour");
    if (flavour.truthy()) {
        log("EventsUtils:setGenericFunctionality got displayFlavour = " + toText(flavour));
        if (auto flavoured = allBelow(root, "flavourEnt_"))
            flavoured->forEach([&](const Value&, const Value& entity) {
                // A flavour "gold" puts the entity into the state "flavour_gold"; matches that are
                // no entity are passed over.
                if (auto e = entity.as<host::Entity>()) e->setState("flavour_" + toText(flavour));
            });
    }
    Value handlers = p->get("buttonIdToCallbackFunction");
    // This table is local, so without a map of its own the caller doesn't see the merged handlers.
    if (!handlers.isTable()) handlers = Value(Table::make());
    for (auto [buttonId, name] : genericButtonIdToCallbackId) {
        // The owner's handler replaces the caller's entry for the same id. Where the owner has
        // none, an entry the caller supplied stays in the map and is passed on with the rest.
        if (auto handler = ownerHandler(owner, name)) {
            handlers.asTable()->set(Value(std::string(buttonId)), Value(handler));
        } else {
            logWarn("EventsUtils:setGenericFunctionality couldn't find func:" + std::string(name) +
                    " on the self sent");
        }
    }
    // Must follow the merge above, since the map is handed over here with both the generic and the
    // dialog's own buttons.
    UxUtils::addButtonsListeners(
        Value(Table::record({{"rootEnt", root}, {"selfReference", owner}, {"callbackFunctionsByButtonId", handlers}})));
    UxUtils::addLinksListeners(Value(Table::record({{"rootEnt", root}, {"linksMap", p->get("linksMap")}})));
    UxUtils::addPlayNowListeners(Value(
        Table::record({{"rootEnt", root}, {"selfReference", owner}, {"multiGameScope", p->get("multiGameScope")}})));
}

void removeButtonsListeners(const Value& params) {
    log("EventsUtils:removeButtonsListeners");
    if (!params.isTable()) return;
    const TableRef& p = params.asTable();
    Value root = UxUtils::rootOfParams(params);
    // Only a warning: the id list is still built and passed on with the empty root.
    if (root.isNil())
        logWarn("EventsUtils:removeButtonsListeners didn't get rootEnt. rootEnt =  " + toText(p->get("rootEnt")) +
                ", sceneId = " + toText(p->get("sceneId")));
    auto ids = Table::make();
    for (auto [buttonId, name] : genericButtonIdToCallbackId) ids->append(Value(std::string(buttonId)));
    // The extra list is read up to its first gap: {"a", "b", nil, "d"} adds only "a" and "b". An
    // id that is also generic ends up in the list twice.
    Value extra = p->get("buttonsIdArray");
    if (extra.isTable())
        for (double i = 1; !extra.asTable()->get(i).isNil(); ++i) ids->append(extra.asTable()->get(i));
    UxUtils::removeButtonsListeners(
        Value(Table::record({{"rootEnt", root}, {"sceneId", p->get("sceneId")}, {"buttonsIdArray", ids}})));
}

Value loadEventsUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    // Scripts get a table built from the rows; changing it does not alter the constant array that
    // the two functions read.
    auto table = Table::make();
    for (auto [buttonId, name] : genericButtonIdToCallbackId)
        table->set(Value(std::string(buttonId)), Value(std::string(name)));
    auto m = Table::make();
    m->set("genericButtonIdToCallbackId", table);
    m->set("setGenericFunctionality", Value(runtime::bind("setGenericFunctionality", &setGenericFunctionality)));
    m->set("removeButtonsListeners", Value(runtime::bind("removeButtonsListeners", &removeButtonsListeners)));
    return Value(m);
}

}  // namespace orvo::EventsUtils
