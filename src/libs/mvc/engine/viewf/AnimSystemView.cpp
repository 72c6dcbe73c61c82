/*
 * Ties a host scene and one main entity in it to the load, show and unload cycle of a view.
 * setLoaded finds or creates the scene, places it when the view owns it, and gets the main entity;
 * an asynchronous load leaves the last two steps to onSceneLoaded. The flags asyncPending_,
 * heldRef_, placedScene_ and mainEntityCreated_ record what the view has done, so that unloading
 * undoes just that. Buttons go through _buttonMap, which links a pressed entity to the event to
 * post and the sound to play.
 */
#include "libs/mvc/engine/viewf/AnimSystemView.h"

#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "libs/mvc/base/Event.h"
#include "runtime/Class.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Function;
using runtime::Table;

namespace {

// The runtime's `value or fallback`.
Value orElse(const Value& v, const Value& fallback) { return v.truthy() ? v : fallback; }

}  // namespace

Value loadAnimSystemView(runtime::ScriptState& state, const std::string&) {
    state.bind<host::Events>();
    state.bind<host::GameScene>();
    return Value(runtime::Class::of<AnimSystemView>("AnimSystemView"));
}

void AnimSystemView::init(const TableRef& initParams) {
    // An empty table stands in for missing parameters, so each read below falls to its default.
    TableRef params = initParams ? initParams : Table::make();
    View::init(params);
    ownsScene = params->get("ownsScene").truthy();
    // Only a configured true counts: a configured false does not override an owned scene.
    addEntityToScene = params->get("addEntityToScene") == Value(true) ? true : ownsScene;
    scenePath = runtime::toText(orElse(params->get("scenePath"), ""));
    sceneFile = runtime::toText(orElse(params->get("sceneFile"), ""));
    mainEntityInstance = orElse(params->get("mainEntityInstance"), "_no_instance");
    mainEntityTemplate = orElse(params->get("mainEntityTemplate"), "_no_template");
    isBundled = orElse(params->get("isBundled"), false);
    isEnvironmentScene = orElse(params->get("isEnvironmentScene"), false);
    // Without a name of its own the scene goes by its file name, so views configured with the same
    // sceneFile look up the same id.
    registrationName = orElse(params->get("registrationName"), sceneFile);
    ignoreMainEntity = params->get("ignoreMainEntity").truthy();
    entityLayer = orElse(params->get("entityLayer"), 0);
    asyncLoad = params->get("asyncLoad").truthy();
    _gameScene = params->get("gameScene").as<host::Scene>();
    _mainEntity = params->get("mainEntity").as<host::Entity>();
    layer = 0;
    loadingState = Value();
    _buttonMap.clear();
    _stateListener.reset();
    asyncPending_ = heldRef_ = placedScene_ = mainEntityCreated_ = false;
}

// A load answers whether the view is usable now: the main entity is there, or it is ignored. An
// asynchronous load that has just started therefore answers false unless ignoreMainEntity is set,
// and reports its end through onSceneLoaded. An unload always answers true.
bool AnimSystemView::setLoaded(bool on, runtime::Args) {
    if (!on) {
        // Hiding needs _mainEntity and the listener removal needs the ids in _buttonMap, so both
        // come before those are cleared.
        setShown(false, {});
        removeButtonListeners();
        // What the view made it lets go of; the scene's own hold keeps a placed entity on the scene.
        if (mainEntityCreated_ && _mainEntity) _mainEntity->release();
        // A pending load keeps its handle: its callback releases the scene.
        if (_gameScene && !asyncPending_) {
            auto scenes = hostModule<host::GameScene>();
            // Taken off the manager while the view still holds its reference, and only if this
            // view put it there.
            if (placedScene_ && scenes) scenes->removeFromManager(_gameScene);
            if (heldRef_) _gameScene->release();
            placedScene_ = heldRef_ = false;
            // An owned scene is looked up by registrationName at the next load; a scene of another
            // owner stays in _gameScene to be adopted again.
            if (ownsScene) _gameScene = nullptr;
        }
        _mainEntity = nullptr;
        mainEntityCreated_ = false;
        _buttonMap.clear();
        _stateListener.reset();
        loadingState = Value();
        return true;
    }

    // A scene held from before that has been released since is looked up again.
    if (_gameScene && !asyncPending_ && !_gameScene->isValid()) _gameScene = nullptr;
    if (!_gameScene) {
        auto scenes = hostModule<host::GameScene>();
        bool asyncStarted = false;
        if (!scenes) {
            logError("AnimSystemView:setLoaded - the host has no GameScene");
        } else if (ownsScene) {
            // Even an owning view first asks for a scene already registered under the name, and
            // shares it instead of loading the file twice.
            _gameScene = scenes->getSceneById(registrationName);
            if (_gameScene) {
                adopt();
            } else if (asyncLoad) {
                loadingState = LOADING_STATE_LOADING;
                _gameScene =
                    scenes->createFromFileAsync(sceneFile, scenePath, Value(self<AnimSystemView>()),
                                                Function::method<&AnimSystemView::onSceneLoaded>("onSceneLoaded"),
                                                registrationName, isBundled, isEnvironmentScene, registrationName);
                // A null handle leaves all three flags false, so a load that could not start takes
                // the failure route below instead of waiting for a callback.
                asyncStarted = asyncPending_ = heldRef_ = _gameScene != nullptr;
            } else {
                loadingState = LOADING_STATE_COMPLETE;
                _gameScene =
                    scenes->createFromFile(sceneFile, scenePath, isBundled, isEnvironmentScene, registrationName);
                heldRef_ = _gameScene != nullptr;
            }
        } else {
            _gameScene = scenes->getSceneById(registrationName);
            if (_gameScene) adopt();
        }
        if (!_gameScene) {
            // Replaces the state set before the attempt, so a failed creation does not stay marked
            // as loading or complete.
            loadingState = LOADING_STATE_FAILED;
            return false;
        }
        // An asynchronous scene has no content to work with yet; onSceneLoaded places it and makes
        // the main entity.
        if (ownsScene && !asyncStarted) placeScene();
        if (!asyncStarted) createMainEntity();
    } else if (!asyncPending_) {
        // A scene kept across an unload, or handed in at construction: held again, its main entity found again.
        if (!heldRef_) adopt();
        createMainEntity();
    }
    // A load requested while an earlier asynchronous one is pending comes straight here: it starts
    // no second load, and the pending callback finishes the work.
    return ignoreMainEntity || _mainEntity != nullptr;
}

// Pairs with the release at unload: heldRef_ must be set with each reference taken, or the scene
// is released too seldom or too often.
void AnimSystemView::adopt() {
    _gameScene->addRef();
    heldRef_ = true;
}

void AnimSystemView::placeScene() {
    if (auto scenes = hostModule<host::GameScene>()) {
        scenes->addToManager(_gameScene, layer);
        placedScene_ = true;
    }
}

// An instance already in the scene is preferred; the template is used only when none is found.
// mainEntityCreated_ is set just for the second case, so that unloading does not release an entity
// the view merely found. A main entity already held is kept.
void AnimSystemView::createMainEntity() {
    if (ignoreMainEntity || _mainEntity || !_gameScene) return;
    _mainEntity = _gameScene->get(mainEntityInstance);
    if (_mainEntity) return;
    _mainEntity = _gameScene->createEntity(mainEntityTemplate, entityLayer, mainEntityInstance, addEntityToScene);
    mainEntityCreated_ = _mainEntity != nullptr;
}

void AnimSystemView::onSceneLoaded(const TableRef& event) {
    asyncPending_ = false;
    // loaded is checked as well, since the view may have been unloaded while the host was still
    // loading.
    if (event && event->get("success").truthy() && loaded) {
        loadingState = LOADING_STATE_COMPLETE;
        placeScene();
        createMainEntity();
        // Completion is announced only with a usable view; a scene without its main entity still
        // sends the event below.
        if (ignoreMainEntity || _mainEntity) onLoadComplete();
    } else {
        // A scene that arrived after an unload counts as complete although the view lets it go;
        // only a failed load is marked failed.
        loadingState = event && event->get("success").truthy() ? LOADING_STATE_COMPLETE : LOADING_STATE_FAILED;
        // Unloaded meanwhile, or failed: the handle goes, so that the next load tries again.
        if (_gameScene && heldRef_) _gameScene->release();
        _gameScene = nullptr;
        heldRef_ = false;
    }
    // Pushed, not posted: its listeners run before the host's callback returns.
    pushEvent(Event::make(LOADING_SCENE_COMPLETED_EVENT, Value(), event ? Value(event) : Value()));
}

// Works from the ids in _buttonMap and rebuilds each listener id with buttonListenerId, so it must
// run before the map is cleared.
void AnimSystemView::removeButtonListeners() {
    auto events = hostModule<host::Events>();
    if (!events) return;
    for (const auto& [entityId, record] : _buttonMap) events->removeAllEventListeners(buttonListenerId(entityId));
}

bool AnimSystemView::setShown(bool on, runtime::Args) {
    if (!_mainEntity) return false;
    _mainEntity->visible(on);
    return true;
}

bool AnimSystemView::setEnabled(bool on, runtime::Args) {
    if (!_mainEntity) return false;
    // The pairing the scene assets are made against.
    _mainEntity->setState(on ? "DISABLED" : "ENABLED");
    return true;
}

void AnimSystemView::setPosition(const Value& x, const Value& y) {
    if (_mainEntity) _mainEntity->position(x, y);
}

// The same entity id has to give the same text at registration and removal. For "play" it is
// "AnimSystemViewListenerplay" followed by the identity text.
std::string AnimSystemView::buttonListenerId(const Value& entityId) const {
    // The identity text keeps ids apart between live views, across packages too.
    return std::string(_LISTENER_ID) + runtime::toText(entityId) + identityText();
}

// Callers check _mainEntity first; it is used here without a test.
void AnimSystemView::listenToButton(const std::string& entityId) {
    _mainEntity->addEventListener(entityId, Value(self<AnimSystemView>()),
                                  Function::method<&AnimSystemView::onButtonPressed>("onButtonPressed"),
                                  buttonListenerId(entityId));
}

bool AnimSystemView::setButton(const Value& entityId, const Value& eventId, const Value& btnLabel,
                               const Value& soundId) {
    if (!_mainEntity) return false;
    std::string id = runtime::toText(entityId);
    // Records are keyed by the id's text, the form in which onButtonPressed looks them up. A
    // second call for the same button replaces its event and sound.
    _buttonMap[id] = ButtonRecord{eventId, soundId};
    listenToButton(id);
    if (btnLabel.truthy()) _mainEntity->setButtonLabel(entityId, btnLabel);
    return true;
}

// Acts only on buttons registered through setButton. The current click listener is removed before
// the new one is added, so that one press is not heard twice; the event and sound on record stay
// as they are.
void AnimSystemView::restoreButtonListener(const Value& entityId) {
    if (!_mainEntity) return;
    std::string id = runtime::toText(entityId);
    if (!_buttonMap.count(id)) return;
    _mainEntity->removeButtonClickEventListener(entityId);
    listenToButton(id);
}

bool AnimSystemView::setButtonState(const Value& entityId, const Value& state) {
    // Also false when the main entity has no child of this id, in which case nothing is changed.
    if (!_mainEntity || !_mainEntity->get(entityId)) return false;
    _mainEntity->setButtonState(entityId, state);
    return true;
}

void AnimSystemView::onButtonPressed(const TableRef& event) {
    if (!loaded || !event) return;
    Value dispatcherId = event->get("dispatcherId");
    if (dispatcherId.isNil()) return;
    auto found = _buttonMap.find(runtime::toText(dispatcherId));
    if (found == _buttonMap.end()) return;
    // A copy, so that the record stays valid if _buttonMap changes during the calls below.
    const ButtonRecord record = found->second;
    // The sound is optional: a missing one is skipped and the event is posted all the same.
    if (record.soundId.truthy() && _gameScene && _gameScene->hasSound(record.soundId))
        _gameScene->playSound(record.soundId);
    postEvent(Event::make(record.eventId));
}

bool AnimSystemView::setText(const Value& entityId, const Value& text) {
    if (!_mainEntity) return false;
    _mainEntity->setChildLabel(entityId, text);
    return true;
}

Value AnimSystemView::getState() { return _mainEntity ? _mainEntity->getState() : Value(); }

// True means only that there is a main entity. If it lacks the state, nothing changes: the current
// state and an earlier listener both stay.
bool AnimSystemView::setState(const Value& stateId, const Listener& stateListener) {
    if (!_mainEntity) return false;
    if (_mainEntity->hasState(stateId)) {
        // A call without a listener clears the earlier one, so the end of the new state is not
        // reported to whoever set the previous state.
        _stateListener = stateListener.present() ? std::optional<Listener>(stateListener) : std::nullopt;
        // Registered before the state is set, so that an end reached during setState is heard too.
        _mainEntity->addStateEndEventListener(Value(self<AnimSystemView>()),
                                              Function::method<&AnimSystemView::onStateEnded>("onStateEnded"));
        _mainEntity->setState(stateId);
    }
    return true;
}

void AnimSystemView::onStateEnded(const TableRef& event) {
    // Dropped before the call, so that a listener which sets the next state with a listener of its own keeps it.
    auto listener = std::move(_stateListener);
    // Moving from an optional leaves it engaged, so it has to be reset explicitly.
    _stateListener.reset();
    if (!listener) return;
    // Removed before the callback runs: a callback that sets a new state registers again, and a
    // later removal would take that registration away.
    if (_mainEntity) _mainEntity->removeStateEndEventListener();
    if (!listener->callback) return;
    // With a self reference the callback is called like a method, receiver first and event second;
    // without one it gets the event alone.
    if (!listener->selfReference.isNil()) {
        (*listener->callback)({listener->selfReference, Value(event)});
    } else {
        (*listener->callback)({Value(event)});
    }
}

bool AnimSystemView::playAnimations(const Value& animationId, const Value& findBeforePlaying) {
    if (!_mainEntity) return false;
    _mainEntity->playAnimations(animationId, findBeforePlaying);
    return true;
}

}  // namespace orvo
