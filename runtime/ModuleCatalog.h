#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Class.h"
#include "runtime/ScriptState.h"

namespace runtime {

// The compiled modules of the app, each under its path in the source layout ("libs/mvc/base/EventManager").
// Mounted at a root, the catalog answers for the files a search-path template names there, so the search
// path's order, shadowing and duplicate checks keep their meaning. Filled by one registration function per
// package; read-only afterwards.
class ModuleCatalog {
public:
    void add(std::string path, ModuleLoader loader);
    template <class T>
    void addClass(const std::string& path) {
        std::string name = path.substr(path.rfind('/') + 1);
        add(path, [name](ScriptState&, const std::string&) -> Value { return Value(Class::of<T>(name)); });
    }

    // The loader for a module path, with or without the script file extension ".lua"; null when absent.
    const ModuleLoader* find(std::string_view path) const;
    // Paths of all modules, sorted.
    std::vector<std::string> paths() const;
    // Module paths directly inside a folder of the layout ("libs/mvc/base"), and its sub-folders.
    std::vector<std::string> filesIn(std::string_view folder) const;
    std::vector<std::string> foldersIn(std::string_view folder) const;

private:
    std::map<std::string, ModuleLoader, std::less<>> modules_;
};

// Collapses repeated "/" and "./" steps, so one folder written two ways is one folder.
std::string normalisePath(std::string_view path);

}  // namespace runtime
