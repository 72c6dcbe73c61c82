#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "host/modules/Velmar.h"
#include "runtime/Table.h"

// The loyalty widgets that sales popups put into their placeholders: made from the templates of a widget scene
// file, filled with points or a chip bonus and the tier's badge.
namespace orvo::popups::velmarWidgets {

using runtime::TableRef;
using runtime::Value;
using EntityRef = std::shared_ptr<host::Entity>;

// "velmarWidgets.scene" of the module's widget folder, registered as `sceneId`; null when it does not load.
std::shared_ptr<host::Scene> loadScene(host::Velmar& velmar, const std::string& sceneId);

// When `fill` writes a new widget: once it is on its placeholder, or before it is added.
enum class Fill { AfterAdding, BeforeAdding };

// A widget of the template as a new child of the placeholder, written by `fill` while the handle is still ours;
// the creator's reference goes once it is added and written, so the placeholder alone keeps the widget alive.
// Null when the widget scene has no such template.
EntityRef addWidget(const std::shared_ptr<host::Scene>& widgetScene, const EntityRef& placeholder,
                    const std::string& templateName, const std::function<void(const EntityRef&)>& fill,
                    Fill when = Fill::AfterAdding);

// A widget scene a popup made, released when the host still has it.
void releaseScene(std::shared_ptr<host::Scene>& widgetScene);

// "valueTxt" shows the points as text.
void showPoints(const EntityRef& widget, const Value& points);
// "+" and the bonus: with a "chipsTxt" child that one shows "Chips" and "valueTxt" the bonus, else "valueTxt"
// shows the bonus and " Chips".
void showChipBonus(const EntityRef& widget, const std::string& bonus);
// A "badge_ph" child centres its texture and shows the picture.
void fillBadge(const EntityRef& widget, const std::string& picture);

// `chipPackagePercentage` of the tier's entry of the data's `tiers`, looked up by the tier value as given (a
// number of the list or a key); nothing when the tier has no entry or the entry no text.
std::optional<std::string> chipBonus(const TableRef& data, const Value& tier);

}  // namespace orvo::popups::velmarWidgets
