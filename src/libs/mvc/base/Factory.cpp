/*
 * Builds views, commands and services by name for one context. Loading fills a model record and
 * three component maps from parsed files, and each entry pairs a class with a parameter record. A
 * request finds the entry, completes the parameter record with extra fields and the context, and
 * has the class create the object. An unknown name yields null and posts an event on the context's
 * event manager. Components can also be added to the maps later, from a file or from a table.
 */
#include "libs/mvc/base/Factory.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "runtime/Class.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"
#include "util/myparser.h"

namespace orvo {

using runtime::Table;

using runtime::field;

namespace {

constexpr runtime::Key kContext{"context"};

// Lets a file that gives no record build to an empty component map instead of passing null on.
TableRef orEmpty(const TableRef& t) { return t ? t : Table::make(); }

// These names are only spared the log line in getComponent; lookup still reports them and posts
// the missing event.
bool isFreeSpinsView(const std::string& name) {
    return name == "freeSpinsView_NO_LOW_SYMBOL" || name == "freeSpinsView_PAY_BOTH_WAY" ||
           name == "freeSpinsView_FREE_DOUBLE_XP" || name == "freeSpinsView_TIMED_FREE_SPINS";
}

}  // namespace

// Each assignment replaces a whole map, so components added dynamically before this call are lost.
void Factory::init(const TableRef& params) {
    context = runtime::ensure<Context>(field(params, "context"));
    model = myparser::get(field(params, "modelFile"), field(params, "modelPath"));
    if (!model) model = Table::make();
    views =
        componentbuilder::build(Value(orEmpty(myparser::get(field(params, "viewFile"), field(params, "viewPath")))));
    log("Factory:init views", views.size());
    commands = componentbuilder::build(
        Value(orEmpty(myparser::get(field(params, "controlFile"), field(params, "controlPath")))));
    log("Factory:init commands", commands.size());
    services = componentbuilder::build(
        Value(orEmpty(myparser::get(field(params, "serviceFile"), field(params, "servicePath")))));
    log("Factory:init services", services.size());
}

Component* Factory::lookup(ComponentMap& components, const std::string& name) {
    if (Component* found = components.find(name)) return found;
    log(Value(self<Factory>()), "Factory:_get, no value for " + name);
    postEvent(MISSING, Value(Table::record({{"name", name}})));
    return nullptr;
}

runtime::ObjectRef Factory::getComponent(ComponentMap& components, const Value& nameValue, const Value& contextValue,
                                         const Value& params, const Value& addParams) {
    std::string text;
    // The maps are keyed by text, so any other kind of name is converted first. The variable
    // declared above keeps the converted text alive for the rest of the method.
    const std::string& name = nameValue.isString() ? nameValue.asString() : (text = runtime::toText(nameValue));
    Component* component = lookup(components, name);
    if (!component) {
        if (!isFreeSpinsView(name)) log("ScriptNilComponentData name=" + name);
        return nullptr;
    }
    // A table from the caller takes the place of the component's own record entirely; the two are
    // not merged. The chosen record is used itself, not a copy, so the fields and the context
    // written below stay in it for later requests.
    TableRef chosen = params.isTable() ? params.asTable() : component->params;
    if (!chosen) chosen = Table::make();
    // Fills gaps only: with a=1 in the chosen record, additions of a=2 and b=3 give a=1 and b=3.
    // The context is written after this, so an added field of that name cannot replace the one
    // requested.
    if (addParams.isTable()) {
        addParams.asTable()->forEach([&](const Value& k, const Value& v) {
            if (chosen->get(k).isNil()) chosen->set(k, v);
        });
    }
    // Usually the record already holds this context from the previous request: no write then.
    const Value& held = chosen->ref(kContext);
    if (held.isObject() ? held.asObject() != contextValue.asObject() : held != contextValue)
        chosen->set(kContext, contextValue);
    // An entry whose class value is not a runtime class also yields null, but without the missing
    // event, which is posted only for unknown names.
    auto* cls = runtime::instanceOf<runtime::Class>(component->cls);
    return cls ? cls->create(chosen) : nullptr;
}

runtime::ObjectRef Factory::getView(const Value& name, const Value& ctx, const Value& params, const Value& addParams) {
    return getComponent(views, name, ctx, params, addParams);
}

runtime::ObjectRef Factory::getCommand(const Value& name, const Value& ctx, const Value& params,
                                       const Value& addParams) {
    // No addParams is an empty record: it adds nothing, so none is made.
    auto command = getComponent(commands, name, ctx, params, addParams);
    // Reached both for an unknown name and for an entry that could not create an object; the map
    // size in the log helps tell an unloaded command map from a single missing entry.
    if (!command) {
        std::string size = runtime::toText(Value(commands.size()));
        log("count=" + size);
        log("ScriptNilCommand name=" + runtime::toText(name) + " tableSize=" + size);
    }
    return command;
}

// A null pointer is passed on as a nil value.
runtime::ObjectRef Factory::getCommand(const Value& name, const std::shared_ptr<Context>& ctx, const Value& params,
                                       const Value& addParams) {
    return getCommand(name, ctx ? Value(ctx) : Value(), params, addParams);
}

// The nil in place of additional parameters is not a table, so the step that fills gaps is
// skipped.
runtime::ObjectRef Factory::getService(const Value& name, const Value& ctx, const Value& params) {
    return getComponent(services, name, ctx, params, Value());
}

TableRef Factory::getComponentParams(ComponentMap& components, const Value& name) {
    Component* component = lookup(components, runtime::toText(name));
    if (!component) return nullptr;
    // Stored in the component, unlike the temporary record getComponent makes, so what the caller
    // writes into it is there for later requests.
    if (!component->params) component->params = Table::make();
    // Drops the context left by an earlier request; the next getComponent that uses this record
    // sets it again.
    component->params->set("context", Value());
    return component->params;
}

// Parameter records keep the context of their last request, so a context that is going away has to
// be taken out of them. Records holding a different context are left alone, as are tables that
// callers passed in themselves.
void Factory::releaseContext(const Value& ctx) {
    for (ComponentMap* components : {&views, &commands, &services}) {
        for (auto& [name, component] : *components)
            if (component.params && component.params->get("context") == ctx) component.params->set("context", Value());
    }
}

// Replaces an existing service of the same name without a check.
void Factory::setService(const std::string& name, const Value& cls, const TableRef& params) {
    services[name] = Component{cls, params};
}

// Does nothing once the context is gone or while it has no event manager. The event is queued
// rather than pushed, so listeners hear of it in a later pass and not in the middle of a lookup.
void Factory::postEvent(const Value& eventId, const Value& payload) {
    auto owner = context.lock();
    if (owner && owner->eventManager) owner->eventManager->postEvent(Event::make(eventId, Value(), payload));
}

void Factory::addBuilt(ComponentMap& components, const TableRef& record, bool overrideOld,
                       const Value& overrideParams) {
    if (overrideOld) {
        // Forget the class modules of the record's own list, so building runs their files again.
        if (auto* state = runtime::ScriptState::current()) {
            // Script lists count from 1, so a list of three is read at 1, 2 and 3. Entries that
            // are not tables or have no text class are passed over.
            for (size_t i = 1; i <= record->length(); ++i) {
                Value entry = record->get(i);
                Value cls = entry.isTable() ? entry.asTable()->get("class") : Value();
                if (cls.isString()) state->forget(cls.asString());
            }
        }
    }
    // Building comes after the forgetting above, or the old class modules would be used again.
    // Without overrideOld an existing name keeps its component, and only new names are added.
    for (auto& [name, component] : componentbuilder::build(Value(record), overrideParams)) {
        if (components.count(name) && !overrideOld) continue;
        components[name] = component;
        logDebug("Factory: adding dynamyic component - " + name);
    }
}

void Factory::addDynamicComponents(ComponentMap* components, const Value& file, const Value& path, bool overrideOld,
                                   const Value& overrideParams) {
    if (!components || file.isNil()) return;
    addBuilt(*components, orEmpty(myparser::get(file, path)), overrideOld, overrideParams);
}

// When the parser gives nothing for the table, the table itself is taken as the component list.
void Factory::addDynamicComponentsFromTable(ComponentMap* components, const Value& record, bool overrideOld) {
    if (!components || !record.isTable()) return;
    TableRef resolved = myparser::getFromTable(record);
    addBuilt(*components, resolved ? resolved : record.asTable(), overrideOld, Value());
}

void Factory::addDynamicViews(const Value& f, const Value& p, bool o, const Value& op) {
    addDynamicComponents(&views, f, p, o, op);
}
void Factory::addDynamicCommands(const Value& f, const Value& p, bool o, const Value& op) {
    addDynamicComponents(&commands, f, p, o, op);
}
void Factory::addDynamicServices(const Value& f, const Value& p, bool o, const Value& op) {
    addDynamicComponents(&services, f, p, o, op);
}
void Factory::addDynamicViewsFromTable(const Value& r, bool o) { addDynamicComponentsFromTable(&views, r, o); }
void Factory::addDynamicCommandsFromTable(const Value& r, bool o) { addDynamicComponentsFromTable(&commands, r, o); }
void Factory::addDynamicServicesFromTable(const Value& r, bool o) { addDynamicComponentsFromTable(&services, r, o); }

}  // namespace orvo
