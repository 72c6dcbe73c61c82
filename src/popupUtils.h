#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/modules/AppProperties.h"
#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

// The popup utilities: the functions popup scripts share. Loaded as the module "popupUtils", they become globals
// of the script state, replacing the framework's `splitString` and `printTable` there.
namespace orvo::popupUtils {

using runtime::TableRef;
using runtime::Value;

// Popup scripts' debug lines go through the plain print of their state.
void plainPrint(const std::string& line);

// Where the coins of a collect start to fly, and their uniform scale there.
struct DobbersStart {
    double x = 0;
    double y = 0;
    double scale = 1;
};
struct Point {
    double x = 0;
    double y = 0;
};
// The fly-out start core: the scene's "dobbersStart" marker (its absolute position and the width of its scale),
// else the fallback's point with scale 1, else (0, 0) with scale 1. The UI library passes its own fallback.
using FlyOutFallback = std::function<std::optional<Point>()>;
DobbersStart flyOutStart(const std::shared_ptr<host::Scene>& scene, const FlyOutFallback& fallback);
// The popups' form: the fallback is the centre of the popup rectangle when the init record gives all four of its
// fields (a 0 counts as given).
DobbersStart onCollectGetDobbersMarker(const std::shared_ptr<host::Scene>& scene, const TableRef& initRecord);
// The fly-out record for GrantCollector: `startingPoint` {`x`, `y`} and `scale`.
TableRef dobbersParams(const DobbersStart& start);

// Centres the text entity, with the "leftItem" and "rightItem" of its text area, on the area's marker
// ("centerPopUp" and the area's suffix, else "centerPopUp"); the area is the scene's entity of the text's parent
// id. Anything missing leaves everything where it is; `noText`, when given, hears that the text entity is
// missing (the UI library's debug line).
void centerTextOnPopUp(const std::shared_ptr<host::Scene>& scene, const Value& textId,
                       const std::function<void()>& noText = {});
// The suffix of a text area's id: from its ninth character on.
std::string textAreaSuffix(const std::string& parentId);

void setDefaultCharSpacing(const std::shared_ptr<host::Entity>& entity, const Value& textId, const TableRef& model);

// The pieces between runs of the separator characters (whitespace by default), each through `convert` when
// given; a plain character set, not a pattern.
TableRef splitString(const Value& text, const Value& separators = {}, const Value& convert = {});
// A debug dump through the plain print; anything but a table dumps as "Table is nil".
void printTable(const Value& table, const Value& indent = {});

// A legal page's address: the app-configuration text `configKey` when present and not empty (the server's
// override), else the app's own link. Nothing, after an error line naming `caller`, when neither is known.
using AppLink = std::string (host::AppProperties::*)();
std::optional<std::string> legalUrl(const std::string& configKey, AppLink ownLink, std::string_view caller);

// The analytics record of sales-content popups (`CDSBiParams`), filled at the moment of the report: the player's
// figures, then the content's fields; a field whose source is absent is left out.
struct CdsBiSources {
    Value flowId, ruleId, sourceName, asset, cName, cType;
    Value balance;  // when set, over the player's figure (the purchase-success popup's new balance)
    // Their usual places in the init record: `flowId`, `ruleId`, `sourceName`, `mainResourceName`, `id`,
    // `contentType`.
    static CdsBiSources fromInit(const TableRef& init);
};
TableRef cdsBiParams(const CdsBiSources& sources);

// The module body of "popupUtils".
Value loadPopupUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::popupUtils
