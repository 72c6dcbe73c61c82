// The scene reader on arbitrary bytes: a scene or an error, and a scene within the reader's limits however the
// file is built: at most 10000 entities over templates and lists, each tree's count its own, states it can start
// in, cue points by time, and short warnings however long the names and deep the entities.
//
// An input that starts with "@repeat N\n" stands for a large file kept small in the corpus: the rest is
// "HEAD\n@\nITEM\n@\nTAIL", read as HEAD, then ITEM N times separated by commas, then TAIL.
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzHarnesses.h"
#include "host/scene/SceneFile.h"

namespace {

constexpr size_t kMaxEntities = 10000;
constexpr size_t kMaxRepeat = 200000;
constexpr size_t kMaxExpanded = 16 << 20;
// A location, two quoted names and a message.
constexpr size_t kMaxWarning = 400;

void check(bool ok) {
    if (!ok) std::abort();
}

std::string expand(std::string_view bytes) {
    constexpr std::string_view kDirective = "@repeat ";
    constexpr std::string_view kSeparator = "\n@\n";
    if (!bytes.starts_with(kDirective)) return std::string(bytes);
    size_t times = 0;
    auto [end, ec] = std::from_chars(bytes.data() + kDirective.size(), bytes.data() + bytes.size(), times);
    size_t line = bytes.find('\n');
    size_t first = bytes.find(kSeparator, line);
    size_t second = first == std::string_view::npos ? first : bytes.find(kSeparator, first + kSeparator.size());
    if (ec != std::errc() || second == std::string_view::npos) return std::string(bytes);
    std::string_view head = bytes.substr(line + 1, first - line - 1);
    std::string_view item = bytes.substr(first + kSeparator.size(), second - first - kSeparator.size());
    std::string_view tail = bytes.substr(second + kSeparator.size());
    times = std::min(times, kMaxRepeat);
    if (!item.empty()) times = std::min(times, kMaxExpanded / (item.size() + 1));
    std::string text(head);
    text.reserve(head.size() + times * (item.size() + 1) + tail.size());
    for (size_t i = 0; i < times; ++i) {
        if (i) text += ',';
        text += item;
    }
    text += tail;
    return text;
}

// The entities of a tree, itself included; shared subtrees are counted where they hang.
size_t checkTree(const host::EntityDef& root) {
    std::vector<const host::EntityDef*> todo = {&root};
    size_t seen = 0;
    while (!todo.empty()) {
        const host::EntityDef* e = todo.back();
        todo.pop_back();
        ++seen;
        check(seen <= kMaxEntities);
        size_t below = 0;
        if (e->children)
            for (const auto& child : *e->children) {
                below += child.count;
                todo.push_back(&child);
            }
        check(e->count == 1 + below);
        check(!e->state || (e->states && e->states->count(*e->state)));
        if (e->states)
            for (const auto& [name, state] : *e->states)
                for (size_t i = 1; i < state.cuePoints.size(); ++i)
                    check(state.cuePoints[i - 1].time <= state.cuePoints[i].time);
    }
    return seen;
}

}  // namespace

int orvoFuzzSceneFile(const uint8_t* data, size_t size) {
    std::string text = expand(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string error;
    std::vector<std::string> warnings;
    auto scene = host::parseSceneFile(text, error, warnings);
    for (const auto& warning : warnings) check(warning.size() < kMaxWarning);
    if (!scene) {
        check(!error.empty() && error.size() < kMaxWarning);
        return 0;
    }
    size_t made = 0;
    for (const auto& e : scene->entities) made += checkTree(e);
    check(scene->templates != nullptr);
    for (const auto& [name, e] : *scene->templates) made += checkTree(e);
    // Instances share their template's children, so the trees together count no more than the file may make.
    check(made <= kMaxEntities);
    return 0;
}
