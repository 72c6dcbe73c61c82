/*
 * Turns the JSON text of a scene into a SceneFile whose entities have their templates already
 * applied. parseSceneFile checks the top level, hands the raw templates to a Reader, and has it
 * resolve those first and the entity list after. The Reader recurses from entity to children to
 * list and back, and goes through templ when an entity names a template. A field of the wrong kind
 * keeps the value it had and adds a warning, so it does not cost the rest of the scene. Templates
 * and entities share one entity count, so their order matters.
 */
#include "host/scene/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "host/core/Json.h"
#include "runtime/Table.h"

namespace host {

namespace {

using runtime::TableRef;
using runtime::Value;

// Templates may build on templates, through their own `template` or their children's.
constexpr size_t kMaxTemplateDepth = 16;
constexpr int kMaxNesting = 64;
// Templates count as well as placed entities, and a template's inherited children count again for
// each use, since each use is later built as entities of its own.
constexpr size_t kMaxEntities = 10000;
// Names in warnings are quoted by a prefix and a location keeps its innermost part: a warning line stays short
// however long the ids and however deep the entity, or many small bad fields would log gigabytes.
constexpr size_t kMaxQuoted = 40;
constexpr size_t kMaxLocation = 160;

// Cuts fall between characters, so that a cut name is still UTF-8.
bool continuation(std::string_view text, size_t at) {
    // A UTF-8 continuation byte has the bits 10 on top: the second byte of é, 0xA9, gives 0x80
    // under the mask. At the end of the text the answer is false, which stops both cutting loops.
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

std::string quotedPrefix(std::string_view name) {
    if (name.size() <= kMaxQuoted) return "\"" + std::string(name) + "\"";
    // Steps back when the cut would split a character: with a two-byte character in bytes 39 and
    // 40, byte 40 is a continuation and the cut moves to 39, dropping that character whole.
    size_t end = kMaxQuoted;
    while (end > 0 && continuation(name, end)) --end;
    return "\"" + std::string(name.substr(0, end)) + "...\"";
}

// `where` and then `part`, cut at the front past kMaxLocation.
std::string within(const std::string& where, const std::string& part) {
    std::string at = where + part;
    if (at.size() <= kMaxLocation) return at;
    // Keeps the tail: 200 bytes are cut at 40, or a little later so as to start on a whole
    // character. The three dots come on top of the limit.
    size_t cut = at.size() - kMaxLocation;
    while (continuation(at, cut)) ++cut;
    return "..." + at.substr(cut);
}

// An empty table passes both as a list and as a record, so `[]` and `{}` each do for an empty
// value of either kind.
bool isList(const Value& v) { return v.isTable() && v.asTable()->length() == v.asTable()->count(); }
bool isRecord(const Value& v) { return v.isTable() && v.asTable()->length() == 0; }

class Reader {
public:
    Reader(std::vector<std::string>& warnings, TableRef templates) : warnings_(warnings), raw_(std::move(templates)) {}

    void warn(const std::string& where, const std::string& what) { warnings_.push_back(where + ": " + what); }

    double number(const TableRef& obj, const char* key, double fallback, const std::string& where) {
        Value v = obj->get(key);
        if (v.isNil()) return fallback;
        if (v.isNumber()) return v.asNumber();
        warn(where, std::string("\"") + key + "\" is not a number");
        return fallback;
    }
    // The current value is the fallback, so a missing or bad field leaves what the default or the
    // template put there.
    void field(const TableRef& obj, const char* key, double& out, const std::string& where) {
        out = number(obj, key, out, where);
    }
    void boolean(const TableRef& obj, const char* key, bool& out, const std::string& where) {
        Value v = obj->get(key);
        if (v.isNil()) return;
        if (v.isBool()) {
            out = v.asBool();
        } else {
            warn(where, std::string("\"") + key + "\" is not a boolean");
        }
    }
    std::optional<std::string> text(const TableRef& obj, const char* key, const std::string& where) {
        Value v = obj->get(key);
        if (v.isNil()) return std::nullopt;
        if (v.isString()) return v.asString();
        warn(where, std::string("\"") + key + "\" is not a text");
        return std::nullopt;
    }
    TableRef record(const TableRef& obj, const char* key, const std::string& where) {
        Value v = obj->get(key);
        if (v.isNil()) return nullptr;
        if (isRecord(v)) return v.asTable();
        warn(where, std::string("\"") + key + "\" is not an object");
        return nullptr;
    }
    void pair(const TableRef& obj, const char* key, const char* a, const char* b, double& outA, double& outB,
              const std::string& where) {
        if (auto r = record(obj, key, where)) {
            field(r, a, outA, where + "." + key);
            field(r, b, outB, where + "." + key);
        }
    }

    // The resolved template, or null when there is none to build on (after a log line).
    const EntityDef* templ(const std::string& name, const std::string& where) {
        // A resolved template is served from the cache, so its fields are not read, counted or
        // warned about again.
        if (auto it = resolved_.find(name); it != resolved_.end()) return &it->second;
        Value raw = raw_ ? raw_->get(name) : Value();
        if (!isRecord(raw)) {
            warn(where, "no template " + quotedPrefix(name));
            return nullptr;
        }
        // resolving_ is the chain of templates now being read. If A builds on B and B on A, the
        // second request for A finds it in the chain; B is then finished without a base, and A
        // builds on that B.
        if (std::find(resolving_.begin(), resolving_.end(), name) != resolving_.end()) {
            warn(where, "template " + quotedPrefix(name) + " builds on itself");
            return nullptr;
        }
        if (resolving_.size() >= kMaxTemplateDepth) {
            warn(where, "template " + quotedPrefix(name) + " is too deep: templates build on templates at most " +
                            std::to_string(kMaxTemplateDepth) + " deep");
            return nullptr;
        }
        resolving_.push_back(name);
        auto def = entity(raw, within("template ", quotedPrefix(name)), 0);
        resolving_.pop_back();
        if (!def) return nullptr;
        // A template without an id takes its name, and entities built on it inherit that unless
        // they bring their own id.
        if (def->props.id.empty()) def->props.id = name;
        return &resolved_.emplace(name, std::move(*def)).first->second;
    }

    // Nothing once the file's entities would pass the cap.
    std::optional<EntityDef> entity(const Value& raw, const std::string& where, int nesting) {
        if (!isRecord(raw)) {
            warn(where, "an entity is not an object");
            return room(1) ? std::optional<EntityDef>(EntityDef{}) : std::nullopt;
        }
        const TableRef obj = raw.asTable();
        EntityDef e;
        // Own children replace the template's instead of joining them. The inherited ones must be
        // dropped before the count below, or the entity would be charged for children it does not
        // have.
        bool ownChildren = obj->has("children");
        if (auto name = text(obj, "template", where)) {
            if (const EntityDef* base = templ(*name, where)) {
                e = *base;
                if (ownChildren) e.children.reset();
            }
        }
        // The template's count includes its top entity, hence the minus one. For a template with
        // three childless children the count is 4, so inherited is 3 and room is asked for 4.
        size_t inherited = e.children ? e.count - 1 : 0;
        if (!room(1 + inherited)) return std::nullopt;
        e.count = 1 + inherited;

        EntityProps& p = e.props;
        if (auto id = text(obj, "id", where)) p.id = *id;
        std::string at = p.id.empty() ? where : within(where, " " + quotedPrefix(p.id));
        field(obj, "layer", p.layer, at);
        field(obj, "z", p.z, at);
        pair(obj, "position", "x", "y", p.x, p.y, at);
        pair(obj, "size", "w", "h", p.w, p.h, at);
        pair(obj, "scale", "w", "h", p.scaleW, p.scaleH, at);
        pair(obj, "pivot", "x", "y", p.pivotX, p.pivotY, at);
        anchor(obj, p, at);
        field(obj, "alpha", p.alpha, at);
        boolean(obj, "visible", p.visible, at);
        boolean(obj, "button", p.button, at);
        if (auto s = text(obj, "buttonState", at)) p.buttonState = *s;
        if (auto t = text(obj, "text", at)) p.text = *t;
        field(obj, "charSpacing", p.charSpacing, at);
        p.fileCharSpacing = p.charSpacing;
        field(obj, "charWidth", p.charWidth, at);
        boolean(obj, "multiLine", p.multiLine, at);
        boolean(obj, "picHolder", p.picHolder, at);
        if (auto pic = text(obj, "picture", at)) p.picture = *pic;
        boolean(obj, "clip", p.clip, at);
        if (auto mask = text(obj, "mask", at)) p.maskId = *mask;
        if (auto axis = text(obj, "scroll", at)) {
            static const std::map<std::string, ScrollAxis> kAxes = {
                {"x", ScrollAxis::X}, {"y", ScrollAxis::Y}, {"both", ScrollAxis::Both}};
            auto found = kAxes.find(*axis);
            if (found != kAxes.end()) {
                p.scroll = found->second;
            } else {
                warn(at, "\"scroll\" is not \"x\", \"y\" or \"both\"");
            }
        }
        if (auto s = text(obj, "state", at)) e.state = *s;
        // States given here replace the template's whole map; the two are not merged. The map is
        // built apart because the template's is shared with other entities.
        if (auto states = record(obj, "states", at)) {
            auto own = std::make_shared<StateMap>();
            states->forEach([&](const Value& k, const Value& v) {
                (*own)[runtime::toText(k)] = state(v, within(at, "." + runtime::toText(k)));
            });
            e.states = std::move(own);
        }
        // Checked after the states are settled, since a start state inherited from the template
        // may be missing from the entity's own states.
        if (e.state && (!e.states || !e.states->count(*e.state))) {
            warn(at, "no state " + quotedPrefix(*e.state) + " to start in");
            e.state.reset();
        }
        if (ownChildren) children(obj->get("children"), e, at, nesting);
        return e;
    }

    // A raw value that is no object still gives a state, one that holds and has no cue points, so
    // its name stays usable.
    StateDef state(const Value& raw, const std::string& where) {
        StateDef s;
        if (!isRecord(raw)) {
            warn(where, "a state is not an object");
            return s;
        }
        const TableRef obj = raw.asTable();
        Value d = obj->get("duration");
        if (!d.isNil()) {
            if (d.isNumber() && d.asNumber() >= 0) {
                s.duration = d.asNumber();
            } else {
                warn(where, "\"duration\" is not a number of seconds");
            }
        }
        Value cues = obj->get("cuePoints");
        if (cues.isNil()) return s;
        if (!isList(cues)) {
            warn(where, "\"cuePoints\" is not a list");
            return s;
        }
        cues.asTable()->forEach([&](const Value&, const Value& cue) {
            auto name = isRecord(cue) ? text(cue.asTable(), "name", where) : std::nullopt;
            if (!name || name->empty()) {
                warn(where, "a cue point has no name");
                return;
            }
            double time = number(cue.asTable(), "time", 0, within(where, "." + *name));
            if (s.duration && time > *s.duration)
                warn(where, "cue point " + quotedPrefix(*name) + " comes after the end");
            s.cuePoints.push_back({*name, time});
        });
        // SceneClock walks the cue points with one rising index and stops at the first that is not
        // due, so they must be in order of time.
        std::stable_sort(s.cuePoints.begin(), s.cuePoints.end(),
                         [](const CuePoint& a, const CuePoint& b) { return a.time < b.time; });
        return s;
    }

    // Entities of a list, until the cap.
    void list(const Value& raw, EntityList& out, const std::string& where, int nesting) {
        auto items = raw.asTable();
        items->forEach([&](const Value&, const Value& item) {
            auto def = entity(item, where, nesting);
            if (!def) return false;
            out.push_back(std::move(*def));
            return true;
        });
    }

    std::map<std::string, EntityDef>& resolved() { return resolved_; }

private:
    // Claims n entities at once or none at all. At 9,998 made, a request for 3 fails and the count
    // stays, so a later request for 2 would still fit. The warning is given once per file.
    bool room(size_t n) {
        if (made_ + n <= kMaxEntities) {
            made_ += n;
            return true;
        }
        if (!overflow_) warn("scene", "more than " + std::to_string(kMaxEntities) + " entities: the rest are left out");
        overflow_ = true;
        return false;
    }

    void children(const Value& raw, EntityDef& e, const std::string& at, int nesting) {
        if (!isList(raw)) {
            warn(at, "\"children\" is not a list");
            return;
        }
        if (nesting >= kMaxNesting) {
            warn(at, "children nest too deep");
            return;
        }
        auto own = std::make_shared<EntityList>();
        list(raw, *own, at, nesting + 1);
        // Each child has already claimed its own room in entity(); this sum lets a template be
        // charged as a whole when it is used.
        for (const auto& child : *own) e.count += child.count;
        e.children = std::move(own);
    }

    void anchor(const TableRef& obj, EntityProps& p, const std::string& at) {
        auto r = record(obj, "anchor", at);
        if (!r) return;
        // Filled apart and stored at the end, so a missing or unknown point leaves the template's
        // anchor in place, while a bad offset merely keeps its default.
        Anchor a;
        auto point = text(r, "point", at + ".anchor");
        if (!point || !namedPoint(*point, a.fx, a.fy)) {
            warn(at, "\"anchor\" names no point of an entity");
            return;
        }
        field(r, "x", a.dx, at + ".anchor");
        field(r, "y", a.dy, at + ".anchor");
        boolean(r, "percent", a.percent, at + ".anchor");
        p.anchor = a;
    }

    std::vector<std::string>& warnings_;
    TableRef raw_;
    std::map<std::string, EntityDef> resolved_;
    std::vector<std::string> resolving_;
    size_t made_ = 0;
    bool overflow_ = false;
};

}  // namespace

std::optional<SceneFile> parseSceneFile(std::string_view text, std::string& error, std::vector<std::string>& warnings) {
    std::string why;
    auto doc = parseJson(text, &why);
    if (!doc) {
        error = "not JSON (" + why + ")";
        return std::nullopt;
    }
    if (!isRecord(*doc)) {
        error = "not a scene (the top level is not an object)";
        return std::nullopt;
    }
    const TableRef top = doc->asTable();
    // A Reader needs its templates when it is made, so a first one without any fetches them. Both
    // write to the same warnings.
    Reader probe(warnings, nullptr);
    TableRef templates = probe.record(top, "templates", "scene");
    Reader reader(warnings, templates);
    SceneFile scene;
    scene.id = reader.text(top, "id", "scene").value_or("");
    reader.pair(top, "size", "w", "h", scene.w, scene.h, "scene");
    if (top->has("targetResolution")) {
        double x = 0, y = 0;
        reader.pair(top, "targetResolution", "x", "y", x, y, "scene");
        if (x > 0 && y > 0) {
            scene.targetW = x;
            scene.targetH = y;
        } else {
            reader.warn("scene", "\"targetResolution\" is not two positive numbers");
        }
    }
    reader.field(top, "scaleMode", scene.scaleMode, "scene");
    reader.boolean(top, "normalizedCoords", scene.normalizedCoords, "scene");

    Value sounds = top->get("sounds");
    if (isList(sounds)) {
        sounds.asTable()->forEach([&](const Value&, const Value& s) {
            if (s.isString()) {
                scene.sounds.push_back(s.asString());
            } else {
                reader.warn("sounds", "a sound id is not a text");
            }
        });
    } else if (!sounds.isNil()) {
        reader.warn("scene", "\"sounds\" is not a list");
    }

    // Resolves templates that no entity uses too, as scripts can create entities from them later.
    // They claim room before the entities do.
    if (templates) {
        templates->forEach([&](const Value& name, const Value&) { reader.templ(runtime::toText(name), "templates"); });
    }
    Value entities = top->get("entities");
    if (isList(entities)) {
        reader.list(entities, scene.entities, "entities", 0);
    } else if (!entities.isNil()) {
        reader.warn("scene", "\"entities\" is not a list");
    }
    // Moves the cache out, so this must follow the last entity read. The entities hold copies of
    // their definitions and do not point into the map.
    scene.templates = std::make_shared<const std::map<std::string, EntityDef>>(std::move(reader.resolved()));
    return scene;
}

std::optional<SceneFile> readSceneFile(const std::filesystem::path& file, std::string& error,
                                       std::vector<std::string>& warnings) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // On some platforms a directory opens as a stream without an error, so that case is tested
    // separately.
    if (!in || std::filesystem::is_directory(file, ec)) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseSceneFile(text.str(), error, warnings);
}

}  // namespace host
