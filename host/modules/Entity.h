#pragma once

#include <memory>
#include <string_view>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace host {

class Scene;

// An entity of a host scene, as scripts hold it. The handle is weak: the entity lives by its reference count
// (host/scene/README.md, "Handles and references"), and every call on a released one is a no-op with a log line
// (isValid tells beforehand). Positions are in the scene's coordinates, as fractions of its target resolution when
// the scene uses normalised coordinates.
class Entity : public runtime::Object {
public:
    std::string_view className() const override { return "Entity"; }
    bool isHostData() const override { return true; }

    virtual bool isValid() = 0;
    virtual runtime::Value id() = 0;
    // The parent's id, nothing at the top of the scene.
    virtual runtime::Value parentId() = 0;
    virtual std::shared_ptr<Scene> getScene() = 0;
    // `get` and `getAll` search the whole tree below, depth first, in child order.
    virtual std::shared_ptr<Entity> get(const runtime::Value& childId) = 0;
    // The entities below whose id begins with the prefix, or null when there are none.
    virtual runtime::TableRef getAll(const runtime::Value& prefix) = 0;

    // References: addChild adds the parent's (a child that had a parent moves with that parent's), removeChild
    // and removeFromParent drop it, addRef adds one, release drops one.
    virtual void addChild(const std::shared_ptr<Entity>& child) = 0;
    virtual void removeChild(const std::shared_ptr<Entity>& child) = 0;
    virtual void removeFromParent() = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;

    // Look and place.
    virtual bool visible() = 0;
    virtual void visible(const runtime::Value& shown) = 0;
    virtual double alpha() = 0;
    virtual void alpha(const runtime::Value& value) = 0;
    virtual double x() = 0;
    virtual void x(const runtime::Value& value) = 0;
    virtual double y() = 0;
    virtual void y(const runtime::Value& value) = 0;
    // Record `x`, `y`: where the entity's pivot lies in its parent.
    virtual runtime::TableRef position() = 0;
    virtual void position(const runtime::Value& x, const runtime::Value& y) = 0;
    // The pivot in scene coordinates, through the parents' positions, scales, pivots and scroll offsets.
    virtual runtime::TableRef getAbsolutePosition() = 0;
    // Record `w`, `h`, unscaled.
    virtual runtime::TableRef size() = 0;
    virtual void setSize(const runtime::Value& w, const runtime::Value& h) = 0;
    virtual double width() = 0;
    virtual double height() = 0;
    // Record `w`, `h`; one value scales both ways.
    virtual runtime::TableRef scale() = 0;
    virtual void scale(const runtime::Value& w, const runtime::Value& h = {}) = 0;
    // Record `x`, `y`: the point of the entity its position places, as fractions of its size (0, 0: top left).
    virtual runtime::TableRef pivot() = 0;
    virtual void setPivot(const runtime::Value& x, const runtime::Value& y) = 0;
    // Record `x`, `y`, `w`, `h`: the entity's rectangle in scene coordinates.
    virtual runtime::TableRef getBounds() = 0;
    // Drawing order among siblings (among the entities of a layer at the top of a scene): lower first, then in
    // the order they were added.
    virtual double getZOrder() = 0;
    virtual void setZOrder(const runtime::Value& z) = 0;
    virtual double getLayer() = 0;
    // Moves the entity so that its own named point ("left", "right", "top", "bottom", "center", "topLeft", ...)
    // lies on that point of its parent (of the scene for one at the top) plus the offsets: fractions of the
    // parent's size, or points. The flag is the engine's and only journalled.
    virtual void anchorToPointWithPercentageOffset(const runtime::Value& point, const runtime::Value& dx,
                                                   const runtime::Value& dy, const runtime::Value& flag = {}) = 0;
    virtual void anchorToPointWithPixelOffset(const runtime::Value& point, const runtime::Value& dx,
                                              const runtime::Value& dy, const runtime::Value& flag = {}) = 0;
    // Applies the anchors the scene file gives the entities below.
    virtual void anchorTemplateChildren() = 0;

    // Animation states. Setting the current state restarts it; a state the entity lacks changes nothing.
    virtual void setState(const runtime::Value& stateId) = 0;
    virtual runtime::Value getState() = 0;
    virtual bool hasState(const runtime::Value& stateId) = 0;
    // One listener per entity, replaced by each registration; called (owner, record `dispatcherId`, `parentId`,
    // `stateId`) at every end of a state until removed.
    virtual void addStateEndEventListener(const runtime::Value& owner, const runtime::FunctionRef& callback) = 0;
    virtual void removeStateEndEventListener() = 0;
    // Sets the state on this entity and on every entity below that has it.
    virtual void playAnimations(const runtime::Value& animationId, const runtime::Value& findBeforePlaying = {}) = 0;
    virtual void setChildState(const runtime::Value& childId, const runtime::Value& stateId) = 0;
    virtual runtime::Value getChildState(const runtime::Value& childId) = 0;
    virtual void setChildVisible(const runtime::Value& childId, const runtime::Value& shown) = 0;

    // Buttons. The button is found below this entity, or is the entity itself. A click calls back with (owner,
    // record): `dispatcherId` the button's id, `parentId` the id of its parent.
    virtual void addEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                                  const runtime::FunctionRef& callback, const runtime::Value& listenerId = {}) = 0;
    // Without an id: this entity's own click listeners.
    virtual void removeButtonClickEventListener(const runtime::Value& buttonId = {}) = 0;
    virtual void setButtonLabel(const runtime::Value& buttonId, const runtime::Value& label) = 0;
    // One argument: this entity's button state; two: the state of the named button below.
    virtual void setButtonState(const runtime::Value& stateOrButtonId, const runtime::Value& state = {}) = 0;
    virtual runtime::Value getButtonState() = 0;

    // Texts. The flag arguments are the engine's and only journalled; a given spacing becomes the entity's.
    virtual void setStringWithParams(const runtime::Value& text, const runtime::Value& flag = {},
                                     const runtime::Value& charSpacing = {}) = 0;
    // Whole numbers show with digit grouping ("1,234").
    virtual void setNumberWithParams(const runtime::Value& number, const runtime::Value& flag = {},
                                     const runtime::Value& charSpacing = {}, const runtime::Value& flag2 = {}) = 0;
    // Runs the shown number to the target over `seconds` on the frame clock, with the record's `easeFunc`.
    virtual void setNumberWithTween(const runtime::Value& target, const runtime::Value& seconds,
                                    const runtime::Value& params = {}) = 0;
    virtual void setMultiLine(const runtime::Value& on) = 0;
    virtual void setChildLabel(const runtime::Value& childId, const runtime::Value& text) = 0;
    virtual runtime::Value getText() = 0;
    virtual double getCharSpacing() = 0;
    virtual void setCharSpacing(const runtime::Value& spacing) = 0;
    // The spacing the scene file gives that entity below, 0 when none.
    virtual double getCharSpacingByEntity(const runtime::Value& entityId) = 0;
    // Characters times the entity's character width, plus the spacing between them.
    virtual double getTextWidth() = 0;

    // Pictures. A picture is a file of the app's own or of the download cache; a picture holder keeps its
    // picture in a child, "m_pic" by convention. The calls that can fail answer whether a picture is shown.
    virtual bool isPicHolder() = 0;
    virtual bool setPicture(const runtime::Value& path) = 0;
    virtual void removePicture() = 0;
    // The file shown, or nothing.
    virtual runtime::Value getPicture() = 0;
    virtual bool setPicHolderFromPicHolder(const std::shared_ptr<Entity>& holder) = 0;
    // The player's own picture (with `flag` true the player's flag) in the child `holderId`.
    virtual bool setPicHolderUserImage(const runtime::Value& holderId, const runtime::Value& userId,
                                       const runtime::Value& flag = {}) = 0;
    // The child `holderId` loads its picture from an http or https address.
    virtual bool setImageUrl(const runtime::Value& holderId, const runtime::Value& url) = 0;
    virtual bool attachUserImageByBundleId(const runtime::Value& bundleId, const runtime::Value& userId = {}) = 0;
    virtual bool attachUserImageFromCacheByUrl(const runtime::Value& url) = 0;
    virtual void setCenterTexture(const runtime::Value& on) = 0;
    virtual bool createFromCache(const runtime::Value& path, const runtime::Value& flag = {}) = 0;

    // Masks and clipping: a clipping entity shows what lies below it only inside its own rectangle; a mask shows
    // this entity and what lies below it only inside the mask entity's rectangle.
    virtual void setClipping(const runtime::Value& on) = 0;
    virtual bool isClipping() = 0;
    virtual void setMask(const runtime::Value& maskEntity) = 0;
    virtual std::shared_ptr<Entity> getMask() = 0;

    // Scroll content: a scrolling entity clips its children and shifts them by its offset, which stays between
    // 0 and the content's size less the entity's own on each axis it scrolls. Records `x`, `y` and `w`, `h`.
    virtual void setScrollOffset(const runtime::Value& x, const runtime::Value& y) = 0;
    virtual runtime::TableRef getScrollOffset() = 0;
    virtual runtime::TableRef getContentSize() = 0;

    // Tweens on the frame clock, from the present value; a new one replaces the running one of its kind, and
    // setting the value directly stops it. Eases as the Tweener's.
    virtual void tweenPosition(const runtime::Value& x, const runtime::Value& y, const runtime::Value& seconds,
                               const runtime::Value& ease = {}) = 0;
    virtual void tweenScale(const runtime::Value& w, const runtime::Value& h, const runtime::Value& seconds,
                            const runtime::Value& ease = {}) = 0;
    virtual void tweenAlpha(const runtime::Value& alpha, const runtime::Value& seconds,
                            const runtime::Value& ease = {}) = 0;
    virtual void stopTweens() = 0;

    // For the Tweener's alpha tweens: not journalled, nothing on a released entity.
    virtual void setAlphaFromTween(double alpha) = 0;
};

}  // namespace host
