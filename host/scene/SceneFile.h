#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/EntityProps.h"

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
using StateMap = std::map<std::string, StateDef>;

struct EntityDef;
using EntityList = std::vector<EntityDef>;

// One entity as a scene file describes it, with its template applied. States and children are shared, not
// copied, between a template and the entities made from it.
struct EntityDef {
    EntityProps props;
    std::optional<std::string> state;
    std::shared_ptr<const StateMap> states;
    std::shared_ptr<const EntityList> children;
    size_t count = 1;  // entities in this tree, itself included
};

struct SceneFile {
    std::string id;
    double w = 0, h = 0;
    std::optional<double> targetW, targetH;
    double scaleMode = 0;
    bool normalizedCoords = false;
    std::vector<std::string> sounds;
    std::shared_ptr<const std::map<std::string, EntityDef>> templates;
    std::vector<EntityDef> entities;
};

// Reads a scene file (JSON; the format is in host/scene/README.md). A text that is no scene gives nothing and
// the reason in `error`; fields of the wrong kind are skipped, each with a line in `warnings`.
std::optional<SceneFile> parseSceneFile(std::string_view text, std::string& error, std::vector<std::string>& warnings);
std::optional<SceneFile> readSceneFile(const std::filesystem::path& file, std::string& error,
                                       std::vector<std::string>& warnings);

}  // namespace host
