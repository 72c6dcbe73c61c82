#include "libs/mvc/base/componentbuilder.h"

#include "runtime/Class.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"

namespace orvo {

ComponentMap& ComponentMap::operator=(const ComponentMap& other) {
    if (this != &other) {
        entries_ = other.entries_;
        reindex();
    }
    return *this;
}

Component& ComponentMap::operator[](std::string_view name) {
    if (Component* found = find(name)) return *found;
    auto it = entries_.emplace(std::string(name), Component{}).first;
    index_.emplace(it->first, &it->second);
    return it->second;
}

size_t ComponentMap::erase(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return 0;
    index_.erase(it->first);
    entries_.erase(it);
    return 1;
}

void ComponentMap::reindex() {
    index_.clear();
    for (auto& [name, component] : entries_) index_.emplace(name, &component);
}

}  // namespace orvo

namespace orvo::componentbuilder {

using runtime::Value;

namespace {

std::string textOr(const Value& v) { return v.isNil() ? std::string() : runtime::toText(v); }

}  // namespace

void buildComponents(const Value& componentsToLoad, ComponentMap& components, const Value& overrideParams) {
    if (!componentsToLoad.isTable()) return;
    const auto& record = componentsToLoad.asTable();
    Value data = record->get("data");
    const auto& entries = data.isTable() ? data.asTable() : record;
    for (size_t i = 1; i <= entries->length(); ++i) {
        Value entry = entries->get(i);
        if (!entry.isTable()) continue;
        const auto& e = entry.asTable();
        std::string name = textOr(e->get("name"));
        std::string className = textOr(e->get("class"));
        Value params = e->get("params");
        if (!params.isTable()) {
            params = Value(runtime::Table::make());
            e->set("params", params);
        }
        if (overrideParams.isTable())
            overrideParams.asTable()->forEach([&](const Value& k, const Value& v) { params.asTable()->set(k, v); });
        if (components.count(name)) continue;

        Value cls;
        std::optional<std::string> error;
        auto* state = runtime::ScriptState::current();
        if (!state) {
            error = "no script state";
        } else {
            error = runtime::protectedCall([&] { cls = state->require(className); });
        }
        if (!error && !cls.as<runtime::Class>()) error = "module '" + className + "' gives no class";
        if (error) {
            logAlert("Build failed for " + name + " with " + className + "! Error=" + *error, "componentbuilder.build");
            continue;
        }
        components[name] = Component{cls, params.asTable()};
    }
}

ComponentMap build(const Value& componentsToLoad, const Value& overrideParams) {
    ComponentMap components;
    buildComponents(componentsToLoad, components, overrideParams);
    if (!componentsToLoad.isTable()) return components;
    Value includes = componentsToLoad.asTable()->get("includes");
    if (!includes.isTable()) return components;
    // An include that yielded nothing left a hole; the ones after it still count.
    includes.asTable()->forEach([&](const Value& k, const Value& include) {
        if (k.isNumber()) buildComponents(include, components, overrideParams);
    });
    return components;
}

}  // namespace orvo::componentbuilder
