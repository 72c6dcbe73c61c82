#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/modules/Entity.h"
#include "host/modules/GameScene.h"
#include "host/modules/Scene.h"
#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// The UI functions feature packages load as "UxUtils". They keep no state: each works on the scene entities and
// records its caller passes, reports what is missing through the log functions and alerts, and raises nothing.
//
// A root is a scene or an entity below which children are found by id. Functions taking a parameter record find
// it as `rootEnt`, else as the scene `sceneId` names (`rootEnt` wins). A text form of a value in log lines is the
// runtime's: decimal numbers, "true", "false", "nil", an identity text for records and entities. Lists end at
// their first gap.
namespace orvo::UxUtils {

using runtime::TableRef;
using runtime::Value;
using EntityRef = std::shared_ptr<host::Entity>;
using SceneRef = std::shared_ptr<host::Scene>;

// The root of a parameter record: `rootEnt` when it is a scene or an entity, else the scene `sceneId` names; nil
// when neither gives one.
Value rootOfParams(const Value& params);

// ---- Listeners, texts and links

// {rootEnt, linksMap}: a click on a button of the map opens its URL through WebUtils.launchUrl, looked up in the
// caller's map as it stands at the click (the map is shared, not copied). Every id of the map is wired, with an
// entity or not.
void addLinksListeners(const Value& params);

// An owner object whose play-now buttons are wired: its click handler. A table owner gives the function field
// `onScopePlayNow` instead.
class PlayNowOwner {
public:
    virtual ~PlayNowOwner() = default;
    virtual runtime::FunctionRef onScopePlayNow() const = 0;
};
// {rootEnt, selfReference, multiGameScope}: the button "playNow_" + name of each machine name, when it exists and
// the owner has `onScopePlayNow`, calls that handler with the owner.
void addPlayNowListeners(const Value& params);
// {rootEnt | sceneId, selfReference, callbackFunctionsByButtonId}: each id with an entity gets its handler, called
// (owner, click record).
void addButtonsListeners(const Value& params);
// {rootEnt | sceneId, buttonsIdArray}: drops the click listeners of each listed button that exists.
void removeButtonsListeners(const Value& params);

// For each key whose value is neither nil nor false: the entity key.."_num" shows the value as a number (a
// value that reads as no number alerts), else key.."_str" shows its text form; the one found is centred.
void setParameterSuffixByType(const Value& initParamsTable, const SceneRef& scene);
// Puts a texts table (entity id to {text, multiline}) below the root. By default each text takes its entity's
// parameter ("@@") when one is set; with `iterateOverAllEnitiesId` true each parameter is put into its text,
// false showing as "false". A given `sceneId` takes the place of `rootEnt`, also when it finds no scene.
void setTextsWithParams(const Value& textsTable, const Value& entityIdToParam, const Value& rootEnt,
                        const Value& iterateOverAllEnitiesId = {}, const Value& sceneId = {});
// A number is shown as a number, a text as a text (multiline nil counts as false).
void setTextAccordingToType(const Value& rootEnt, const Value& textEntId, const Value& textToSet,
                            const Value& multiline = {});
// Every "@@" replaced, literally, by the parameter's text form: always a text. Without a parameter the text comes
// back unchanged (a number stays a number); without a text, "" after a warning.
Value combineTextWithExtraParam(const Value& textString, const Value& extraParam = {});
// Every "{{name}}" (up to the nearest "}}", the name as it stands) replaced by the map's value under the text
// key name, or "" when it has none or holds false. A value of another kind than text or number gives its text
// form. Without a map the text comes back unchanged; without a text, "" after a warning.
Value setTextWithPlaceHolder(const Value& textString, const Value& params = {});
// textToAdd followed by mystring.formatTime(timeInSec, showHours, newFormat); showHours nil counts as true.
void setTimeOnTextItem(const EntityRef& textEnt, const Value& mystring, const Value& textToAdd, const Value& timeInSec,
                       std::optional<bool> showHours = std::nullopt, const Value& newFormat = {});
// {rootEnt | sceneId, entId, stateId, assetDatatable, endState{selfReference, endStateFunction, proceedAnyway},
// entityIdToParam}: sets the state and the texts the asset data gives it, below the entity. An entity without
// the state calls the end function at once when `proceedAnyway` is set.
void setStateWithParams(const Value& params);
// The popup utilities' centring, reporting a missing text entity with a debug line.
void centerTextOnPopUp(const SceneRef& scene, const Value& textId);

// ---- Layout, visibility, timers and music

// The canvas scale modes, as the host's scenes give them (host::CanvasScaleMode); any other counts as 0.
inline constexpr int CANVAS_SCALE_SCREEN = host::kScaleScreen;
inline constexpr int CANVAS_SCALE_WIDTH = host::kScaleWidth;
inline constexpr int CANVAS_SCALE_HEIGHT = host::kScaleHeight;
inline constexpr int CANVAS_SCALE_MIN = host::kScaleMin;
inline constexpr int CANVAS_SCALE_MAX = host::kScaleMax;
inline constexpr int CANVAS_SCALE_MIN_RATIO = host::kScaleMinRatio;
inline constexpr int CANVAS_SCALE_MAX_RATIO = host::kScaleMaxRatio;

// {rootEnt | sceneId, entArray, visible = true, doAlphaTweening = false}. A fade runs the alpha over 1 second;
// a fade-out leaves the entities visible at alpha 0. Fading with a `visible` other than true or false does
// nothing.
void setVisibility(const Value& params);

using DisplayScale = host::DisplayScale;
// The scene's own display scale when the host's scenes offer it, else the canvas scale of its target resolution
// and scale mode; nothing without a scene.
std::optional<DisplayScale> getSceneDisplayScale(const SceneRef& scene);
// PlatformAppData's display scale for the target resolution, taken by the mode as the host's scenes take it.
DisplayScale getCanvasScaleFactorByType(const Value& targetResolution, const Value& scaleMode);
// Scales and moves the entity so that it shows at the same size and place in `scene` as in its own scene.
void adjustEntityScaleToScene(const EntityRef& ent, const SceneRef& scene);
// Carries the entity under `parent` at its size on screen, keeping the reference count balanced: a parented
// entity is held across the move, and one reference is released after it (an unparented one hands its
// creator's reference to the new parent).
void addChildWithAdjustedScale(const EntityRef& ent, const EntityRef& parent);

// A target resolution that keeps the authored height H and widens the authored width W to the screen's aspect.
struct FixedTargetResolution {
    std::string resolution;  // "newW_H"
    double width = 0;        // newW
    double height = 0;       // H
    double widthDifference = 0;
    double scale = 1;  // newW / W
};
// The rule itself, for any form factor "W_H" and screen size: newW = floor(w / (h / H)). A form factor that is
// not two numbers around "_", an H or W not above 0, or a screen height of 0, gives (the form factor, w, h, 0, 1).
FixedTargetResolution fixedTargetResolutionHorizontal(std::string_view formFactor, double screenWidth,
                                                      double screenHeight);
// The same for the host's form factor and screen.
FixedTargetResolution getFixedTargetResolutionHorizontal();

// Calls func(owner, params) at once and again after a whole number of seconds drawn from [min_time, max_time]
// (the script state's random generator), for as long as it answers neither nil nor false. The pending timer
// holds the owner, as host timers do; the loop also ends with the script state.
void loopFunctionAtRandomTime(const Value& min_time, const Value& max_time, const Value& owner, const Value& func,
                              const Value& params = {});
// Shows the amount between the sums as it stands at the server time now, linearly from startTime to endTime
// (epoch milliseconds), then runs the shown number on to endSum at endTime.
void setMockProgressiveJackpot(const EntityRef& textEnt, std::optional<double> startTime, std::optional<double> endTime,
                               std::optional<double> startSum, std::optional<double> endSum);
// Turns the background music off (`toPlay` false) or back on around a feature with its own. In the lobby the
// answer is whether the lobby music was muted before the call: pass it back as `userBGMute` when the feature
// ends. At a machine, and under the desktop runner (RUNNING_IN_WEXO), the answer is nothing.
std::optional<bool> handleBGSounds(bool toPlay, const Value& userBGMute = {});

// The module body of "UxUtils": binds the host modules the functions use, and gives the functions and constants.
Value loadUxUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::UxUtils
