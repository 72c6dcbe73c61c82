#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "libs/mvc/base/Listener.h"
#include "libs/mvc/viewf/View.h"
#include "runtime/ScriptState.h"

namespace orvo {

// A view over one host scene: loads it (at once or asynchronously) or adopts one the host holds, finds or creates
// its main entity, and drives that entity: visibility, the enabled look, position, buttons posting context events,
// labels, animation states with an end listener, and animations. Without a main entity every operation on it
// answers false or nothing and calls nothing on the host.
// References (host/scene/README.md): a scene the view did not create is adopted with a reference of its own while
// loaded, so that another owner's unload never frees it for this view; at unload the view takes off the manager
// what it put there, releases its reference, and releases a main entity it created. A scene it does not own stays
// held across the unload without a reference; one released meanwhile is looked up again at the next load. A scene
// handed in at construction, or kept across an unload, has its main entity looked up (or created) at each load.
class AnimSystemView : public View {
public:
    static constexpr const char* _LISTENER_ID = "AnimSystemViewListener";
    static constexpr const char* LOADING_STATE_COMPLETE = "complete";
    static constexpr const char* LOADING_STATE_LOADING = "loading";
    static constexpr const char* LOADING_STATE_FAILED = "failed";
    static constexpr const char* LOADING_SCENE_COMPLETED_EVENT = "LOADING_SCENE_COMPLETED_EVENT";

    struct ButtonRecord {
        Value eventId;
        Value soundId;
    };

    std::string_view className() const override { return "AnimSystemView"; }
    void init(const TableRef& params) override;

    bool setLoaded(bool loaded, runtime::Args rest) override;
    bool setShown(bool shown, runtime::Args rest) override;
    bool setEnabled(bool enabled, runtime::Args rest) override;

    void createMainEntity();
    // The end of an asynchronous load: `event` is the host's record with `success`.
    void onSceneLoaded(const TableRef& event);
    void removeButtonListeners();
    void setPosition(const Value& x, const Value& y);
    bool setButton(const Value& entityId, const Value& eventId, const Value& btnLabel = {}, const Value& soundId = {});
    void restoreButtonListener(const Value& entityId);
    bool setButtonState(const Value& entityId, const Value& state);
    void onButtonPressed(const TableRef& event);
    bool setText(const Value& entityId, const Value& text);
    Value getState();
    // The listener, when present, hears the end of this state once.
    bool setState(const Value& stateId, const Listener& stateListener = {});
    void onStateEnded(const TableRef& event);
    bool playAnimations(const Value& animationId, const Value& findBeforePlaying = {});

    // The id under which a button's click listener is registered on the host bus.
    std::string buttonListenerId(const Value& entityId) const;
    bool asyncLoadPending() const { return asyncPending_; }

    bool ownsScene = false;
    bool addEntityToScene = false;
    std::string scenePath;
    std::string sceneFile;
    Value mainEntityInstance;
    Value mainEntityTemplate;
    Value isBundled;
    Value isEnvironmentScene;
    Value registrationName;
    bool ignoreMainEntity = false;
    Value entityLayer;
    bool asyncLoad = false;
    std::shared_ptr<host::Scene> _gameScene;
    std::shared_ptr<host::Entity> _mainEntity;
    Value layer;
    Value loadingState;
    std::map<std::string, ButtonRecord> _buttonMap;
    std::optional<Listener> _stateListener;

private:
    void listenToButton(const std::string& entityId);

    void adopt();
    void placeScene();

    // Set from the start of an asynchronous load to its callback, whatever loads and unloads come between.
    bool asyncPending_ = false;
    bool heldRef_ = false;            // the view holds one of the scene's references
    bool placedScene_ = false;        // the view put the scene on the manager
    bool mainEntityCreated_ = false;  // the view created its main entity, and holds the creator's reference
};

// The class module's loader: binds "Events" and "GameScene" in the loading state, then gives the class.
Value loadAnimSystemView(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
