/*
 * Builds loyalty widgets from a scene file and writes to them through their named children.
 * loadScene yields the scene that addWidget draws templates from; a caller's `fill` can use the
 * show and badge helpers on the new widget, and releaseScene gives the scene back. A missing
 * module, template or child just skips that part.
 */
#include "popups/VelmarWidgets.h"

#include "host/modules/GameScene.h"
#include "util/hostModule.h"

namespace orvo::popups::velmarWidgets {

std::shared_ptr<host::Scene> loadScene(host::Velmar& velmar, const std::string& sceneId) {
    auto scenes = orvo::hostModule<host::GameScene>();
    if (!scenes) return nullptr;
    return scenes->createFromFile("velmarWidgets.scene", velmar.getWidgetResourcePath(), false, false, sceneId);
}

EntityRef addWidget(const std::shared_ptr<host::Scene>& widgetScene, const EntityRef& placeholder,
                    const std::string& templateName, const std::function<void(const EntityRef&)>& fill, Fill when) {
    // Without a placeholder nothing is created, so no widget is left without a parent to keep it.
    auto widget = widgetScene && placeholder ? widgetScene->createEntity(templateName, 0, "", false) : nullptr;
    if (!widget) return nullptr;
    if (fill && when == Fill::BeforeAdding) fill(widget);
    placeholder->addChild(widget);
    if (fill && when == Fill::AfterAdding) fill(widget);
    widget->release();
    return widget;
}

// Takes the handle by reference and clears it, so a second call does nothing.
void releaseScene(std::shared_ptr<host::Scene>& widgetScene) {
    if (widgetScene && widgetScene->isValid()) widgetScene->release();
    widgetScene = nullptr;
}

void showPoints(const EntityRef& widget, const Value& points) {
    if (auto text = widget->get("valueTxt")) text->setStringWithParams(runtime::toText(points));
}

// A bonus of "25" gives "Chips" and "+25" in two fields, or "+25 Chips" in one.
void showChipBonus(const EntityRef& widget, const std::string& bonus) {
    std::string text = "+" + bonus;
    auto value = widget->get("valueTxt");
    if (auto chips = widget->get("chipsTxt")) {
        chips->setStringWithParams("Chips");
        if (value) value->setStringWithParams(text);
    } else if (value) {
        value->setStringWithParams(text + " Chips");
    }
}

void fillBadge(const EntityRef& widget, const std::string& picture) {
    auto badge = widget->get("badge_ph");
    if (!badge) return;
    badge->setCenterTexture(true);
    badge->createFromCache(picture, false);
}

std::optional<std::string> chipBonus(const TableRef& data, const Value& tier) {
    if (tier.isNil()) return std::nullopt;
    Value bonus = runtime::field(runtime::field(runtime::field(data, "tiers"), tier), "chipPackagePercentage");
    // Rejects booleans and tables as well as nil, which toText would otherwise turn into text.
    if (!bonus.isString() && !bonus.isNumber()) return std::nullopt;
    return runtime::toText(bonus);
}

}  // namespace orvo::popups::velmarWidgets
