#pragma once

#include <memory>
#include <string_view>

#include "host/HostModule.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace host {

class Scene;

// An entity of a host scene, as scripts hold it. The handle is weak: the entity lives by its reference count
// (host/scene/README.md, "Handles and references"), and every call on a released one is a no-op with a log line
// (isValid tells beforehand). Positions are in the scene's coordinates, as fractions of its target resolution when
// the scene uses normalised coordinates.
class Entity : public JournalledHandle<Entity> {
public:
    Entity() : JournalledHandle("Entity") {}

    bool isValid() { return journalled("isValid", &Entity::doIsValid); }
    runtime::Value id() { return journalled("id", &Entity::doId); }
    // The parent's id, nothing at the top of the scene.
    runtime::Value parentId() { return journalled("parentId", &Entity::doParentId); }
    std::shared_ptr<Scene> getScene() { return journalled("getScene", &Entity::doGetScene); }
    // `get` and `getAll` search the whole tree below, depth first, in child order.
    std::shared_ptr<Entity> get(const runtime::Value& childId) { return journalled("get", &Entity::doGet, childId); }
    // The entities below whose id begins with the prefix, or null when there are none.
    runtime::TableRef getAll(const runtime::Value& prefix) { return journalled("getAll", &Entity::doGetAll, prefix); }

    // References: addChild adds the parent's (a child that had a parent moves with that parent's), removeChild
    // and removeFromParent drop it, addRef adds one, release drops one.
    void addChild(const std::shared_ptr<Entity>& child) { journalled("addChild", &Entity::doAddChild, child); }
    void removeChild(const std::shared_ptr<Entity>& child) { journalled("removeChild", &Entity::doRemoveChild, child); }
    void removeFromParent() { journalled("removeFromParent", &Entity::doRemoveFromParent); }
    void addRef() { journalled("addRef", &Entity::doAddRef); }
    void release() { journalled("release", &Entity::doRelease); }

    // Look and place.
    bool visible() { return journalled("visible", &Entity::doVisible); }
    void visible(const runtime::Value& shown) { journalled("visible", &Entity::doSetVisible, shown); }
    double alpha() { return journalled("alpha", &Entity::doAlpha); }
    void alpha(const runtime::Value& value) { journalled("alpha", &Entity::doSetAlpha, value); }
    double x() { return journalled("x", &Entity::doX); }
    void x(const runtime::Value& value) { journalled("x", &Entity::doSetX, value); }
    double y() { return journalled("y", &Entity::doY); }
    void y(const runtime::Value& value) { journalled("y", &Entity::doSetY, value); }
    // Record `x`, `y`: where the entity's pivot lies in its parent.
    runtime::TableRef position() { return journalled("position", &Entity::doPosition); }
    void position(const runtime::Value& x, const runtime::Value& y) {
        journalled("position", &Entity::doSetPosition, x, y);
    }
    // The pivot in scene coordinates, through the parents' positions, scales, pivots and scroll offsets.
    runtime::TableRef getAbsolutePosition() {
        return journalled("getAbsolutePosition", &Entity::doGetAbsolutePosition);
    }
    // Record `w`, `h`, unscaled.
    runtime::TableRef size() { return journalled("size", &Entity::doSize); }
    void setSize(const runtime::Value& w, const runtime::Value& h) { journalled("setSize", &Entity::doSetSize, w, h); }
    double width() { return journalled("width", &Entity::doWidth); }
    double height() { return journalled("height", &Entity::doHeight); }
    // Record `w`, `h`; one value scales both ways.
    runtime::TableRef scale() { return journalled("scale", &Entity::doScale); }
    void scale(const runtime::Value& w, const runtime::Value& h = {}) {
        journalled("scale", &Entity::doSetScale, w, h);
    }
    // Record `x`, `y`: the point of the entity its position places, as fractions of its size (0, 0: top left).
    runtime::TableRef pivot() { return journalled("pivot", &Entity::doPivot); }
    void setPivot(const runtime::Value& x, const runtime::Value& y) {
        journalled("setPivot", &Entity::doSetPivot, x, y);
    }
    // Record `x`, `y`, `w`, `h`: the entity's rectangle in scene coordinates.
    runtime::TableRef getBounds() { return journalled("getBounds", &Entity::doGetBounds); }
    // Drawing order among siblings (among the entities of a layer at the top of a scene): lower first, then in
    // the order they were added.
    double getZOrder() { return journalled("getZOrder", &Entity::doGetZOrder); }
    void setZOrder(const runtime::Value& z) { journalled("setZOrder", &Entity::doSetZOrder, z); }
    double getLayer() { return journalled("getLayer", &Entity::doGetLayer); }
    // Moves the entity so that its own named point ("left", "right", "top", "bottom", "center", "topLeft", ...)
    // lies on that point of its parent (of the scene for one at the top) plus the offsets: fractions of the
    // parent's size, or points. The flag is the engine's and only journalled.
    void anchorToPointWithPercentageOffset(const runtime::Value& point, const runtime::Value& dx,
                                           const runtime::Value& dy, const runtime::Value& flag = {}) {
        journalled("anchorToPointWithPercentageOffset", &Entity::doAnchorToPointWithPercentageOffset, point, dx, dy,
                   flag);
    }
    void anchorToPointWithPixelOffset(const runtime::Value& point, const runtime::Value& dx, const runtime::Value& dy,
                                      const runtime::Value& flag = {}) {
        journalled("anchorToPointWithPixelOffset", &Entity::doAnchorToPointWithPixelOffset, point, dx, dy, flag);
    }
    // Applies the anchors the scene file gives the entities below.
    void anchorTemplateChildren() { journalled("anchorTemplateChildren", &Entity::doAnchorTemplateChildren); }

    // Animation states. Setting the current state restarts it; a state the entity lacks changes nothing.
    void setState(const runtime::Value& stateId) { journalled("setState", &Entity::doSetState, stateId); }
    runtime::Value getState() { return journalled("getState", &Entity::doGetState); }
    bool hasState(const runtime::Value& stateId) { return journalled("hasState", &Entity::doHasState, stateId); }
    // One listener per entity, replaced by each registration; called (owner, record `dispatcherId`, `parentId`,
    // `stateId`) at every end of a state until removed.
    void addStateEndEventListener(const runtime::Value& owner, const runtime::FunctionRef& callback) {
        journalled("addStateEndEventListener", &Entity::doAddStateEndEventListener, owner, callback);
    }
    void removeStateEndEventListener() {
        journalled("removeStateEndEventListener", &Entity::doRemoveStateEndEventListener);
    }
    // Sets the state on this entity and on every entity below that has it.
    void playAnimations(const runtime::Value& animationId, const runtime::Value& findBeforePlaying = {}) {
        journalled("playAnimations", &Entity::doPlayAnimations, animationId, findBeforePlaying);
    }
    void setChildState(const runtime::Value& childId, const runtime::Value& stateId) {
        journalled("setChildState", &Entity::doSetChildState, childId, stateId);
    }
    runtime::Value getChildState(const runtime::Value& childId) {
        return journalled("getChildState", &Entity::doGetChildState, childId);
    }
    void setChildVisible(const runtime::Value& childId, const runtime::Value& shown) {
        journalled("setChildVisible", &Entity::doSetChildVisible, childId, shown);
    }

    // Buttons. The button is found below this entity, or is the entity itself. A click calls back with (owner,
    // record): `dispatcherId` the button's id, `parentId` the id of its parent.
    void addEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                          const runtime::FunctionRef& callback, const runtime::Value& listenerId = {}) {
        journalled("addEventListener", &Entity::doAddEventListener, buttonId, owner, callback, listenerId);
    }
    // Without an id: this entity's own click listeners.
    void removeButtonClickEventListener(const runtime::Value& buttonId = {}) {
        journalled("removeButtonClickEventListener", &Entity::doRemoveButtonClickEventListener, buttonId);
    }
    void setButtonLabel(const runtime::Value& buttonId, const runtime::Value& label) {
        journalled("setButtonLabel", &Entity::doSetButtonLabel, buttonId, label);
    }
    // One argument: this entity's button state; two: the state of the named button below.
    void setButtonState(const runtime::Value& stateOrButtonId, const runtime::Value& state = {}) {
        journalled("setButtonState", &Entity::doSetButtonState, stateOrButtonId, state);
    }
    runtime::Value getButtonState() { return journalled("getButtonState", &Entity::doGetButtonState); }

    // Texts. The flag arguments are the engine's and only journalled; a given spacing becomes the entity's.
    void setStringWithParams(const runtime::Value& text, const runtime::Value& flag = {},
                             const runtime::Value& charSpacing = {}) {
        journalled("setStringWithParams", &Entity::doSetStringWithParams, text, flag, charSpacing);
    }
    // Whole numbers show with digit grouping ("1,234").
    void setNumberWithParams(const runtime::Value& number, const runtime::Value& flag = {},
                             const runtime::Value& charSpacing = {}, const runtime::Value& flag2 = {}) {
        journalled("setNumberWithParams", &Entity::doSetNumberWithParams, number, flag, charSpacing, flag2);
    }
    // Runs the shown number to the target over `seconds` on the frame clock, with the record's `easeFunc`.
    void setNumberWithTween(const runtime::Value& target, const runtime::Value& seconds,
                            const runtime::Value& params = {}) {
        journalled("setNumberWithTween", &Entity::doSetNumberWithTween, target, seconds, params);
    }
    void setMultiLine(const runtime::Value& on) { journalled("setMultiLine", &Entity::doSetMultiLine, on); }
    void setChildLabel(const runtime::Value& childId, const runtime::Value& text) {
        journalled("setChildLabel", &Entity::doSetChildLabel, childId, text);
    }
    runtime::Value getText() { return journalled("getText", &Entity::doGetText); }
    double getCharSpacing() { return journalled("getCharSpacing", &Entity::doGetCharSpacing); }
    void setCharSpacing(const runtime::Value& spacing) {
        journalled("setCharSpacing", &Entity::doSetCharSpacing, spacing);
    }
    // The spacing the scene file gives that entity below, 0 when none.
    double getCharSpacingByEntity(const runtime::Value& entityId) {
        return journalled("getCharSpacingByEntity", &Entity::doGetCharSpacingByEntity, entityId);
    }
    // Characters times the entity's character width, plus the spacing between them.
    double getTextWidth() { return journalled("getTextWidth", &Entity::doGetTextWidth); }

    // Pictures. A picture is a file of the app's own or of the download cache; a picture holder keeps its
    // picture in a child, "m_pic" by convention. The calls that can fail answer whether a picture is shown.
    bool isPicHolder() { return journalled("isPicHolder", &Entity::doIsPicHolder); }
    bool setPicture(const runtime::Value& path) { return journalled("setPicture", &Entity::doSetPicture, path); }
    void removePicture() { journalled("removePicture", &Entity::doRemovePicture); }
    // The file shown, or nothing.
    runtime::Value getPicture() { return journalled("getPicture", &Entity::doGetPicture); }
    bool setPicHolderFromPicHolder(const std::shared_ptr<Entity>& holder) {
        if (!offersPicHolderCopy()) return false;
        return journalled("setPicHolderFromPicHolder", &Entity::doSetPicHolderFromPicHolder, holder);
    }
    // The player's own picture (with `flag` true the player's flag) in the child `holderId`.
    bool setPicHolderUserImage(const runtime::Value& holderId, const runtime::Value& userId,
                               const runtime::Value& flag = {}) {
        return journalled("setPicHolderUserImage", &Entity::doSetPicHolderUserImage, holderId, userId, flag);
    }
    // The child `holderId` loads its picture from an http or https address.
    bool setImageUrl(const runtime::Value& holderId, const runtime::Value& url) {
        return journalled("setImageUrl", &Entity::doSetImageUrl, holderId, url);
    }
    bool attachUserImageByBundleId(const runtime::Value& bundleId, const runtime::Value& userId = {}) {
        return journalled("attachUserImageByBundleId", &Entity::doAttachUserImageByBundleId, bundleId, userId);
    }
    bool attachUserImageFromCacheByUrl(const runtime::Value& url) {
        return journalled("attachUserImageFromCacheByUrl", &Entity::doAttachUserImageFromCacheByUrl, url);
    }
    void setCenterTexture(const runtime::Value& on) { journalled("setCenterTexture", &Entity::doSetCenterTexture, on); }
    bool createFromCache(const runtime::Value& path, const runtime::Value& flag = {}) {
        return journalled("createFromCache", &Entity::doCreateFromCache, path, flag);
    }

    // Masks and clipping: a clipping entity shows what lies below it only inside its own rectangle; a mask shows
    // this entity and what lies below it only inside the mask entity's rectangle.
    void setClipping(const runtime::Value& on) { journalled("setClipping", &Entity::doSetClipping, on); }
    bool isClipping() { return journalled("isClipping", &Entity::doIsClipping); }
    void setMask(const runtime::Value& maskEntity) { journalled("setMask", &Entity::doSetMask, maskEntity); }
    std::shared_ptr<Entity> getMask() { return journalled("getMask", &Entity::doGetMask); }

    // Scroll content: a scrolling entity clips its children and shifts them by its offset, which stays between
    // 0 and the content's size less the entity's own on each axis it scrolls. Records `x`, `y` and `w`, `h`.
    void setScrollOffset(const runtime::Value& x, const runtime::Value& y) {
        journalled("setScrollOffset", &Entity::doSetScrollOffset, x, y);
    }
    runtime::TableRef getScrollOffset() { return journalled("getScrollOffset", &Entity::doGetScrollOffset); }
    runtime::TableRef getContentSize() { return journalled("getContentSize", &Entity::doGetContentSize); }

    // Tweens on the frame clock, from the present value; a new one replaces the running one of its kind, and
    // setting the value directly stops it. Eases as the Tweener's.
    void tweenPosition(const runtime::Value& x, const runtime::Value& y, const runtime::Value& seconds,
                       const runtime::Value& ease = {}) {
        journalled("tweenPosition", &Entity::doTweenPosition, x, y, seconds, ease);
    }
    void tweenScale(const runtime::Value& w, const runtime::Value& h, const runtime::Value& seconds,
                    const runtime::Value& ease = {}) {
        journalled("tweenScale", &Entity::doTweenScale, w, h, seconds, ease);
    }
    void tweenAlpha(const runtime::Value& alpha, const runtime::Value& seconds, const runtime::Value& ease = {}) {
        journalled("tweenAlpha", &Entity::doTweenAlpha, alpha, seconds, ease);
    }
    void stopTweens() { journalled("stopTweens", &Entity::doStopTweens); }

    // For the Tweener's alpha tweens: not journalled, nothing on a released entity.
    virtual void setAlphaFromTween(double alpha) = 0;

protected:
    // Older hosts lack it: then it does nothing and is not journalled.
    virtual bool offersPicHolderCopy() { return true; }
    virtual bool doIsValid() = 0;
    virtual runtime::Value doId() = 0;
    virtual runtime::Value doParentId() = 0;
    virtual std::shared_ptr<Scene> doGetScene() = 0;
    virtual std::shared_ptr<Entity> doGet(const runtime::Value& childId) = 0;
    virtual runtime::TableRef doGetAll(const runtime::Value& prefix) = 0;
    virtual void doAddChild(const std::shared_ptr<Entity>& child) = 0;
    virtual void doRemoveChild(const std::shared_ptr<Entity>& child) = 0;
    virtual void doRemoveFromParent() = 0;
    virtual void doAddRef() = 0;
    virtual void doRelease() = 0;
    virtual bool doVisible() = 0;
    virtual void doSetVisible(const runtime::Value& shown) = 0;
    virtual double doAlpha() = 0;
    virtual void doSetAlpha(const runtime::Value& value) = 0;
    virtual double doX() = 0;
    virtual void doSetX(const runtime::Value& value) = 0;
    virtual double doY() = 0;
    virtual void doSetY(const runtime::Value& value) = 0;
    virtual runtime::TableRef doPosition() = 0;
    virtual void doSetPosition(const runtime::Value& x, const runtime::Value& y) = 0;
    virtual runtime::TableRef doGetAbsolutePosition() = 0;
    virtual runtime::TableRef doSize() = 0;
    virtual void doSetSize(const runtime::Value& w, const runtime::Value& h) = 0;
    virtual double doWidth() = 0;
    virtual double doHeight() = 0;
    virtual runtime::TableRef doScale() = 0;
    virtual void doSetScale(const runtime::Value& w, const runtime::Value& h) = 0;
    virtual runtime::TableRef doPivot() = 0;
    virtual void doSetPivot(const runtime::Value& x, const runtime::Value& y) = 0;
    virtual runtime::TableRef doGetBounds() = 0;
    virtual double doGetZOrder() = 0;
    virtual void doSetZOrder(const runtime::Value& z) = 0;
    virtual double doGetLayer() = 0;
    virtual void doAnchorToPointWithPercentageOffset(const runtime::Value& point, const runtime::Value& dx,
                                                     const runtime::Value& dy, const runtime::Value& flag) = 0;
    virtual void doAnchorToPointWithPixelOffset(const runtime::Value& point, const runtime::Value& dx,
                                                const runtime::Value& dy, const runtime::Value& flag) = 0;
    virtual void doAnchorTemplateChildren() = 0;
    virtual void doSetState(const runtime::Value& stateId) = 0;
    virtual runtime::Value doGetState() = 0;
    virtual bool doHasState(const runtime::Value& stateId) = 0;
    virtual void doAddStateEndEventListener(const runtime::Value& owner, const runtime::FunctionRef& callback) = 0;
    virtual void doRemoveStateEndEventListener() = 0;
    virtual void doPlayAnimations(const runtime::Value& animationId, const runtime::Value& findBeforePlaying) = 0;
    virtual void doSetChildState(const runtime::Value& childId, const runtime::Value& stateId) = 0;
    virtual runtime::Value doGetChildState(const runtime::Value& childId) = 0;
    virtual void doSetChildVisible(const runtime::Value& childId, const runtime::Value& shown) = 0;
    virtual void doAddEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                                    const runtime::FunctionRef& callback, const runtime::Value& listenerId) = 0;
    virtual void doRemoveButtonClickEventListener(const runtime::Value& buttonId) = 0;
    virtual void doSetButtonLabel(const runtime::Value& buttonId, const runtime::Value& label) = 0;
    virtual void doSetButtonState(const runtime::Value& stateOrButtonId, const runtime::Value& state) = 0;
    virtual runtime::Value doGetButtonState() = 0;
    virtual void doSetStringWithParams(const runtime::Value& text, const runtime::Value& flag,
                                       const runtime::Value& charSpacing) = 0;
    virtual void doSetNumberWithParams(const runtime::Value& number, const runtime::Value& flag,
                                       const runtime::Value& charSpacing, const runtime::Value& flag2) = 0;
    virtual void doSetNumberWithTween(const runtime::Value& target, const runtime::Value& seconds,
                                      const runtime::Value& params) = 0;
    virtual void doSetMultiLine(const runtime::Value& on) = 0;
    virtual void doSetChildLabel(const runtime::Value& childId, const runtime::Value& text) = 0;
    virtual runtime::Value doGetText() = 0;
    virtual double doGetCharSpacing() = 0;
    virtual void doSetCharSpacing(const runtime::Value& spacing) = 0;
    virtual double doGetCharSpacingByEntity(const runtime::Value& entityId) = 0;
    virtual double doGetTextWidth() = 0;
    virtual bool doIsPicHolder() = 0;
    virtual bool doSetPicture(const runtime::Value& path) = 0;
    virtual void doRemovePicture() = 0;
    virtual runtime::Value doGetPicture() = 0;
    virtual bool doSetPicHolderFromPicHolder(const std::shared_ptr<Entity>& holder) = 0;
    virtual bool doSetPicHolderUserImage(const runtime::Value& holderId, const runtime::Value& userId,
                                         const runtime::Value& flag) = 0;
    virtual bool doSetImageUrl(const runtime::Value& holderId, const runtime::Value& url) = 0;
    virtual bool doAttachUserImageByBundleId(const runtime::Value& bundleId, const runtime::Value& userId) = 0;
    virtual bool doAttachUserImageFromCacheByUrl(const runtime::Value& url) = 0;
    virtual void doSetCenterTexture(const runtime::Value& on) = 0;
    virtual bool doCreateFromCache(const runtime::Value& path, const runtime::Value& flag) = 0;
    virtual void doSetClipping(const runtime::Value& on) = 0;
    virtual bool doIsClipping() = 0;
    virtual void doSetMask(const runtime::Value& maskEntity) = 0;
    virtual std::shared_ptr<Entity> doGetMask() = 0;
    virtual void doSetScrollOffset(const runtime::Value& x, const runtime::Value& y) = 0;
    virtual runtime::TableRef doGetScrollOffset() = 0;
    virtual runtime::TableRef doGetContentSize() = 0;
    virtual void doTweenPosition(const runtime::Value& x, const runtime::Value& y, const runtime::Value& seconds,
                                 const runtime::Value& ease) = 0;
    virtual void doTweenScale(const runtime::Value& w, const runtime::Value& h, const runtime::Value& seconds,
                              const runtime::Value& ease) = 0;
    virtual void doTweenAlpha(const runtime::Value& alpha, const runtime::Value& seconds,
                              const runtime::Value& ease) = 0;
    virtual void doStopTweens() = 0;
};

}  // namespace host
