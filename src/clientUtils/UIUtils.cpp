/*
 * Gives the starting point for flying coins, to C++ callers and as a script module; popupUtils
 * does the marker lookup and builds the record.
 */
#include "clientUtils/UIUtils.h"

#include "host/modules/Screen.h"
#include "runtime/Bind.h"
#include "runtime/Table.h"
#include "util/hostModule.h"

namespace orvo::UIUtils {

popupUtils::DobbersStart onCollectGetDobbersMarker(const std::shared_ptr<host::Scene>& scene) {
    // The fallback is a function, so the screen is asked only if flyOutStart calls it.
    return popupUtils::flyOutStart(scene, []() -> std::optional<popupUtils::Point> {
        auto screen = hostModule<host::Screen>("UIUtils.onCollectGetDobbersMarker");
        if (!screen) return std::nullopt;
        auto size = screen->getScaledScreenSize();
        // A missing or non-numeric side counts as 0; a width of 1024 gives x = 512.
        auto half = [&](const char* key) { return runtime::toNumber(runtime::field(size, key)).value_or(0) / 2; };
        return popupUtils::Point{half("w"), half("h")};
    });
}

runtime::Value loadUIUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    state.bind<host::Screen>();
    auto module = runtime::Table::make();
    runtime::define(module, "onCollectGetDobbersMarker", [](const runtime::Value& scene) {
        return runtime::Value(popupUtils::dobbersParams(onCollectGetDobbersMarker(scene.as<host::Scene>())));
    });
    return runtime::Value(module);
}

}  // namespace orvo::UIUtils
