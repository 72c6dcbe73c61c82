/*
 * Turns configuration records into named components and stores them in a map with a fast lookup.
 * ComponentMap keeps the components in an ordered map that owns them, and beside it a hash index
 * whose slots point into that map's nodes. Changes to the map must therefore be matched in the
 * index, by place for one new name or by reindex for all. The builder walks a record's entries,
 * loads the class of each name not yet present, and reports failures without stopping the rest.
 */
#include "libs/mvc/base/componentbuilder.h"

#include <cstdint>
#include <cstring>

#include "runtime/Class.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"

namespace orvo {

ComponentMap& ComponentMap::operator=(const ComponentMap& other) {
    if (this != &other) {
        entries_ = other.entries_;
        // The copied entries are new nodes, while the old slots still point at the nodes just
        // replaced, so the index is built afresh.
        reindex();
    }
    return *this;
}

namespace {

// Eight bytes at a time, the last word overlapping; names are short and often differ only at the end.
size_t hashName(std::string_view name) {
    constexpr uint64_t kMul = 0xbf58476d1ce4e5b9ull;
    const char* p = name.data();
    size_t n = name.size();
    // The length goes into the seed, so names that pack into the same word, such as one with
    // trailing zero bytes, still start differently.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    auto mix = [&](uint64_t word) {
        h = (h ^ word) * kMul;
        h ^= h >> 31;
    };
    if (n >= 8) {
        uint64_t word;
        // Stops before the last full word, which is read separately from the end. With 11 bytes
        // the loop reads bytes 0 to 7 and the final read takes 3 to 10; with exactly 8 the loop
        // does not run.
        for (size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        std::memcpy(&word, p + n - 8, 8);
        mix(word);
    } else {
        uint64_t word = 0;
        for (size_t i = 0; i < n; ++i) word |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        mix(word);
    }
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 29);
}

}  // namespace

Component* ComponentMap::find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    // The mask replaces a modulo and works only because the slot count is a power of two.
    size_t hash = hashName(name), mask = slots_.size() - 1;
    // The probe wraps around and ends at the first free slot. There is always one, because the
    // index is at most half full.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.component) return nullptr;
        if (slot.hash == hash && slot.name == name) return slot.component;
    }
}

Component& ComponentMap::operator[](std::string_view name) {
    if (Component* found = find(name)) return *found;
    auto it = entries_.emplace(std::string(name), Component{}).first;
    // The new entry is already counted. The first one finds no slots and gets 16; the ninth makes
    // 18 > 16 and doubles them to 32. Here reindex places the new entry too.
    if (entries_.size() * 2 > slots_.size()) {
        reindex();
    } else {
        place(it->first, &it->second);
    }
    return it->second;
}

size_t ComponentMap::erase(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return 0;
    entries_.erase(it);
    // Just freeing the slot would cut the probe chain, and names placed beyond it would no longer
    // be found.
    reindex();
    return 1;
}

// Needs a free slot and a name not yet indexed. The name must be the node's own key, because the
// slot keeps only a view of it.
void ComponentMap::place(std::string_view name, Component* component) {
    size_t hash = hashName(name), mask = slots_.size() - 1, i = hash & mask;
    while (slots_[i].component) i = (i + 1) & mask;
    slots_[i] = {hash, name, component};
}

void ComponentMap::reindex() {
    size_t capacity = 16;
    while (capacity < entries_.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    for (auto& [name, component] : entries_) place(name, &component);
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
    // A record without a data table is itself taken as the list of entries.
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
            // The new table is written back, so the configuration entry and the component share
            // one params record.
            e->set("params", params);
        }
        // Runs before the duplicate test, so the overrides are written even into entries that are
        // then skipped.
        if (overrideParams.isTable())
            overrideParams.asTable()->forEach([&](const Value& k, const Value& v) { params.asTable()->set(k, v); });
        // Only loaded components are in the map, so a later entry can still supply a name whose
        // earlier class failed to load.
        if (components.count(name)) continue;

        Value cls;
        std::optional<std::string> error;
        auto* state = runtime::ScriptState::current();
        if (!state) {
            error = "no script state";
        } else {
            // An error raised while loading becomes a text here, so one bad module costs only its
            // own entry.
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
    // The record's own entries go in first, which gives them precedence over includes of the same
    // name.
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
