#pragma once

#include <map>
#include <string>

#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

// One configured component: the class its module gave and the params record read from the file (shared by
// every instance made without caller parameters).
struct Component {
    runtime::Value cls;
    runtime::TableRef params;
};
using ComponentMap = std::map<std::string, Component, std::less<>>;

// Turns a view, control or service record into a component map, loading each class module once.
namespace componentbuilder {

// The record's own entries, then those of each resolved include (one level deep); the first entry of a
// name whose class loads wins.
ComponentMap build(const runtime::Value& componentsToLoad, const runtime::Value& componentsOverrideParams = {});
void buildComponents(const runtime::Value& componentsToLoad, ComponentMap& components,
                     const runtime::Value& componentsOverrideParams = {});

}  // namespace componentbuilder

}  // namespace orvo
