/*
 * Parses the settings that decide after how many frames an asynchronous scene load ends and
 * whether it fails, and looks up the rule for a requested file.
 */
#include "host/scene/SceneSettings.h"

#include <charconv>
#include <filesystem>

namespace host {

namespace {

// The whole text must be a number from 1 to 1000000; "12x" and an empty text give nothing.
std::optional<unsigned> frameCount(std::string_view text) {
    unsigned n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0 || n > 1000000) return std::nullopt;
    return n;
}

}  // namespace

SceneLoadRule SceneSettings::loadRule(std::string_view file) const {
    if (auto it = loads.find(file); it != loads.end()) return it->second;
    // A rule for the name as requested wins over one for its last part: "maps/Town.json" is tried
    // first, then "Town.json".
    std::string last = std::filesystem::path(file).filename().string();
    if (auto it = loads.find(last); it != loads.end()) return it->second;
    return {};
}

std::optional<bool> SceneSettings::apply(std::string_view key, std::string_view value, std::string_view where,
                                         std::vector<std::string>& warnings) {
    constexpr std::string_view prefix = "scene.load.";
    if (!key.starts_with("scene.")) return std::nullopt;
    if (!key.starts_with(prefix) || key.size() == prefix.size()) return std::nullopt;
    SceneLoadRule rule;
    std::string_view rest = value;
    if (rest.starts_with("fail")) {
        rule.fail = true;
        rest.remove_prefix(4);
        while (rest.starts_with(' ')) rest.remove_prefix(1);
    }
    // A bare "fail" leaves rest empty and keeps the default of one frame; "fail 3" leaves "3". An
    // empty value is no rule and ends in the warning.
    if (!rest.empty() || !rule.fail) {
        auto n = frameCount(rest);
        if (!n) {
            warnings.push_back("[WARN] " + std::string(where) + ": bad value \"" + std::string(value) + "\" for " +
                               std::string(key) + ", expected a number of frames, fail, or fail and a number");
            return false;
        }
        rule.frames = *n;
    }
    loads[std::string(key.substr(prefix.size()))] = rule;
    return true;
}

}  // namespace host
