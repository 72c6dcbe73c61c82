#pragma once

#include <optional>
#include <string>

#include "runtime/ScriptState.h"

// The on-device module searcher: finds the modules stored in the app package, which are no plain files,
// through the host's functions androidSearcher and androidLoader (globals of the state).
namespace orvo::initAndroid {

// For a module name: prints "android searcher: " and the name, then offers each search-path entry that begins
// with "main/" and holds "?" to androidSearcher; the first one answered with exactly true gives the loader.
std::optional<runtime::ModuleLoader> search(runtime::ScriptState& state, const std::string& name,
                                            std::string& notFound);
// Asks androidLoader for the module's chunk for the entry and runs it; an absent chunk, or one that is no
// function, fails the load like any failed load.
runtime::Value load(runtime::ScriptState& state, const std::string& name, const std::string& entry);

// The module body of "initAndroid": puts the searcher in the third place of the state's searchers.
runtime::Value loadInitAndroid(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::initAndroid
