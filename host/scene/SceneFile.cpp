#include "host/scene/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace host {

namespace {

using nlohmann::json;

// Templates may build on templates; a cycle or a very deep chain stops here.
constexpr int kMaxTemplateDepth = 16;
// A template that holds itself among its children would nest without end.
constexpr int kMaxNesting = 64;
constexpr size_t kMaxEntities = 10000;

class Reader {
public:
    explicit Reader(std::vector<std::string>& warnings) : warnings_(warnings) {}

    void warn(const std::string& where, const std::string& what) { warnings_.push_back(where + ": " + what); }

    double number(const json& obj, const char* key, double fallback, const std::string& where) {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        if (it->is_number()) return it->get<double>();
        warn(where, std::string("\"") + key + "\" is not a number");
        return fallback;
    }
    bool boolean(const json& obj, const char* key, bool fallback, const std::string& where) {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        if (it->is_boolean()) return it->get<bool>();
        warn(where, std::string("\"") + key + "\" is not a boolean");
        return fallback;
    }
    std::optional<std::string> text(const json& obj, const char* key, const std::string& where) {
        auto it = obj.find(key);
        if (it == obj.end()) return std::nullopt;
        if (it->is_string()) return it->get<std::string>();
        warn(where, std::string("\"") + key + "\" is not a text");
        return std::nullopt;
    }
    void pair(const json& obj, const char* key, const char* a, const char* b, double& outA, double& outB,
              const std::string& where) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_object()) {
            warn(where, std::string("\"") + key + "\" is not an object");
            return;
        }
        outA = number(*it, a, outA, where + "." + key);
        outB = number(*it, b, outB, where + "." + key);
    }

    // The entity's fields with its template chain applied: the entity's own fields win.
    json resolve(const json& def, const json& templates, const std::string& where, int depth = 0) {
        auto it = def.find("template");
        if (it == def.end()) return def;
        if (!it->is_string()) {
            warn(where, "\"template\" is not a text");
            return def;
        }
        std::string name = it->get<std::string>();
        auto found = templates.find(name);
        if (found == templates.end() || !found->is_object()) {
            warn(where, "no template \"" + name + "\"");
            return def;
        }
        if (depth >= kMaxTemplateDepth) {
            warn(where, "template \"" + name + "\" builds on itself");
            return def;
        }
        json merged = resolve(*found, templates, where, depth + 1);
        if (!merged.contains("id")) merged["id"] = name;
        for (auto field = def.begin(); field != def.end(); ++field)
            if (field.key() != "template") merged[field.key()] = field.value();
        return merged;
    }

    EntityDef entity(const json& raw, const json& templates, const std::string& where, int nesting = 0) {
        EntityDef e;
        ++made_;
        if (!raw.is_object()) {
            warn(where, "an entity is not an object");
            return e;
        }
        json def = resolve(raw, templates, where);
        e.id = text(def, "id", where).value_or("");
        std::string at = e.id.empty() ? where : where + " \"" + e.id + "\"";
        e.layer = number(def, "layer", e.layer, at);
        pair(def, "position", "x", "y", e.x, e.y, at);
        pair(def, "size", "w", "h", e.w, e.h, at);
        pair(def, "scale", "w", "h", e.scaleW, e.scaleH, at);
        e.alpha = number(def, "alpha", e.alpha, at);
        e.visible = boolean(def, "visible", e.visible, at);
        e.button = boolean(def, "button", e.button, at);
        e.buttonState = text(def, "buttonState", at).value_or(e.buttonState);
        e.text = text(def, "text", at);
        e.charSpacing = number(def, "charSpacing", e.charSpacing, at);
        e.charWidth = number(def, "charWidth", e.charWidth, at);
        e.multiLine = boolean(def, "multiLine", e.multiLine, at);
        e.picHolder = boolean(def, "picHolder", e.picHolder, at);
        e.state = text(def, "state", at);
        if (auto states = def.find("states"); states != def.end()) {
            if (states->is_object()) {
                for (auto s = states->begin(); s != states->end(); ++s)
                    e.states[s.key()] = state(s.value(), at + "." + s.key());
            } else {
                warn(at, "\"states\" is not an object");
            }
        }
        if (e.state && !e.states.count(*e.state)) {
            warn(at, "no state \"" + *e.state + "\" to start in");
            e.state.reset();
        }
        if (auto children = def.find("children"); children != def.end()) {
            if (nesting >= kMaxNesting) {
                warn(at, "children nest too deep");
            } else if (made_ >= kMaxEntities) {
                if (!overflow_) warn(at, "too many entities: the rest are left out");
                overflow_ = true;
            } else if (children->is_array()) {
                for (const auto& child : *children) e.children.push_back(entity(child, templates, at, nesting + 1));
            } else {
                warn(at, "\"children\" is not a list");
            }
        }
        return e;
    }

    StateDef state(const json& raw, const std::string& where) {
        StateDef s;
        if (!raw.is_object()) {
            warn(where, "a state is not an object");
            return s;
        }
        if (auto d = raw.find("duration"); d != raw.end()) {
            if (d->is_number() && d->get<double>() >= 0) {
                s.duration = d->get<double>();
            } else {
                warn(where, "\"duration\" is not a number of seconds");
            }
        }
        if (auto cues = raw.find("cuePoints"); cues != raw.end()) {
            if (!cues->is_array()) {
                warn(where, "\"cuePoints\" is not a list");
            } else {
                for (const auto& cue : *cues) {
                    auto name = cue.is_object() ? text(cue, "name", where) : std::nullopt;
                    if (!name || name->empty()) {
                        warn(where, "a cue point has no name");
                        continue;
                    }
                    double time = number(cue, "time", 0, where + "." + *name);
                    if (s.duration && time > *s.duration)
                        warn(where, "cue point \"" + *name + "\" comes after the end");
                    s.cuePoints.push_back({*name, time});
                }
                std::stable_sort(s.cuePoints.begin(), s.cuePoints.end(),
                                 [](const CuePoint& a, const CuePoint& b) { return a.time < b.time; });
            }
        }
        return s;
    }

private:
    std::vector<std::string>& warnings_;
    size_t made_ = 0;
    bool overflow_ = false;
};

}  // namespace

std::optional<SceneFile> parseSceneFile(std::string_view text, std::string& error, std::vector<std::string>& warnings) {
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "not a scene (the top level is not an object)";
        return std::nullopt;
    }
    Reader reader(warnings);
    SceneFile scene;
    scene.id = reader.text(doc, "id", "scene").value_or("");
    reader.pair(doc, "size", "w", "h", scene.w, scene.h, "scene");

    if (auto sounds = doc.find("sounds"); sounds != doc.end()) {
        if (sounds->is_array()) {
            for (const auto& s : *sounds) {
                if (s.is_string()) {
                    scene.sounds.push_back(s.get<std::string>());
                } else {
                    reader.warn("sounds", "a sound id is not a text");
                }
            }
        } else {
            reader.warn("scene", "\"sounds\" is not a list");
        }
    }

    static const json kNone = json::object();
    const json* templates = &kNone;
    if (auto t = doc.find("templates"); t != doc.end()) {
        if (t->is_object()) {
            templates = &*t;
        } else {
            reader.warn("scene", "\"templates\" is not an object");
        }
    }
    for (auto t = templates->begin(); t != templates->end(); ++t) {
        EntityDef def = reader.entity(t.value(), *templates, "template " + t.key());
        if (def.id.empty()) def.id = t.key();
        scene.templates[t.key()] = std::move(def);
    }

    if (auto entities = doc.find("entities"); entities != doc.end()) {
        if (entities->is_array()) {
            for (const auto& e : *entities) scene.entities.push_back(reader.entity(e, *templates, "entities"));
        } else {
            reader.warn("scene", "\"entities\" is not a list");
        }
    }
    return scene;
}

std::optional<SceneFile> readSceneFile(const std::filesystem::path& file, std::string& error,
                                       std::vector<std::string>& warnings) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseSceneFile(text.str(), error, warnings);
}

}  // namespace host
