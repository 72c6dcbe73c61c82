#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/SceneFile.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace host {

class Scene;
class SceneWorld;

// An entity of a host scene, as scripts hold it.
// - Reference counted: an entity made by createEntity starts with one reference, its creator's; a parent holds
//   each of its children with one more. When the count reaches zero the entity is released: it leaves its
//   parent, its children lose their parent's hold, its listeners go. A released scene releases all its
//   entities at once. Any call on a released entity is a no-op with a log line (isValid tells beforehand).
// - `get` and `getAll` search the whole tree below the entity, depth first, in child order.
// - Button listeners live in the host bus's registry under the listener id they were given, so
//   removeAllEventListeners of Events drops them too. A click calls back with (owner, record): `dispatcherId` is
//   the button's id, `parentId` the id of the button's parent (nothing for an entity at the top of its scene).
// - One state-end listener per entity, replaced by each registration; it is called at every end of a state
//   (owner, record with `dispatcherId`, `parentId`, `stateId`) until removed. Cue points are dispatched on the
//   bus as events named after the cue point, with the same record.
// Every call is journalled under "Entity", the entity first.
class Entity : public runtime::Object {
public:
    std::string_view className() const override { return "Entity"; }
    bool isHostData() const override { return true; }

    bool isValid();
    runtime::Value id();
    runtime::Value parentId();
    std::shared_ptr<Scene> getScene();
    std::shared_ptr<Entity> get(const runtime::Value& childId);
    // The entities below whose id begins with the prefix, or null when there are none.
    runtime::TableRef getAll(const runtime::Value& prefix);
    // A child that had a parent moves, with that parent's hold; a new child gains one reference.
    void addChild(const std::shared_ptr<Entity>& child);
    void removeChild(const std::shared_ptr<Entity>& child);
    void removeFromParent();
    void addRef();
    void release();

    bool visible();
    void visible(const runtime::Value& shown);
    double alpha();
    void alpha(const runtime::Value& value);
    double x();
    void x(const runtime::Value& value);
    double y();
    void y(const runtime::Value& value);
    // Record `x`, `y`.
    runtime::TableRef position();
    void position(const runtime::Value& x, const runtime::Value& y);
    // The position summed over the entity's parents.
    runtime::TableRef getAbsolutePosition();
    // Record `w`, `h`.
    runtime::TableRef size();
    double width();
    double height();
    // Record `w`, `h`; one value scales both ways.
    runtime::TableRef scale();
    void scale(const runtime::Value& w, const runtime::Value& h = {});

    // Restarts the state when it is the current one; a state the entity lacks changes nothing.
    void setState(const runtime::Value& stateId);
    runtime::Value getState();
    bool hasState(const runtime::Value& stateId);
    void addStateEndEventListener(const runtime::Value& owner, const runtime::FunctionRef& callback);
    void removeStateEndEventListener();
    // Sets the state on this entity and on every entity below that has it.
    void playAnimations(const runtime::Value& animationId, const runtime::Value& findBeforePlaying = {});

    // The button is found below this entity (or is the entity itself).
    void addEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                          const runtime::FunctionRef& callback, const runtime::Value& listenerId = {});
    // Without an id: this entity's own click listeners.
    void removeButtonClickEventListener(const runtime::Value& buttonId = {});
    void setButtonLabel(const runtime::Value& buttonId, const runtime::Value& label);
    // One argument: this entity's button state; two: the state of the named button below.
    void setButtonState(const runtime::Value& stateOrButtonId, const runtime::Value& state = {});
    runtime::Value getButtonState();

    // The flag arguments are the engine's and only journalled; a given spacing becomes the entity's.
    void setStringWithParams(const runtime::Value& text, const runtime::Value& flag = {},
                             const runtime::Value& charSpacing = {});
    // Whole numbers show with digit grouping ("1,234").
    void setNumberWithParams(const runtime::Value& number, const runtime::Value& flag = {},
                             const runtime::Value& charSpacing = {}, const runtime::Value& flag2 = {});
    // Runs the shown number linearly to the target over `seconds` on the frame clock.
    void setNumberWithTween(const runtime::Value& target, const runtime::Value& seconds,
                            const runtime::Value& params = {});
    void setMultiLine(const runtime::Value& on);
    void setChildLabel(const runtime::Value& childId, const runtime::Value& text);
    // The shown text, or nothing.
    runtime::Value getText();
    double getCharSpacing();
    // Characters times the entity's character width, plus the spacing between them.
    double getTextWidth();
    bool isPicHolder();

private:
    friend class Scene;
    friend class SceneWorld;
    friend class FrameGameScene;

    struct StateEndListener {
        runtime::Value owner;
        runtime::FunctionRef callback;
        runtime::ScriptState* state = nullptr;
    };
    struct NumberTween {
        double from = 0;
        double to = 0;
        double start = 0;
        double seconds = 0;
    };

    // Journals the call; false (after a log line) when the entity is released or its host is gone.
    bool enter(std::string_view call, runtime::Values args = {});
    std::shared_ptr<Entity> find(const runtime::Value& id);
    std::shared_ptr<Entity> findSelfOrBelow(const runtime::Value& id);
    void collect(const std::string& prefix, const runtime::TableRef& out);
    runtime::Value parentIdValue() const;
    runtime::TableRef eventRecord() const;
    void showNumber(double n);
    void startState(const std::string& stateId);
    void complain(std::string_view call, const std::string& problem) const;

    std::weak_ptr<SceneWorld> world_;
    std::weak_ptr<Scene> scene_;
    std::weak_ptr<Entity> parent_;
    std::vector<std::shared_ptr<Entity>> children_;
    std::string id_;
    std::string key_;  // the host bus's button key
    bool root_ = false;
    int refs_ = 0;
    bool released_ = false;

    double layer_ = 0;
    double x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    double scaleW_ = 1, scaleH_ = 1;
    double alpha_ = 1;
    bool visible_ = true;
    bool button_ = false;
    std::string buttonState_;
    std::optional<std::string> text_;
    double charSpacing_ = 0;
    double fileCharSpacing_ = 0;
    double charWidth_ = 10;
    bool multiLine_ = false;
    bool picHolder_ = false;
    std::optional<double> number_;
    std::optional<NumberTween> numberTween_;
    bool counting_ = false;  // listed among the number tweens the frame moves

    std::map<std::string, StateDef> states_;
    std::optional<std::string> state_;
    double stateStartedAt_ = 0;
    size_t nextCue_ = 0;
    bool stateRunning_ = false;
    unsigned long stateSerial_ = 0;
    unsigned long startTick_ = 0;  // a state set while the frame moves states waits for the next frame
    bool ticking_ = false;         // listed among the entities the frame moves
    std::optional<StateEndListener> stateEnd_;
};

}  // namespace host
