/*
 * Gives scripts and native code helpers that work on a scene or entity tree: wiring click
 * listeners, filling text fields, changing states and visibility, converting scales between
 * scenes, and running timed or musical effects. Many take one params table; they resolve a root
 * from it, look children up below that root by id, and log and return when something mandatory is
 * absent. The text helpers build on each other: a state change hands its texts to the table
 * walker, which merges a parameter into the text and then sets it by type. Host services are
 * looked up at call time, so a service that is not there makes a helper skip that step or fall
 * back. The loader at the end binds those services and wraps the functions in a script table,
 * turning script values into entities, scenes and optional numbers on the way.
 */
#include "clientUtils/UxUtils.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfig.h"
#include "host/modules/ContextConfig.h"
#include "host/modules/Events.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/Screen.h"
#include "host/modules/ServerTimeManager.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/SoundEngine.h"
#include "host/modules/Timer.h"
#include "host/modules/Tweener.h"
#include "host/modules/WebUtils.h"
#include "popupUtils.h"
#include "runtime/Bind.h"
#include "runtime/Function.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::UxUtils {

using runtime::argAt;
using runtime::Args;
using runtime::field;
using runtime::Function;
using runtime::Table;
using runtime::toText;

namespace {

// A root: a scene or an entity, children found below it by id.
struct Root {
    // The members below ask the entity first, so the scene counts only while this is null.
    EntityRef entity;
    SceneRef scene;

    explicit operator bool() const { return entity || scene; }
    Value value() const { return entity ? Value(entity) : scene ? Value(scene) : Value(); }
    EntityRef get(const Value& id) const { return entity ? entity->get(id) : scene ? scene->get(id) : nullptr; }
    void addEventListener(const Value& id, const Value& owner, const runtime::FunctionRef& callback) const {
        if (entity) {
            entity->addEventListener(id, owner, callback);
        } else if (scene) {
            scene->addEventListener(id, owner, callback);
        }
    }
};

// A value that is neither kind gives a Root that tests false, which the callers treat as a missing
// parameter.
Root rootOf(const Value& v) { return {v.as<host::Entity>(), v.as<host::Scene>()}; }

// Null for a falsy id, without asking the host, as well as for a host with no GameScene module.
SceneRef sceneById(const Value& sceneId) {
    if (!sceneId.truthy()) return nullptr;
    auto scenes = hostModule<host::GameScene>("UxUtils");
    return scenes ? scenes->getSceneById(sceneId) : nullptr;
}

// The root rule: `rootEnt`, else the scene `sceneId` names.
Root rootByRule(const TableRef& params) {
    Root root = rootOf(params->get("rootEnt"));
    // The scene is looked up only when rootEnt gave nothing, so a params table holding both works
    // on rootEnt and its sceneId is ignored.
    if (!root) root.scene = sceneById(params->get("sceneId"));
    return root;
}

// Null for anything but a table, so one test in the callers covers nil and wrong types alike.
TableRef recordOf(const Value& v) { return v.isTable() ? v.asTable() : nullptr; }

// A list up to its first gap.
template <class F>
void eachInList(const Value& list, F f) {
    if (!list.isTable()) return;
    const auto& t = list.asTable();
    // The table is read afresh at each step, so entries the callback appends to the list are
    // visited too. With entries 1, 2 and 4 set, only 1 and 2 are reached.
    for (double i = 1;; ++i) {
        Value item = t->get(i);
        if (item.isNil()) return;
        f(item);
    }
}

// The fallback covers a null record as well as a value that doesn't convert to a number, so
// callers can pass on the result of a failed lookup unchecked.
double number(const TableRef& record, const char* key, double fallback = 0) {
    return record ? runtime::toNumber(record->get(key)).value_or(fallback) : fallback;
}

// A script owner supplies the handler as its onScopePlayNow member, a native one by implementing
// PlayNowOwner. Null for other owners, which makes addPlayNowListeners skip its buttons.
runtime::FunctionRef playNowHandler(const Value& owner) {
    if (owner.isTable()) return owner.asTable()->get("onScopePlayNow").asFunction();
    if (auto* object = dynamic_cast<const PlayNowOwner*>(owner.asObject().get())) return object->onScopePlayNow();
    return nullptr;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search resumes behind the inserted text. A replacement that itself contains the mark is
    // therefore not replaced again, and the loop ends.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

Value rootOfParams(const Value& params) {
    auto p = recordOf(params);
    return p ? rootByRule(p).value() : Value();
}

// ---- Listeners, texts and links

void addLinksListeners(const Value& params) {
    log("UxUtils.addLinksListeners");
    auto p = recordOf(params);
    // Only rootEnt counts here; a sceneId in the params is not consulted, unlike in
    // addButtonsListeners.
    Root root = p ? rootOf(p->get("rootEnt")) : Root{};
    if (!root) {
        logAlert("UxUtils.addLinksListeners: didn't get Params or rootEnt");
        return;
    }
    TableRef links = recordOf(p->get("linksMap"));
    // A missing link map is accepted quietly, while a missing root raises an alert above.
    if (!links) return;
    // One callback for the whole map, which it reads at each click: the caller may change the map later.
    auto onClick = Function::closure(
        [links](Args args) -> Value {
            // The event's dispatcherId serves as the key, so the map must be keyed by the ids of
            // the entities clicked. The closure holds its own reference to the table, which stays
            // alive as long as the listener does.
            Value url = links->get(field(argAt(args, 0), "dispatcherId"));
            if (!url.truthy()) {
                logAlert("incorrect link configured");
                return {};
            }
            if (auto web = hostModule<host::WebUtils>("UxUtils.addLinksListeners")) web->launchUrl(url);
            return {};
        },
        "UxUtils.onLinkClicked");
    // Listeners go to the ids present now. A URL changed later under one of these ids is picked up
    // at the next click, but an id added later gets no listener until this is called again.
    links->forEach([&](const Value& id, const Value&) {
        log("addLinksListeners found linkId: " + toText(id));
        root.addEventListener(id, Value(), onClick);
    });
}

void addPlayNowListeners(const Value& params) {
    log("UxUtils.addPlayNowListeners");
    auto p = recordOf(params);
    Root root = p ? rootOf(p->get("rootEnt")) : Root{};
    Value owner = p ? p->get("selfReference") : Value();
    if (!root || !owner.truthy()) {
        logAlert("UxUtils.addPlayNowListeners: didn't get Params or rootEnt or selfReference");
        return;
    }
    // Fetched once for the whole call, so replacing onScopePlayNow on the owner afterwards does
    // not change the buttons already wired.
    auto handler = playNowHandler(owner);
    eachInList(p->get("multiGameScope"), [&](const Value& name) {
        // A scope entry "poker" belongs to the button "playNow_poker".
        std::string id = "playNow_" + toText(name);
        // Scope names without a button below this root are skipped silently, so one list can serve
        // scenes that show only some of the buttons.
        if (!handler || !root.get(id)) return;
        root.addEventListener(id, owner, handler);
        log("addPlayNowListeners found buttonId: " + id);
    });
}

void addButtonsListeners(const Value& params) {
    auto p = recordOf(params);
    if (!p) {
        log("UxUtils.addButtonsListeners got param table nil");
        return;
    }
    log("UxUtils.addButtonsListeners");
    // Unlike the two functions above, this one accepts a sceneId in place of rootEnt.
    Root root = rootByRule(p);
    Value owner = p->get("selfReference");
    Value handlers = p->get("callbackFunctionsByButtonId");
    if (!root || !owner.truthy() || !handlers.isTable()) {
        logWarn("UxUtils.addButtonsListeners didn't get mandatory param. rootEnt = " + toText(root.value()) +
                " selfReference = " + toText(owner) + " callbackFunctionsByButtonId = " + toText(handlers));
        return;
    }
    handlers.asTable()->forEach([&](const Value& id, const Value& handler) {
        // Entries that are no function, and ids without an entity below the root, are passed over,
        // so one handler table can cover several layouts.
        if (!handler.isFunction() || !root.get(id)) return;
        root.addEventListener(id, owner, handler.asFunction());
        log("addButtonsListeners found buttonId:" + toText(id));
    });
}

void removeButtonsListeners(const Value& params) {
    auto p = recordOf(params);
    if (!p) {
        logWarn("UxUtils.removeButtonsListeners got params table nil value");
        return;
    }
    log("UxUtils.removeButtonsListeners");
    Root root = rootByRule(p);
    Value ids = p->get("buttonsIdArray");
    if (!root || !ids.isTable()) {
        logWarn("UxUtils.removeButtonsListeners didnt get mandatory param. rootEnt = " + toText(root.value()) +
                ", sceneId = " + toText(p->get("sceneId")) + ", buttonsIdArray = " + toText(ids));
        return;
    }
    eachInList(ids, [&](const Value& id) {
        auto button = root.get(id);
        if (!button) return;
        log("removing listeners to buttonId: " + toText(id));
        // The call names neither owner nor callback, so it is not limited to the handlers that
        // addButtonsListeners attached.
        button->removeButtonClickEventListener();
    });
}

void setParameterSuffixByType(const Value& initParamsTable, const SceneRef& scene) {
    log("UxUtils.setParameterSuffixByType");
    auto values = recordOf(initParamsTable);
    if (!values) return;
    // Without a scene no lookup finds anything, so the loop below only logs.
    auto entity = [&](const std::string& id) { return scene ? scene->get(id) : nullptr; };
    values->forEach([&](const Value& key, const Value& value) {
        if (!value.truthy()) return;
        log("setting " + toText(key) + " to value " + toText(value));
        std::string found;
        // The suffix of the field decides how the value is shown, not the value's own type. For
        // the key "coins" the entity "coins_num" is tried first and "coins_str" only when that is
        // absent; if both exist, the "_str" one is left alone.
        if (auto num = entity(toText(key) + "_num")) {
            // Noted before the conversion, so the field is centred below even when its value turns
            // out not to be a number.
            found = toText(key) + "_num";
            if (auto n = runtime::toNumber(value)) {
                num->setNumberWithParams(*n, true, 0);
            } else {
                logAlert("can't convert " + toText(value) + " to number", "UxUtils");
            }
        } else if (auto str = entity(toText(key) + "_str")) {
            found = toText(key) + "_str";
            str->setStringWithParams(toText(value), true, 0);
        }
        if (found.empty()) return;
        log("found " + found + " txt field");
        // Centring comes after the new content is set, since the width to centre depends on it.
        centerTextOnPopUp(scene, found);
    });
}

void setTextsWithParams(const Value& textsTable, const Value& entityIdToParam, const Value& rootEnt,
                        const Value& iterateOverAllEnitiesId, const Value& sceneId) {
    log("UxUtils.setTextsWithParams");
    // Here the scene id wins over the root entity.
    Root root = sceneId.truthy() ? Root{nullptr, sceneById(sceneId)} : rootOf(rootEnt);
    auto texts = recordOf(textsTable);
    if (!texts || !root) {
        logWarn("UxUtils.setTextsWithParams didn't get mandatory param 'textsTable' = " + toText(textsTable) +
                ", rootEnt = " + toText(root.value()));
        return;
    }
    auto params = recordOf(entityIdToParam);
    // An empty table stands in for missing parameters, so both walks below can use it without a
    // null check.
    if (!params) params = Table::make();
    Value at = root.value();
    // The flag picks which table drives the walk. By default it is the texts: each is set, with
    // its parameter merged in when there is one. With the flag it is the parameters: texts that
    // have no parameter stay untouched.
    if (!iterateOverAllEnitiesId.truthy()) {
        texts->forEach([&](const Value& id, const Value& record) {
            Value text = field(record, "text");
            // The text and its parameter are matched by the same entity id in the two tables.
            Value param = params->get(id);
            if (param.truthy()) text = combineTextWithExtraParam(text, param);
            setTextAccordingToType(at, id, text, field(record, "multiline"));
        });
        return;
    }
    // With three texts and a parameter for one of them, only that one entity is written. A
    // parameter whose id has no text record is reported and skipped, and the walk goes on.
    params->forEach([&](const Value& id, const Value& param) {
        Value record = texts->get(id);
        if (!record.truthy()) {
            logWarn("UxUtils.setTextsWithParams couldn't find text obj for entId: " + toText(id));
            return;
        }
        setTextAccordingToType(at, id, combineTextWithExtraParam(field(record, "text"), Value(toText(param))),
                               field(record, "multiline"));
    });
}

void setTextAccordingToType(const Value& rootEnt, const Value& textEntId, const Value& textToSet,
                            const Value& multiline) {
    Root root = rootOf(rootEnt);
    if (!root || !textEntId.truthy() || !textToSet.truthy()) {
        logWarn("UxUtils.setTextAccordingToType didn't get one of the mandatory params");
        return;
    }
    auto text = root.get(textEntId);
    if (!text) {
        logWarn("UxUtils.setTextAccordingToType couldnt get textEnt from rootEnt");
        return;
    }
    // A number goes to the entity as a number and a string as a string, so the type of the value
    // in the text table decides which setter is used.
    if (textToSet.isNumber()) {
        text->setNumberWithParams(textToSet, true);
    } else if (textToSet.isString()) {
        // Called for single-line text as well, so an entity that showed multi-line text before is
        // switched back.
        text->setMultiLine(multiline.truthy());
        text->setStringWithParams(textToSet, true);
    } else {
        // Other types, such as a table or true, are refused with a warning and the entity keeps
        // its present text.
        logWarn("UxUtils.setTextAccordingToType got textToSet of type:" + std::string(runtime::typeName(textToSet)));
    }
}

Value combineTextWithExtraParam(const Value& textString, const Value& extraParam) {
    if (!textString.truthy()) {
        logWarn("combineTextWithExtraParam didnt get mandatory param 'textString'");
        return Value("");
    }
    // Returned as it came, with its type: a numeric text stays a number and setTextAccordingToType
    // then shows it as one. Any "@@" in it stays visible.
    if (!extraParam.truthy()) return textString;
    std::string text = toText(textString);
    // Each "@@" receives the same parameter: "@@ of @@" with "5" becomes "5 of 5". A text without
    // the mark comes out unchanged, though always as a string.
    replaceAll(text, "@@", toText(extraParam));
    return Value(std::move(text));
}

Value setTextWithPlaceHolder(const Value& textString, const Value& params) {
    if (!textString.truthy()) {
        logWarn("setTextWithPlaceHolder didnt get mandatory param 'textString'");
        return Value("");
    }
    auto map = recordOf(params);
    if (!map) return textString;
    const std::string text = toText(textString);
    std::string out;
    size_t at = 0;
    // A single pass from left to right: `at` marks the end of what has been consumed, `open` the
    // next placeholder. With name = "Ann", "Hi {{name}}{{x}}!" becomes "Hi Ann!". Inserted values
    // are not scanned again, so braces inside them are kept as text.
    for (size_t open = text.find("{{"); open != std::string::npos; open = text.find("{{", at)) {
        size_t close = text.find("}}", open + 2);
        // An opening mark that is never closed is no placeholder; the rest of the text, braces
        // included, is copied after the loop.
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        // The key is exactly what stands between the braces, spaces included, so "{{ name }}" does
        // not find the entry "name".
        Value value = map->get(Value(text.substr(open + 2, close - open - 2)));
        // A placeholder without a truthy value vanishes from the text instead of staying visible.
        if (value.truthy()) out += toText(value);
        at = close + 2;
    }
    // Copies what follows the last placeholder, or the whole text when there was none.
    out.append(text, at, std::string::npos);
    return Value(std::move(out));
}

void setTimeOnTextItem(const EntityRef& textEnt, const Value& mystring, const Value& textToAdd, const Value& timeInSec,
                       std::optional<bool> showHours, const Value& newFormat) {
    if (!textEnt || !mystring.truthy()) return;
    // The formatter comes from the string module the caller passes in, so `mystring` is a table of
    // functions here and not the text to show.
    Value formatTime = field(mystring, "formatTime");
    if (!formatTime.isFunction()) {
        logError("UxUtils.setTimeOnTextItem - the string module given has no formatTime");
        return;
    }
    // Hours are shown unless the caller says otherwise; only an explicit false turns them off.
    Value time = (*formatTime.asFunction())({timeInSec, Value(showHours.value_or(true)), newFormat});
    // `textToAdd` is a prefix, joined directly to the time: a separating space has to be part of
    // it.
    textEnt->setStringWithParams((textToAdd.truthy() ? toText(textToAdd) : std::string()) + toText(time), true);
}

void setStateWithParams(const Value& params) {
    auto p = recordOf(params);
    if (!p) {
        logWarn("EventsUtils:setStateWithParams GOT 'params' nil");
        return;
    }
    log("UxUtils.setStateWithParams");
    Root root = rootByRule(p);
    Value entId = p->get("entId"), stateId = p->get("stateId"), assetData = p->get("assetDatatable");
    if (!root || !entId.truthy() || !stateId.truthy() || !assetData.isTable()) {
        logWarn("UxUtils.setStateWithParams didn't get mandatory param. rootEnt = " + toText(root.value()) +
                " sceneId = " + toText(p->get("sceneId")) + " entId = " + toText(entId) +
                "stateId =" + toText(stateId) + "assetDatatable = " + toText(assetData));
        return;
    }
    log("stateId = " + toText(stateId));
    auto entity = root.get(entId);
    if (!entity) {
        logWarn("UxUtils.setStateWithParams didn't manage to get the ent to set state to, entId = " + toText(entId));
        return;
    }
    Value endState = p->get("endState");
    Value owner = field(endState, "selfReference");
    auto endFunction = field(endState, "endStateFunction").asFunction();
    // An entity without the state would never report its end. With proceedAnyway the end function
    // is called right here instead, so a flow waiting for it continues; the texts are not set in
    // this case.
    if (!entity->hasState(stateId)) {
        if (field(endState, "proceedAnyway").truthy() && endFunction) (*endFunction)({owner});
        return;
    }
    // Registered before the state starts, so that even an end reported straight away reaches the
    // listener. An owner is required here, while the direct call above also runs without one.
    if (owner.truthy() && endFunction) entity->addStateEndEventListener(owner, endFunction);
    entity->setState(stateId);
    // Walks entities, entId, states, stateId, texts in the asset data. By now the state has been
    // set, so a gap on this path costs only the texts.
    Value texts = field(field(field(field(field(assetData, "entities"), entId), "states"), stateId), "texts");
    if (!texts.isTable()) {
        logWarn("UxUtils.setStateWithParams couldn't get textsTableToSet from assetDataTable");
        return;
    }
    // The entity itself becomes the root, so the text ids are looked up below it and not in the
    // whole scene.
    setTextsWithParams(texts, p->get("entityIdToParam"), Value(entity), false);
}

void centerTextOnPopUp(const SceneRef& scene, const Value& textId) {
    // The callback is how popupUtils reports a text it could not find; here that ends in a debug
    // log and no alert.
    popupUtils::centerTextOnPopUp(scene, textId, [&] {
        logDebug("Centering Text Failed: No entity named " + toText(textId) +
                 " found, either wrong scene or wrong text field name");
    });
}

// ---- Layout, visibility, timers and music

void setVisibility(const Value& params) {
    auto p = recordOf(params);
    if (!p) {
        logWarn("UxUtils.setVisibility got 'params' nil value");
        return;
    }
    Root root = rootByRule(p);
    Value ids = p->get("entArray");
    if (!root || !ids.isTable()) {
        logWarn("UxUtils.setVisibility didn't get mandatory param. rootEnt = " + toText(root.value()) +
                " sceneId = " + toText(p->get("sceneId")) + "entArray = " + toText(ids));
        return;
    }
    Value visible = p->get("visible");
    // Leaving out `visible` means show. An explicit false is not nil and passes through.
    if (visible.isNil()) visible = true;
    bool fade = p->get("doAlphaTweening").truthy();
    // The tweener is looked up only when a fade was asked for, so plain switching works on a host
    // without one.
    auto tweener = fade ? hostModule<host::Tweener>("UxUtils.setVisibility") : nullptr;
    auto tween = [&](const EntityRef& entity, double from, double to) {
        if (tweener) tweener->addTween(tweener->alphaTween(Value(entity), 1, from, to, "QuadEaseIn"));
    };
    eachInList(ids, [&](const Value& id) {
        auto entity = root.get(id);
        if (!entity) return;
        // Without a fade the value is handed on as given. With one, only true and false act;
        // another value leaves the entity as it is.
        if (!fade) {
            entity->visible(visible);
        } else if (visible == Value(true)) {
            // The tween changes alpha alone, so the entity has to be made visible first; starting
            // from alpha 0 keeps it from flashing at full strength.
            entity->visible(true);
            entity->alpha(0);
            tween(entity, 0, 1);
        } else if (visible == Value(false)) {
            // Starts from full strength whatever the alpha was. The visible flag is not changed on
            // this path, so afterwards the entity is transparent but still counts as visible.
            entity->alpha(1);
            tween(entity, 1, 0);
        }
    });
}

std::optional<DisplayScale> getSceneDisplayScale(const SceneRef& scene) {
    if (!scene) return std::nullopt;
    // A scene that can't report its scale has it worked out from its own target resolution and
    // scale mode.
    if (!scene->offersSceneDisplayScale())
        return getCanvasScaleFactorByType(Value(scene->getTargetResolution()), Value(scene->getScaleMode()));
    auto scale = scene->getSceneDisplayScale();
    // An axis missing from the record counts as unscaled.
    return DisplayScale{number(scale, "x", 1), number(scale, "y", 1)};
}

DisplayScale getCanvasScaleFactorByType(const Value& targetResolution, const Value& scaleMode) {
    auto target = recordOf(targetResolution);
    double tx = number(target, "x"), ty = number(target, "y");
    auto platform = hostModule<host::PlatformAppData>("UxUtils.getCanvasScaleFactorByType");
    if (!platform) return {};
    auto scale = platform->getDisplayScale(tx, ty);
    double sx = number(scale, "x", 1), sy = number(scale, "y", 1);
    // Stays 1 when the screen is not available or reports a height of 0, which avoids dividing by
    // zero.
    double screenAspect = 1;
    if (auto screen = hostModule<host::Screen>("UxUtils.getCanvasScaleFactorByType")) {
        auto size = screen->size();
        double h = number(size, "h");
        if (h != 0) screenAspect = number(size, "w") / h;
    }
    // A target without height takes the screen's aspect, so the two ratios compare as equal. A
    // target of 1024 by 768 gives about 1.33.
    double targetAspect = ty == 0 ? screenAspect : tx / ty;
    // A scale mode that is not a number is treated as mode 0.
    return host::canvasScale(runtime::toNumber(scaleMode).value_or(0), sx, sy, screenAspect, targetAspect);
}

void adjustEntityScaleToScene(const EntityRef& ent, const SceneRef& scene) {
    if (!scene) {
        logAlert("UxUtils.adjustEntityScale: scene = nil, No scene to adjust to.");
        return;
    }
    if (!ent) {
        logAlert("UxUtils.adjustEntityScale: entity = nil, No entity to scale.");
        return;
    }
    auto present = getSceneDisplayScale(ent->getScene());
    auto target = getSceneDisplayScale(scene);
    // A target axis of 0 would make the factors below infinite, so the entity is left alone before
    // anything on it has been changed.
    if (!present || !target || target->x == 0 || target->y == 0) {
        logError("UxUtils.adjustEntityScaleToScene - no display scales to carry the entity " + toText(ent->id()) +
                 " by; it is left as it is");
        return;
    }
    // Cancels the target scene's scale and puts the present one in its place, so the entity keeps
    // its size on screen. With a present scale of 2 and a target of 1, an entity scale of 1
    // becomes 2 and a position of 100 becomes 200. The axes are handled separately.
    double fx = present->x / target->x, fy = present->y / target->y;
    auto scale = ent->scale();
    // The entity reports its scale under "w" and "h", while display scales use "x" and "y".
    ent->scale(number(scale, "w", 1) * fx, number(scale, "h", 1) * fy);
    auto position = ent->position();
    ent->position(number(position, "x") * fx, number(position, "y") * fy);
}

void addChildWithAdjustedScale(const EntityRef& ent, const EntityRef& parent) {
    if (!parent) {
        logAlert("UxUtils.addChildWithAdjustedScale: parent = nil, No parent to add to.");
        return;
    }
    if (!ent) {
        logAlert("UxUtils.adjustEntityScale: entity = nil, No entity to add.");
        return;
    }
    // Must come before the removal below: the factor is taken from the scene the entity is still
    // in.
    adjustEntityScaleToScene(ent, parent->getScene());
    if (!ent->parentId().isNil()) {
        // Holds the entity across the move, since leaving the old parent could otherwise drop its
        // last reference.
        ent->addRef();
        ent->removeFromParent();
    }
    parent->addChild(ent);
    // Balances the addRef above. An entity that came without a parent got no addRef, so for it
    // this gives up a reference it arrived with: the caller must not count on that one afterwards.
    ent->release();
}

FixedTargetResolution fixedTargetResolutionHorizontal(std::string_view formFactor, double screenWidth,
                                                      double screenHeight) {
    // The answer for input that can't be used: the form factor as given, the screen's own size, no
    // width difference and a scale of 1.
    FixedTargetResolution unchanged{std::string(formFactor), screenWidth, screenHeight, 0, 1};
    size_t split = formFactor.find('_');
    if (split == std::string_view::npos) return unchanged;
    auto w = runtime::parseNumber(formFactor.substr(0, split));
    auto h = runtime::parseNumber(formFactor.substr(split + 1));
    // Written as !(x > 0) so that NaN is rejected along with zero and negatives. The finite check
    // then covers unusable screen sizes.
    if (!w || !h || !(*w > 0) || !(*h > 0) || screenHeight == 0 || !std::isfinite(screenWidth / screenHeight))
        return unchanged;
    // Keeps the form factor's height and widens or narrows the width to the screen's aspect. For
    // "1024_768" on 1920 by 1080, 1080 / 768 is 1.40625 and 1920 / 1.40625 is 1365.33, so the
    // width is 1365, the difference 341 and the scale about 1.333.
    double width = std::floor(screenWidth / (screenHeight / *h));
    return {runtime::numberText(width) + "_" + runtime::numberText(*h), width, *h, width - *w, width / *w};
}

FixedTargetResolution getFixedTargetResolutionHorizontal() {
    auto platform = hostModule<host::PlatformAppData>("UxUtils.getFixedTargetResolutionHorizontal");
    auto screen = hostModule<host::Screen>("UxUtils.getFixedTargetResolutionHorizontal");
    auto size = screen ? screen->size() : nullptr;
    // Without the platform module the form factor is empty and has no "_", so the unchanged result
    // comes back; without the screen module both sizes are 0, with the same outcome.
    return fixedTargetResolutionHorizontal(platform ? platform->getGraphicFormFactor() : std::string(),
                                           number(size, "w"), number(size, "h"));
}

void loopFunctionAtRandomTime(const Value& min_time, const Value& max_time, const Value& owner, const Value& func,
                              const Value& params) {
    auto seconds = [](const Value& v) -> std::optional<double> {
        auto n = runtime::toNumber(v);
        if (!n || !std::isfinite(*n)) return std::nullopt;
        // Negative times become 0, and the upper limit keeps the casts to whole seconds below
        // within range.
        return std::clamp(*n, 0.0, 1e9);
    };
    auto lo = seconds(min_time), hi = seconds(max_time);
    // The three checks log separately before the common return, so one call reports everything
    // that is wrong with it.
    if (!lo) log("Error: UxUtils.loopFunctionAtRandomTime received a nil min_time as parameter");
    if (!hi) log("Error: UxUtils.loopFunctionAtRandomTime received a nil max_time as parameter");
    if (!func.isFunction()) log("Error: UxUtils.loopFunctionAtRandomTime received a nil func as parameter");
    if (!lo || !hi || !func.isFunction()) return;
    // The function runs at once, before any delay, and its result decides whether there is a next
    // round: a falsy one ends the loop.
    if (!(*func.asFunction())({owner, params}).truthy()) return;
    auto timer = hostModule<host::Timer>("UxUtils.loopFunctionAtRandomTime");
    auto* state = runtime::ScriptState::current();
    if (!timer || !state) return;
    // Whole seconds inside the bounds, which may come in either order: 1.2 and 3.8 give 2 to 3.
    auto first = static_cast<long long>(std::ceil(std::min(*lo, *hi)));
    // When no whole second lies between the bounds, as with 1.2 and 1.8, rounding gives 2 and 1.
    // The distribution needs first <= last, so both become 2.
    auto last = std::max(first, static_cast<long long>(std::floor(std::max(*lo, *hi))));
    double delay = static_cast<double>(std::uniform_int_distribution<long long>(first, last)(state->random()));
    timer->createTimer(delay, 1, owner,
                       Function::closure(
                           [=](Args) -> Value {
                               // Passes the bounds as they were given, so each round checks them
                               // again and draws a new delay for a new timer.
                               loopFunctionAtRandomTime(min_time, max_time, owner, func, params);
                               return {};
                           },
                           "UxUtils.loopFunctionAtRandomTime"));
}

void setMockProgressiveJackpot(const EntityRef& textEnt, std::optional<double> startTime, std::optional<double> endTime,
                               std::optional<double> startSum, std::optional<double> endSum) {
    const char* title = "setMockProgressiveJackpot";
    if (!textEnt || !startTime || !endTime || !startSum || !endSum) {
        logAlert("One or more mandatory fields is nil. Please send all relevant arguments.", title);
        return;
    }
    // Also guarantees a positive divisor for the progress below.
    if (*endTime <= *startTime) {
        logAlert("endTime <= startTime in the sent arguments.", title);
        return;
    }
    auto clock = hostModule<host::ServerTimeManager>("UxUtils.setMockProgressiveJackpot");
    if (!clock) return;
    double now = clock->getServerTime();
    // From here on the remaining time is positive, which the tween at the end relies on.
    if (now >= *endTime) {
        logAlert("endTime < NOW.", title);
        return;
    }
    if (*endSum < *startSum) {
        logAlert("endSum < startSum.", title);
        return;
    }
    // The share of the span already gone, so viewers joining at different times see the same sum.
    // With a span of 0 to 10000, now 2500 and sums of 1000 to 2000, progress is 0.25: the text
    // starts at 1250 and climbs to 2000 in 7.5 seconds.
    double progress = (now - *startTime) / (*endTime - *startTime);
    textEnt->setNumberWithParams(std::ceil(*startSum + progress * (*endSum - *startSum)));
    // The span is in server milliseconds; the number tween counts in seconds.
    textEnt->setNumberWithTween(*endSum, (*endTime - now) / 1000, Value(Table::record({{"easeFunc", "easeNone"}})));
}

std::optional<bool> handleBGSounds(bool toPlay, const Value& userBGMute) {
    log(std::string("UxUtils.handleBGSounds, to play: ") + (toPlay ? "true" : "false"));
    auto* state = runtime::ScriptState::current();
    // Under the desktop runner nothing is touched, and the event at the end is not sent either.
    if (state && state->global("RUNNING_IN_WEXO").truthy()) return std::nullopt;
    std::optional<bool> wasMuted;
    auto slots = hostModule<host::SlotsGame>();
    // A current machine settles the branch: the background music is then left alone, even if the
    // machine has no uiName, and the result stays empty.
    if (auto machine = slots ? slots->getCurrent() : nullptr) {
        Value uiName = field(machine->getGameData(), "uiName");
        if (uiName.truthy()) {
            auto reader = runtime::make<ReadOnlyContextConfig>(
                Table::record({{"contextName", uiName}, {"callbackSelfReference", Table::make()}}));
            bool focusOnWall = reader->getBoolean("focusOnWallComplete") == Value(true);
            // The reader serves this one question and is destroyed straight after the answer.
            reader->destroy();
            // With focusOnWallComplete set, no view is looked up, so the loop is neither started
            // nor stopped. Otherwise "SlotsView1" is tried when "SlotsView" is not there.
            SceneRef slotsView = focusOnWall ? nullptr : sceneById("SlotsView");
            if (!focusOnWall && !slotsView) slotsView = sceneById("SlotsView1");
            if (slotsView && toPlay) {
                slotsView->playSound("machine_loop_music", true);
            } else if (slotsView) {
                slotsView->stopSound("machine_loop_music");
            }
        }
    } else if (auto sound = hostModule<host::SoundEngine>("UxUtils.handleBGSounds")) {
        // Read before anything is changed, so the caller learns the earlier state and can restore
        // it.
        wasMuted = sound->isBackgroundMusicMuted();
        // When asked to play, the user's own mute setting wins and the music is muted; without it
        // the music is unmuted. When asked to stop, it is muted only if it was not already.
        if (toPlay ? userBGMute.truthy() : !*wasMuted) {
            sound->muteBackgroundMusic();
        } else if (toPlay) {
            sound->unmuteBackgroundMusic();
        }
    }
    // Sent for the machine branch too. The state follows the request, so it says "on" even when
    // the user's setting kept the music muted.
    if (auto events = hostModule<host::Events>("UxUtils.handleBGSounds"))
        events->dispatch("TOGGLE_LOBBY_BG_MUSIC", Value(Table::record({{"musicState", toPlay ? "on" : "off"}})));
    return wasMuted;
}

// ---- The module

namespace {

// NaN and infinity count as missing, so setMockProgressiveJackpot reports them instead of
// calculating with them.
std::optional<double> numberArg(const Value& v) {
    auto n = runtime::toNumber(v);
    return n && std::isfinite(*n) ? n : std::nullopt;
}

Value scaleRecord(const DisplayScale& s) { return Value(Table::record({{"x", s.x}, {"y", s.y}})); }

}  // namespace

// Binds the host modules the functions above look up when called, then builds the script table. A
// function added to this file reaches scripts only once it is defined here too.
Value loadUxUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    state.bind<host::GameScene>();
    state.bind<host::WebUtils>();
    state.bind<host::Tweener>();
    state.bind<host::Timer>();
    state.bind<host::PlatformAppData>();
    state.bind<host::Screen>();
    state.bind<host::ServerTimeManager>();
    state.bind<host::SlotsGame>();
    state.bind<host::SoundEngine>();
    state.bind<host::Events>();
    state.bind<host::ContextConfig>();
    auto m = Table::make();
    using runtime::define;
    // These two turn script values into typed references; a value of another kind becomes null,
    // which the functions called check for.
    auto scene = [](const Value& v) { return v.as<host::Scene>(); };
    auto entity = [](const Value& v) { return v.as<host::Entity>(); };
    define(m, "addLinksListeners", [](const Value& p) { addLinksListeners(p); });
    define(m, "addPlayNowListeners", [](const Value& p) { addPlayNowListeners(p); });
    define(m, "addButtonsListeners", [](const Value& p) { addButtonsListeners(p); });
    define(m, "removeButtonsListeners", [](const Value& p) { removeButtonsListeners(p); });
    define(m, "setParameterSuffixByType",
           [scene](const Value& t, const Value& s) { setParameterSuffixByType(t, scene(s)); });
    define(m, "setTextsWithParams",
           [](const Value& t, const Value& p, const Value& r, const Value& all, const Value& s) {
               setTextsWithParams(t, p, r, all, s);
           });
    define(m, "setTextAccordingToType", [](const Value& r, const Value& id, const Value& t, const Value& multi) {
        setTextAccordingToType(r, id, t, multi);
    });
    define(m, "combineTextWithExtraParam",
           [](const Value& t, const Value& p) { return combineTextWithExtraParam(t, p); });
    define(m, "setTextWithPlaceHolder", [](const Value& t, const Value& p) { return setTextWithPlaceHolder(t, p); });
    define(m, "setTimeOnTextItem",
           [entity](const Value& e, const Value& s, const Value& add, const Value& t, const Value& hours,
                    const Value& format) {
               // Nil and false must stay apart here: nil leaves the choice to the default, which
               // shows hours, while false hides them.
               setTimeOnTextItem(entity(e), s, add, t, hours.isNil() ? std::nullopt : std::optional(hours.truthy()),
                                 format);
           });
    define(m, "setStateWithParams", [](const Value& p) { setStateWithParams(p); });
    define(m, "centerTextOnPopUp", [scene](const Value& s, const Value& id) { centerTextOnPopUp(scene(s), id); });
    define(m, "setVisibility", [](const Value& p) { setVisibility(p); });
    define(m, "getSceneDisplayScale", [scene](const Value& s) -> Value {
        auto d = getSceneDisplayScale(scene(s));
        // Scripts get nil when there is no scene, not a scale of 1.
        return d ? scaleRecord(*d) : Value();
    });
    define(m, "getCanvasScaleFactorByType",
           [](const Value& r, const Value& mode) { return scaleRecord(getCanvasScaleFactorByType(r, mode)); });
    define(m, "adjustEntityScaleToScene",
           [entity, scene](const Value& e, const Value& s) { adjustEntityScaleToScene(entity(e), scene(s)); });
    define(m, "addChildWithAdjustedScale",
           [entity](const Value& e, const Value& p) { addChildWithAdjustedScale(entity(e), entity(p)); });
    // The five results as a list.
    define(m, "getFixedTargetResolutionHorizontal", [] {
        auto r = getFixedTargetResolutionHorizontal();
        // Scripts read these by position, so the order is part of the interface: resolution,
        // width, height, width difference, scale.
        return Value(Table::array({Value(r.resolution), r.width, r.height, r.widthDifference, r.scale}));
    });
    define(m, "loopFunctionAtRandomTime",
           [](const Value& lo, const Value& hi, const Value& owner, const Value& fn, const Value& p) {
               loopFunctionAtRandomTime(lo, hi, owner, fn, p);
           });
    define(m, "setMockProgressiveJackpot",
           [entity](const Value& e, const Value& st, const Value& et, const Value& ss, const Value& es) {
               setMockProgressiveJackpot(entity(e), numberArg(st), numberArg(et), numberArg(ss), numberArg(es));
           });
    define(m, "handleBGSounds",
           [](const Value& play, const Value& mute) { return handleBGSounds(play.truthy(), mute); });
    // Publishes the scale modes under their own names, for scripts to pass to
    // getCanvasScaleFactorByType. The first entry spells out std::pair so that the list's element
    // type can be deduced for the rest.
    for (auto [name, mode] : {std::pair{"CANVAS_SCALE_SCREEN", CANVAS_SCALE_SCREEN},
                              {"CANVAS_SCALE_WIDTH", CANVAS_SCALE_WIDTH},
                              {"CANVAS_SCALE_HEIGHT", CANVAS_SCALE_HEIGHT},
                              {"CANVAS_SCALE_MIN", CANVAS_SCALE_MIN},
                              {"CANVAS_SCALE_MAX", CANVAS_SCALE_MAX},
                              {"CANVAS_SCALE_MIN_RATIO", CANVAS_SCALE_MIN_RATIO},
                              {"CANVAS_SCALE_MAX_RATIO", CANVAS_SCALE_MAX_RATIO}})
        m->set(name, mode);
    return Value(m);
}

}  // namespace orvo::UxUtils
