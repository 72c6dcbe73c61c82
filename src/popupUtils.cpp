/*
 * Works out where collected coins start to fly, centres and spaces text in popup scenes, splits
 * strings, dumps tables, and gathers legal addresses and analytics records. The typed functions
 * take null scenes, entities and records as missing input and then fall back or do nothing.
 * loadPopupUtils wraps five of them in closures that turn loose script arguments into those types
 * and sets them as globals of the state; the others are for native callers. Debug lines go through
 * plainPrint, which depends on a current script state.
 */
#include "popupUtils.h"

#include <set>
#include <string_view>

#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/GameEntity.h"
#include "runtime/Function.h"
#include "runtime/NumberText.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::popupUtils {

using runtime::Table;

void plainPrint(const std::string& line) {
    // With no current script state the line is dropped, so native code may call this outside a
    // script.
    if (auto* state = runtime::ScriptState::current()) state->print(line);
}

namespace {

// A null record and a field that does not convert to a number both give nullopt, which lets
// callers pick their own default or give up.
std::optional<double> number(const TableRef& record, const char* key) {
    return record ? runtime::toNumber(record->get(key)) : std::nullopt;
}

// Reads the "w" part of the scale; an entity whose scale has no such number counts as unscaled.
double widthScale(const std::shared_ptr<host::Entity>& entity) { return number(entity->scale(), "w").value_or(1); }

// Prints one level and calls itself for nested tables with one more tab. `path` holds the tables
// now being walked, from the outermost down to this one, and is what ends the recursion on cyclic
// data.
void dump(const TableRef& table, const std::string& indent, std::set<const Table*>& path) {
    if (table->empty()) {
        plainPrint(indent + "\tEmpty Table");
        return;
    }
    path.insert(table.get());
    table->forEach([&](const Value& key, const Value& value) {
        std::string k = runtime::toText(key);
        if (!value.isTable()) {
            plainPrint(indent + "\t[" + std::string(runtime::typeName(value)) + "]\t" + k + "\t = \t" +
                       runtime::toText(value));
            return;
        }
        plainPrint(indent + "\t" + k + "\t = ");
        // A table inside itself is named, not walked again.
        if (!path.count(value.asTable().get())) dump(value.asTable(), indent + "\t", path);
    });
    // Taken off again on the way out, so a table reached through two sibling keys is printed in
    // full both times; only a table inside itself is cut short.
    path.erase(table.get());
}

}  // namespace

DobbersStart flyOutStart(const std::shared_ptr<host::Scene>& scene, const FlyOutFallback& fallback) {
    DobbersStart start;
    // The fallback is called only when there is no marker. A marker without a readable coordinate
    // gives 0 for it and does not bring the fallback in.
    if (auto marker = scene ? scene->get("dobbersStart") : nullptr) {
        auto at = marker->getAbsolutePosition();
        start.x = number(at, "x").value_or(0);
        start.y = number(at, "y").value_or(0);
        start.scale = widthScale(marker);
        return start;
    }
    if (auto point = fallback ? fallback() : std::nullopt) {
        start.x = point->x;
        start.y = point->y;
    }
    return start;
}

// With popupX 100, popupWidth 300, popupY 40 and popupHeight 200 the fallback point is (250, 140).
// The lambda captures `initRecord` by reference, which holds because flyOutStart calls it before
// returning and does not keep it.
DobbersStart onCollectGetDobbersMarker(const std::shared_ptr<host::Scene>& scene, const TableRef& initRecord) {
    return flyOutStart(scene, [&]() -> std::optional<Point> {
        auto x = number(initRecord, "popupX"), w = number(initRecord, "popupWidth");
        auto y = number(initRecord, "popupY"), h = number(initRecord, "popupHeight");
        if (!x || !w || !y || !h) return std::nullopt;
        return Point{*x + *w / 2, *y + *h / 2};
    });
}

TableRef dobbersParams(const DobbersStart& start) {
    return Table::record(
        {{"startingPoint", Value(Table::record({{"x", start.x}, {"y", start.y}}))}, {"scale", start.scale}});
}

// Tries the configuration first, then calls the member function given as `ownLink`, so one routine
// serves different legal pages. An empty configured text counts as absent, and an empty own link
// ends in the error line and nullopt.
std::optional<std::string> legalUrl(const std::string& configKey, AppLink ownLink, std::string_view caller) {
    if (auto config = orvo::hostModule<host::AppConfig>())
        if (auto url = config->getString(configKey); url && !url->empty()) return url;
    auto app = orvo::hostModule<host::AppProperties>(caller);
    if (!app) return std::nullopt;
    std::string own = ((*app).*ownLink)();
    if (own.empty()) {
        orvo::logError(std::string(caller) + " - no address for " + configKey);
        return std::nullopt;
    }
    return own;
}

CdsBiSources CdsBiSources::fromInit(const TableRef& init) {
    auto get = [&](const char* key) { return init ? init->get(key) : Value(); };
    // The values are matched to the struct's fields by position, so this order must follow the
    // declaration: mainResourceName lands in `asset`, id in `cName`, contentType in `cType`. The
    // last, empty one is `balance`, which callers set themselves.
    return {
        get("flowId"), get("ruleId"), get("sourceName"), get("mainResourceName"), get("id"), get("contentType"), {}};
}

TableRef cdsBiParams(const CdsBiSources& sources) {
    auto params = Table::make();
    if (auto analytics = orvo::hostModule<host::Analytics>()) {
        params->set("xp", analytics->getXP());
        // A balance set in the sources wins over the analytics figure. The check after this block
        // brings it in when the Analytics module is missing.
        params->set("balance", sources.balance.isNil() ? Value(analytics->getBalance()) : sources.balance);
        params->set("casinoLevel", analytics->getCasinoLevel());
    }
    // Setting nothing leaves the field out.
    if (!params->has("balance")) params->set("balance", sources.balance);
    params->set("flowId", sources.flowId);
    params->set("ruleId", sources.ruleId);
    params->set("sourceName", sources.sourceName);
    params->set("asset", sources.asset);
    params->set("cName", sources.cName);
    params->set("cType", sources.cType);
    return params;
}

// The first eight characters are the length of "textArea": "textArea_2" gives "_2", while
// "textArea" itself gives an empty suffix.
std::string textAreaSuffix(const std::string& parentId) { return parentId.size() > 8 ? parentId.substr(8) : ""; }

// Lays left item, text and right item side by side inside the area, then moves the area so that
// the row's middle falls on the marker. With widths 20, 100 and 30, an area scale of 2 and a
// marker at x 500, the row is 300 wide and the area goes to x 350.
void centerTextOnPopUp(const std::shared_ptr<host::Scene>& scene, const Value& textId,
                       const std::function<void()>& noText) {
    auto text = scene ? scene->get(textId) : nullptr;
    if (!text) {
        if (noText) noText();
        return;
    }
    Value parentId = text->parentId();
    if (!parentId.isString() || parentId.asString().find("textArea") == std::string::npos) return;
    // For "textArea_2" this looks for "centerPopUp_2" first. Both lookups and the area are settled
    // before anything moves, so an early return leaves the layout untouched.
    auto marker = scene->get("centerPopUp" + textAreaSuffix(parentId.asString()));
    if (!marker) marker = scene->get("centerPopUp");
    auto area = scene->get(parentId);
    if (!marker || !area) return;

    double textWidth = text->getTextWidth();
    double total = textWidth;
    if (auto left = area->get("leftItem")) {
        left->x(0);
        text->x(left->width());
        total += left->width();
    }
    // Placed from the text's x, so it has to come after the left item has shifted the text.
    if (auto right = area->get("rightItem")) {
        right->x(text->x() + textWidth);
        total += right->width();
    }
    // The widths were added up inside the area; its scale turns the sum into the width the row
    // takes beside the marker.
    total *= widthScale(area);
    area->x(marker->x() - total / 2);
}

// The spacing is asked of the parent entity by the text's id, then set on the text itself. A
// model, when given, keeps the same figure under "fontSpacing"; a null one is skipped.
void setDefaultCharSpacing(const std::shared_ptr<host::Entity>& entity, const Value& textId, const TableRef& model) {
    auto text = entity ? entity->get(textId) : nullptr;
    if (!text) return;
    double spacing = entity->getCharSpacingByEntity(textId);
    if (model) model->set("fontSpacing", spacing);
    text->setCharSpacing(spacing);
    plainPrint("setting " + runtime::toText(textId) + " with char spacing " + runtime::numberText(spacing));
}

TableRef splitString(const Value& text, const Value& separators, const Value& convert) {
    auto pieces = Table::make();
    // Numbers are split by their text form; other types count as empty input and give an empty
    // table, not null.
    std::string input = text.isString() || text.isNumber() ? runtime::toText(text) : std::string();
    if (input.empty()) {
        logDebug("splitString: input string is empty");
        return pieces;
    }
    std::string set = separators.isString() ? separators.asString() : std::string(" \t\n\r\f\v");
    auto keep = [&](std::string piece) {
        if (convert.isFunction()) {
            // The converter's answer goes to the next free index. An answer of nothing sets no
            // entry, so the following piece takes that index and the list keeps no gap.
            pieces->set(static_cast<double>(pieces->length() + 1), (*convert.asFunction())({Value(std::move(piece))}));
        } else {
            pieces->append(Value(std::move(piece)));
        }
    };
    // Skips a run of separators, then cuts up to the next one. With "," as the set, ",a,,b," gives
    // "a" and "b": runs yield no empty pieces, and the trailing separator ends the loop through
    // npos.
    size_t at = 0;
    while (at < input.size()) {
        size_t begin = input.find_first_not_of(set, at);
        if (begin == std::string::npos) break;
        size_t end = input.find_first_of(set, begin);
        if (end == std::string::npos) end = input.size();
        keep(input.substr(begin, end - begin));
        at = end;
    }
    return pieces;
}

void printTable(const Value& table, const Value& indent) {
    if (!table.isTable()) {
        plainPrint("Table is nil");
        return;
    }
    // A fresh path for each dump; an indent that is not a string counts as none.
    std::set<const Table*> path;
    dump(table.asTable(), indent.isString() ? indent.asString() : std::string(), path);
}

// Answers true as the module's value; the functions themselves are reached through the globals. A
// wrongly typed table argument becomes null, which the typed functions accept.
Value loadPopupUtils(runtime::ScriptState& state, const std::string&) {
    using runtime::argAt;
    using runtime::Args;
    using runtime::Function;
    state.bind<host::GameEntity>();
    auto sceneOf = [](const Value& v) { return v.as<host::Scene>(); };
    state.setGlobal("onCollectGetDobbersMarker", Value(Function::closure(
                                                     [sceneOf](Args args) -> Value {
                                                         const Value& record = argAt(args, 1);
                                                         auto start = onCollectGetDobbersMarker(
                                                             sceneOf(argAt(args, 0)),
                                                             record.isTable() ? record.asTable() : nullptr);
                                                         return Value(dobbersParams(start));
                                                     },
                                                     "onCollectGetDobbersMarker")));
    state.setGlobal("centerTextOnPopUp", Value(Function::closure(
                                             [sceneOf](Args args) -> Value {
                                                 // No `noText` is passed, so a missing text entity
                                                 // goes unreported for scripts.
                                                 centerTextOnPopUp(sceneOf(argAt(args, 0)), argAt(args, 1));
                                                 return {};
                                             },
                                             "centerTextOnPopUp")));
    state.setGlobal("setDefaultCharSpacing", Value(Function::closure(
                                                 [](Args args) -> Value {
                                                     const Value& model = argAt(args, 2);
                                                     setDefaultCharSpacing(argAt(args, 0).as<host::Entity>(),
                                                                           argAt(args, 1),
                                                                           model.isTable() ? model.asTable() : nullptr);
                                                     return {};
                                                 },
                                                 "setDefaultCharSpacing")));
    state.setGlobal(
        "splitString",
        Value(Function::closure(
            [](Args args) -> Value { return Value(splitString(argAt(args, 0), argAt(args, 1), argAt(args, 2))); },
            "splitString")));
    state.setGlobal("printTable", Value(Function::closure(
                                      [](Args args) -> Value {
                                          printTable(argAt(args, 0), argAt(args, 1));
                                          return {};
                                      },
                                      "printTable")));
    return true;
}

}  // namespace orvo::popupUtils
