#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// How an asynchronous load of one scene file ends: after `frames` frames, or failed.
struct SceneLoadRule {
    unsigned frames = 1;
    bool fail = false;
};

// The scene model's host settings, for tests and the runner's events files.
struct SceneSettings {
    // scene.load.FILE = N | fail | fail N: FILE as given to createFromFileAsync, or its last part.
    std::map<std::string, SceneLoadRule, std::less<>> loads{};
    // scene.displayScale = false: the scenes lack getSceneDisplayScale, as on an older host.
    bool sceneDisplayScale = true;

    // The rule for a file as it was asked for; one frame and success by default.
    SceneLoadRule loadRule(std::string_view file) const;
    // Applies a "scene." key: nothing when the key is none; otherwise whether the value was taken. A bad value adds
    // a "[WARN] " line naming `where` and leaves the setting as it was.
    std::optional<bool> apply(std::string_view key, std::string_view value, std::string_view where,
                              std::vector<std::string>& warnings);
};

}  // namespace host
