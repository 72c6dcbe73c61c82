/*
 * Keeps module loaders in one sorted map and answers lookups and folder listings from it as if it
 * were a directory tree. Stored keys and looked-up paths go through the same normalising and
 * extension stripping, so different spellings of a path meet at one key. Folders exist only as
 * prefixes of those keys.
 */
#include "runtime/ModuleCatalog.h"

#include <set>

namespace runtime {

namespace {
constexpr std::string_view kExtension = ".lua";

// The size test is strict, so a path that is just ".lua" keeps its text instead of becoming empty.
std::string_view withoutExtension(std::string_view path) {
    if (path.size() > kExtension.size() && path.substr(path.size() - kExtension.size()) == kExtension)
        path.remove_suffix(kExtension.size());
    return path;
}
}  // namespace

std::string normalisePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            if (out.empty() || out.back() != '/') out += '/';
            ++i;
        } else if (path.substr(i, 2) == "./" && (out.empty() || out.back() == '/')) {
            // Reached only at the start of a segment, so the second dot of "../" stays: "a//./b"
            // gives "a/b", while "../b" is unchanged.
            i += 2;
        } else {
            out += path[i++];
        }
    }
    return out;
}

void ModuleCatalog::add(std::string path, ModuleLoader loader) {
    // The view refers to a temporary string, so the key is copied within this statement. Adding a
    // path again replaces its loader.
    modules_[std::string(withoutExtension(normalisePath(path)))] = std::move(loader);
}

const ModuleLoader* ModuleCatalog::find(std::string_view path) const {
    auto it = modules_.find(withoutExtension(normalisePath(path)));
    return it == modules_.end() ? nullptr : &it->second;
}

std::vector<std::string> ModuleCatalog::paths() const {
    std::vector<std::string> out;
    for (const auto& [path, loader] : modules_) out.push_back(path);
    return out;
}

std::vector<std::string> ModuleCatalog::filesIn(std::string_view folder) const {
    std::string prefix = normalisePath(folder);
    // The closing slash keeps "libs/mvc" from matching "libs/mvcx/A". An empty folder leaves the
    // prefix empty and lists the top level.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::vector<std::string> out;
    for (const auto& [path, loader] : modules_) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = path.substr(prefix.size());
        if (rest.find('/') == std::string::npos) out.push_back(rest + std::string(kExtension));
    }
    return out;
}

std::vector<std::string> ModuleCatalog::foldersIn(std::string_view folder) const {
    std::string prefix = normalisePath(folder);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    // Several modules can share a sub-folder; the set reports it once.
    std::set<std::string> out;
    for (const auto& [path, loader] : modules_) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = path.substr(prefix.size());
        if (auto slash = rest.find('/'); slash != std::string::npos) out.insert(rest.substr(0, slash));
    }
    return {out.begin(), out.end()};
}

}  // namespace runtime
