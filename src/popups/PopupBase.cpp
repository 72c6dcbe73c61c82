/*
 * Turns an init record into a running popup and takes it down again. `init` must come first: it
 * fills the record and scene that the other methods read. With no scene, the sound and wiring
 * steps do nothing, while reports and the closing call do not depend on one. `wire` collects ids
 * in `wired_` for `unwireAll`, and `startSound` may leave a name in `toggleSound_`, which tells
 * `closePath` whether the lobby's music has to return.
 */
#include "popups/PopupBase.h"

#include "util/hostModule.h"

#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/WebUtils.h"

namespace orvo::popups {

using runtime::Table;

void PopupBase::init(const TableRef& params) {
    Object::init(params);
    // An empty table replaces a null record, so later code reads `initParamsTable_` without a null
    // check.
    initParamsTable_ = params ? params : Table::make();
    this_ = initParamsTable_->get("this");
    if (auto scenes = orvo::hostModule<host::GameScene>())
        scene_ = scenes->getSceneById(initParamsTable_->get("sceneName"));
}

void PopupBase::startSound(Sound kind) {
    if (!scene_) return;
    if (kind == Sound::Standard) {
        // This branch leaves `toggleSound_` empty, so `closePath` neither stops these sounds nor
        // dispatches a music event.
        scene_->playSound("bg");
        scene_->playSound("bg_loop", true);
        return;
    }
    if (scene_->hasSound("bg")) {
        scene_->playSound("bg");
        toggleSound_ = "bg";
    } else if (scene_->hasSound("bg_loop")) {
        scene_->playSound("bg_loop", true);
        toggleSound_ = "bg_loop";
    }
    if (toggleSound_) dispatch("TOGGLE_LOBBY_BG_MUSIC", Table::record({{"musicState", "off"}}));
}

void PopupBase::playCollect() {
    if (scene_) scene_->playSound("collect");
}

void PopupBase::wire(const Value& buttonId, const runtime::FunctionRef& handler) {
    if (!scene_ || !scene_->get(buttonId)) return;
    // `shared_from_this` needs a popup already held by a shared pointer, so wiring belongs in
    // `init` or later, not in a constructor.
    scene_->addEventListener(buttonId, Value(shared_from_this()), handler);
    wired_.push_back(buttonId);
}

void PopupBase::unwireAll(Unwire form) {
    if (!scene_) return;
    for (const auto& id : wired_) {
        // The entity is looked up again because it may have left the scene since it was wired.
        auto button = scene_->get(id);
        if (!button) continue;
        if (form == Unwire::Entity) {
            button->removeButtonClickEventListener();
        } else {
            scene_->removeButtonClickEventListener(id);
        }
    }
    wired_.clear();
}

void PopupBase::closePath(Unwire form) {
    unwireAll(form);
    if (toggleSound_) {
        dispatch("TOGGLE_LOBBY_BG_MUSIC", Table::record({{"musicState", "on"}}));
        if (scene_) scene_->stopSound(*toggleSound_);
        // Cleared so that a second pass through here does not turn the lobby's music on again.
        toggleSound_.reset();
    }
    closePopup();
}

runtime::FunctionRef PopupBase::closer(Unwire form) const {
    // The form is fixed when the handler is made, by choosing one of two methods, since a click
    // brings no such argument.
    if (form == Unwire::Entity)
        return runtime::Function::method<&PopupBase::closeThroughEntities, PopupBase>("PopupBase.close");
    return runtime::Function::method<&PopupBase::closeThroughScene, PopupBase>("PopupBase.close");
}

Value PopupBase::closeThroughScene(runtime::Args) {
    closePath(Unwire::Scene);
    return {};
}

Value PopupBase::closeThroughEntities(runtime::Args) {
    closePath(Unwire::Entity);
    return {};
}

void PopupBase::closePopup() {
    // Set before the host is called, so script code that runs during the call already sees the
    // popup as closed. It stays set when the host has no such global.
    closed_ = true;
    callHostGlobal("closePopup", {this_});
}

void PopupBase::callHostGlobal(const char* name, const runtime::Values& args) const {
    auto* state = runtime::ScriptState::current();
    Value call = state ? state->global(name) : Value();
    if (call.isFunction()) call.asFunction()->call(runtime::Args(args.data(), args.size()));
}

void PopupBase::readAssetData() {
    auto utils = orvo::hostModule<host::ScriptUtils>();
    Value folder = initParamsTable_->get("assetsPath");
    if (!utils || !folder.isString()) return;
    // The name is appended as it is, so the folder must end in its separator: "a/b/" gives
    // "a/b/assetData.json".
    assetData_ = utils->jsonFileToScriptTable(folder.asString() + "assetData.json");
    if (!assetData_) return;
    if (Value texts = assetData_->get("texts"); texts.isTable())
        texts.asTable()->forEach([&](const Value& key, const Value& value) {
            // The caller's own value wins; the file only supplies defaults.
            if (!initParamsTable_->get(key).truthy()) initParamsTable_->set(key, value);
        });
    Value links = assetData_->get("links");
    if (!links.isTable()) return;
    auto handler = runtime::Function::method<&PopupBase::linkClicked, PopupBase>("PopupBase.linkClicked");
    links.asTable()->forEach([&](const Value& buttonId, const Value&) {
        if (scene_ && scene_->get(buttonId)) {
            // `wire` records the id too, so link buttons are dropped on closing together with the
            // others.
            wire(buttonId, handler);
        } else if (auto alerts = orvo::hostModule<host::Alerts>()) {
            alerts->showSimpleAlert("Popup Error", "link button " + runtime::toText(buttonId) + " is missing", "OK",
                                    true);
        }
    });
}

Value PopupBase::linkClicked(runtime::Args args) {
    // Goes through the virtual method, so a derived popup can change what a link does without
    // wiring it again.
    onLinkClicked(runtime::field(runtime::argAt(args, 0), "dispatcherId"));
    return {};
}

void PopupBase::onLinkClicked(const Value& buttonId) {
    Value url = assetData_ ? runtime::field(assetData_->get("links"), buttonId) : Value();
    if (auto web = orvo::hostModule<host::WebUtils>(); web && !url.isNil()) web->launchUrl(url);
}

TableRef PopupBase::flyOut() const {
    return popupUtils::dobbersParams(popupUtils::onCollectGetDobbersMarker(scene_, initParamsTable_));
}

void PopupBase::dispatch(const std::string& eventId, const TableRef& payload) const {
    if (auto events = orvo::hostModule<host::Events>()) events->dispatch(eventId, Value(payload));
}

void PopupBase::report(const std::string& feature, const std::string& context, const std::string& action,
                       const TableRef& params) const {
    if (auto analytics = orvo::hostModule<host::Analytics>())
        analytics->reportAnalytics(feature, context, action, params);
}

void PopupBase::showCentredNumber(const Value& textId, const Value& amount) {
    auto text = scene_ ? scene_->get(textId) : nullptr;
    if (!text) return;
    text->setNumberWithParams(amount, true);
    popupUtils::centerTextOnPopUp(scene_, textId);
}

}  // namespace orvo::popups
