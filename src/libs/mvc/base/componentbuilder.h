#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

// One configured component: the class its module gave and the params record read from the file (shared by
// every instance made without caller parameters).
struct Component {
    runtime::Value cls;
    runtime::TableRef params;
};

// Components by name, walked in name order; a request finds its name through a small open-addressed index of
// hashes, comparing one text at most.
class ComponentMap {
public:
    using Entries = std::map<std::string, Component, std::less<>>;

    ComponentMap() = default;
    ComponentMap(const ComponentMap& other) : entries_(other.entries_) { reindex(); }
    ComponentMap& operator=(const ComponentMap& other);
    // Moving keeps the nodes, so the index stays valid.
    ComponentMap(ComponentMap&&) noexcept = default;
    ComponentMap& operator=(ComponentMap&&) noexcept = default;

    // Null when the name is not there; the pointer stays valid until the name is erased.
    Component* find(std::string_view name) const;
    Component& operator[](std::string_view name);
    size_t count(std::string_view name) const { return find(name) ? 1 : 0; }
    size_t erase(std::string_view name);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

private:
    // A free slot has no component.
    struct Slot {
        size_t hash = 0;
        std::string_view name;  // the key of its node in entries_, which never moves
        Component* component = nullptr;
    };
    void reindex();
    void place(std::string_view name, Component* component);

    Entries entries_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
};

// Turns a view, control or service record into a component map, loading each class module once.
namespace componentbuilder {

// The record's own entries, then those of each resolved include (one level deep); the first entry of a
// name whose class loads wins.
ComponentMap build(const runtime::Value& componentsToLoad, const runtime::Value& componentsOverrideParams = {});
void buildComponents(const runtime::Value& componentsToLoad, ComponentMap& components,
                     const runtime::Value& componentsOverrideParams = {});

}  // namespace componentbuilder

}  // namespace orvo
