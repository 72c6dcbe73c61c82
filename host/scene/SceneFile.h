#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A named moment within an animation state, raised on the host bus when the state's clock passes it.
struct CuePoint {
    std::string name;
    double time = 0;
};

// An animation state. Without a duration the state holds until another one is set.
struct StateDef {
    std::optional<double> duration;
    std::vector<CuePoint> cuePoints;  // by time, the file's order on a tie
};

// One entity as a scene file describes it, with its template already applied.
struct EntityDef {
    std::string id;
    double layer = 0;
    double x = 0, y = 0;
    double w = 0, h = 0;
    double scaleW = 1, scaleH = 1;
    double alpha = 1;
    bool visible = true;
    bool button = false;
    std::string buttonState = "normal";
    std::optional<std::string> text;
    double charSpacing = 0;
    double charWidth = 10;
    bool multiLine = false;
    bool picHolder = false;
    std::optional<std::string> state;
    std::map<std::string, StateDef> states;
    std::vector<EntityDef> children;
};

struct SceneFile {
    std::string id;
    double w = 0, h = 0;
    std::vector<std::string> sounds;
    std::map<std::string, EntityDef> templates;
    std::vector<EntityDef> entities;
};

// Reads a scene file (JSON; the format is in host/scene/README.md). A text that is no scene gives nothing and
// the reason in `error`; fields of the wrong kind are skipped, each with a line in `warnings`.
std::optional<SceneFile> parseSceneFile(std::string_view text, std::string& error, std::vector<std::string>& warnings);
std::optional<SceneFile> readSceneFile(const std::filesystem::path& file, std::string& error,
                                       std::vector<std::string>& warnings);

}  // namespace host
