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
    // Drops the click handlers of every button wired (scene form).
    void unwireAll();
    // The end of every closing handler: the handlers go, the lobby's music comes back, then closePopup(this).
    void closePath();
    void closePopup();

    // "assetData.json" of the assets folder: `texts` fill the init fields that are absent or false, `links` wire
    // their buttons to open the URL. Nothing when there is no such file. The data stays in `assetData_`.
    void readAssetData();
    // A link button: opens its URL.
    virtual void onLinkClicked(const Value& buttonId);

    // The coin fly-out record for the moment of collecting.
    TableRef flyOut() const;
    void dispatch(const std::string& eventId, const TableRef& payload) const;

    Value this_;
    std::shared_ptr<host::Scene> scene_;
    TableRef initParamsTable_;
    TableRef assetData_;
    std::vector<Value> wired_;
    std::optional<std::string> toggleSound_;
    bool closed_ = false;

private:
    Value linkClicked(runtime::Args args);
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
