#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "host/modules/Scene.h"
#include "popupUtils.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::popups {

using runtime::TableRef;
using runtime::Value;

// What every popup script shares: it keeps `this`, its scene and its init record, wires its buttons only where
// the scene has them, plays its background sound, reads its asset data and ends in the close path.
class PopupBase : public runtime::Object {
public:
    std::string_view className() const override { return "PopupBase"; }
    void init(const TableRef& params) override;

    // The answer of moduleInit.
    virtual Value moduleInitAnswer() { return "success"; }
    // Called by moduleRelease before `_module` goes; a script that made scenes of its own releases them here.
    virtual void release() { closed_ = true; }

    const Value& self() const { return this_; }
    const std::shared_ptr<host::Scene>& scene() const { return scene_; }
    const TableRef& initParamsTable() const { return initParamsTable_; }
    bool closed() const { return closed_; }

protected:
    enum class Sound { Standard, Toggle };
    // Started in init: standard asks for "bg" then "bg_loop" looped, whatever the scene holds; toggle plays the one
    // the scene has ("bg" once, else "bg_loop" looped) and turns the lobby's music off while it plays.
    void startSound(Sound kind);
    void playCollect();

    // The handler is registered only when the scene has the button.
    void wire(const Value& buttonId, const runtime::FunctionRef& handler);
    // How a script drops its click handlers: through the scene by id, or on each button entity.
    enum class Unwire { Scene, Entity };
    // Drops the click handlers of every button wired.
    void unwireAll(Unwire form = Unwire::Scene);
    // The end of every closing handler: the handlers go, the lobby's music comes back, then closePopup(this).
    void closePath(Unwire form = Unwire::Scene);
    void closePopup();
    // A click handler that only runs the close path.
    runtime::FunctionRef closer(Unwire form = Unwire::Scene) const;
    // A host global of the popup facility (`closePopup`, `doBuy`, `showSale`); its result is not read.
    void callHostGlobal(const char* name, const runtime::Values& args) const;

    // "assetData.json" of the assets folder: `texts` fill the init fields that are absent or false, `links` wire
    // their buttons to open the URL. Nothing when there is no such file. The data stays in `assetData_`.
    void readAssetData();
    // A link button: opens its URL.
    virtual void onLinkClicked(const Value& buttonId);

    // The coin fly-out record for the moment of collecting.
    TableRef flyOut() const;
    void dispatch(const std::string& eventId, const TableRef& payload) const;
    // Straight to the host's analytics, unfiltered.
    void report(const std::string& feature, const std::string& context, const std::string& action,
                const TableRef& params = runtime::Table::make()) const;
    // The number in the text entity (with the flag true), centred on its marker; nothing when the scene lacks it.
    void showCentredNumber(const Value& textId, const Value& amount);

    Value this_;
    std::shared_ptr<host::Scene> scene_;
    TableRef initParamsTable_;
    TableRef assetData_;
    std::vector<Value> wired_;
    std::optional<std::string> toggleSound_;
    bool closed_ = false;

private:
    Value linkClicked(runtime::Args args);
    Value closeThroughScene(runtime::Args args);
    Value closeThroughEntities(runtime::Args args);
};

// The entry points of a popup script of class T: `moduleInit` builds the one instance into `_module`,
// `moduleRelease` clears it, and `onBackPressed` and `update` exist when T has them. Loading binds the host
// modules T names in `kModules` and, with `kUsesPopupUtils`, loads the popup utilities.
template <class T>
Value loadPopupScript(runtime::ScriptState& state, const std::string& name) {
    using runtime::Args;
    using runtime::Function;
    if constexpr (requires { T::kModules; })
        for (const char* module : T::kModules) state.bindModule(module);
    if constexpr (requires { T::kUsesPopupUtils; })
        if (T::kUsesPopupUtils) state.require("popupUtils");
    auto* s = &state;
    state.setGlobal("moduleInit",
                    Value(Function::closure(
                        [s](Args args) -> Value {
                            const Value& record = runtime::argAt(args, 0);
                            auto popup = runtime::make<T>(record.isTable() ? record.asTable() : runtime::Table::make());
                            s->setGlobal("_module", Value(popup));
                            return popup->moduleInitAnswer();
                        },
                        name + ".moduleInit")));
    state.setGlobal("moduleRelease", Value(Function::closure(
                                         [s](Args) -> Value {
                                             if (auto popup = s->global("_module").as<T>()) popup->release();
                                             s->setGlobal("_module", {});
                                             return {};
                                         },
                                         name + ".moduleRelease")));
    if constexpr (requires(T & t) { t.onBackPressed(); })
        state.setGlobal("onBackPressed", Value(Function::closure(
                                             [s](Args) -> Value {
                                                 auto popup = s->global("_module").as<T>();
                                                 return popup ? popup->onBackPressed() : Value();
                                             },
                                             name + ".onBackPressed")));
    if constexpr (requires(T & t, double dt) { t.update(dt); })
        state.setGlobal("update", Value(Function::closure(
                                      [s](Args args) -> Value {
                                          if (auto popup = s->global("_module").as<T>())
                                              popup->update(runtime::toNumber(runtime::argAt(args, 0)).value_or(0));
                                          return {};
                                      },
                                      name + ".update")));
    return true;
}

}  // namespace orvo::popups
