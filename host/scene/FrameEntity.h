#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "host/modules/Entity.h"
#include "host/scene/EntityProps.h"
#include "host/scene/Geometry.h"
#include "host/scene/SceneFile.h"
#include "runtime/ScriptState.h"

namespace host {

class FrameScene;
class SceneWorld;

// The desktop scene model's entity. Its tree links, counts and clock data are kept here and changed by the
// world's parts (EntityTree, SceneClock); what it shows is its EntityProps. Every script call is journalled under
// "Entity", the entity first.
class FrameEntity : public Entity {
protected:
    Journal* handleJournal() const override;
    bool offersPicHolderCopy() override;
    bool doIsValid() override;
    runtime::Value doId() override;
    runtime::Value doParentId() override;
    std::shared_ptr<Scene> doGetScene() override;
    std::shared_ptr<Entity> doGet(const runtime::Value& childId) override;
    runtime::TableRef doGetAll(const runtime::Value& prefix) override;
    void doAddChild(const std::shared_ptr<Entity>& child) override;
    void doRemoveChild(const std::shared_ptr<Entity>& child) override;
    void doRemoveFromParent() override;
    void doAddRef() override;
    void doRelease() override;

    bool doVisible() override;
    void doSetVisible(const runtime::Value& shown) override;
    double doAlpha() override;
    void doSetAlpha(const runtime::Value& value) override;
    double doX() override;
    void doSetX(const runtime::Value& value) override;
    double doY() override;
    void doSetY(const runtime::Value& value) override;
    runtime::TableRef doPosition() override;
    void doSetPosition(const runtime::Value& x, const runtime::Value& y) override;
    runtime::TableRef doGetAbsolutePosition() override;
    runtime::TableRef doSize() override;
    void doSetSize(const runtime::Value& w, const runtime::Value& h) override;
    double doWidth() override;
    double doHeight() override;
    runtime::TableRef doScale() override;
    void doSetScale(const runtime::Value& w, const runtime::Value& h) override;
    runtime::TableRef doPivot() override;
    void doSetPivot(const runtime::Value& x, const runtime::Value& y) override;
    runtime::TableRef doGetBounds() override;
    double doGetZOrder() override;
    void doSetZOrder(const runtime::Value& z) override;
    double doGetLayer() override;
    void doAnchorToPointWithPercentageOffset(const runtime::Value& point, const runtime::Value& dx,
                                             const runtime::Value& dy, const runtime::Value& flag) override;
    void doAnchorToPointWithPixelOffset(const runtime::Value& point, const runtime::Value& dx, const runtime::Value& dy,
                                        const runtime::Value& flag) override;
    void doAnchorTemplateChildren() override;

    void doSetState(const runtime::Value& stateId) override;
    runtime::Value doGetState() override;
    bool doHasState(const runtime::Value& stateId) override;
    void doAddStateEndEventListener(const runtime::Value& owner, const runtime::FunctionRef& callback) override;
    void doRemoveStateEndEventListener() override;
    void doPlayAnimations(const runtime::Value& animationId, const runtime::Value& findBeforePlaying) override;
    void doSetChildState(const runtime::Value& childId, const runtime::Value& stateId) override;
    runtime::Value doGetChildState(const runtime::Value& childId) override;
    void doSetChildVisible(const runtime::Value& childId, const runtime::Value& shown) override;

    void doAddEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                            const runtime::FunctionRef& callback, const runtime::Value& listenerId) override;
    void doRemoveButtonClickEventListener(const runtime::Value& buttonId) override;
    void doSetButtonLabel(const runtime::Value& buttonId, const runtime::Value& label) override;
    void doSetButtonState(const runtime::Value& stateOrButtonId, const runtime::Value& state) override;
    runtime::Value doGetButtonState() override;

    void doSetStringWithParams(const runtime::Value& text, const runtime::Value& flag,
                               const runtime::Value& charSpacing) override;
    void doSetNumberWithParams(const runtime::Value& number, const runtime::Value& flag,
                               const runtime::Value& charSpacing, const runtime::Value& flag2) override;
    void doSetNumberWithTween(const runtime::Value& target, const runtime::Value& seconds,
                              const runtime::Value& params) override;
    void doSetMultiLine(const runtime::Value& on) override;
    void doSetChildLabel(const runtime::Value& childId, const runtime::Value& text) override;
    runtime::Value doGetText() override;
    double doGetCharSpacing() override;
    void doSetCharSpacing(const runtime::Value& spacing) override;
    double doGetCharSpacingByEntity(const runtime::Value& entityId) override;
    double doGetTextWidth() override;

    bool doIsPicHolder() override;
    bool doSetPicture(const runtime::Value& path) override;
    void doRemovePicture() override;
    runtime::Value doGetPicture() override;
    bool doSetPicHolderFromPicHolder(const std::shared_ptr<Entity>& holder) override;
    bool doSetPicHolderUserImage(const runtime::Value& holderId, const runtime::Value& userId,
                                 const runtime::Value& flag) override;
    bool doSetImageUrl(const runtime::Value& holderId, const runtime::Value& url) override;
    bool doAttachUserImageByBundleId(const runtime::Value& bundleId, const runtime::Value& userId) override;
    bool doAttachUserImageFromCacheByUrl(const runtime::Value& url) override;
    void doSetCenterTexture(const runtime::Value& on) override;
    bool doCreateFromCache(const runtime::Value& path, const runtime::Value& flag) override;

    void doSetClipping(const runtime::Value& on) override;
    bool doIsClipping() override;
    void doSetMask(const runtime::Value& maskEntity) override;
    std::shared_ptr<Entity> doGetMask() override;

    void doSetScrollOffset(const runtime::Value& x, const runtime::Value& y) override;
    runtime::TableRef doGetScrollOffset() override;
    runtime::TableRef doGetContentSize() override;

    void doTweenPosition(const runtime::Value& x, const runtime::Value& y, const runtime::Value& seconds,
                         const runtime::Value& ease) override;
    void doTweenScale(const runtime::Value& w, const runtime::Value& h, const runtime::Value& seconds,
                      const runtime::Value& ease) override;
    void doTweenAlpha(const runtime::Value& alpha, const runtime::Value& seconds, const runtime::Value& ease) override;
    void doStopTweens() override;

public:
    void setAlphaFromTween(double alpha) override;

    // For the host and tests; not journalled.
    bool released() const { return released_; }
    int refs() const { return refs_; }
    const EntityProps& props() const { return props_; }
    EntityProps& props() { return props_; }
    const std::string& entityId() const { return props_.id; }
    const std::string& buttonKey() const { return key_; }
    std::shared_ptr<FrameScene> scene() const { return scene_.lock(); }
    std::shared_ptr<FrameEntity> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<FrameEntity>>& children() const { return children_; }
    bool isTop() const { return root_; }
    // From entity-local points to scene points, through every parent.
    Transform toScene() const;
    Rect bounds() const;
    // The part of the entity its clipping parents and masks let show, or nothing when none does.
    std::optional<Rect> visibleArea() const;
    bool shownOnScreen() const;  // visible with every parent
    // The entity below (or itself) with that id.
    std::shared_ptr<FrameEntity> find(const runtime::Value& id);
    std::shared_ptr<FrameEntity> findSelfOrBelow(const runtime::Value& id);
    // Children in drawing order, lowest first.
    std::vector<std::shared_ptr<FrameEntity>> drawOrder() const;
    // The farthest its content reaches, in its own points, at least its own size.
    Size contentSize() const;
    runtime::TableRef eventRecord() const;
    // The entities below whose id begins with the prefix, or null for none.
    runtime::TableRef collect(const runtime::Value& prefix);
    // False, changing nothing, for a state the entity lacks.
    bool trySetState(const runtime::Value& stateId);
    // False, changing nothing, for an address that is not http or https.
    bool tryImageUrl(const runtime::Value& url);
    void showNumber(double n);
    // The scroll offset, kept within the content on the axes the entity scrolls (0 on the others).
    void scrollTo(double x, double y);
    // The file's anchor, when it gives one.
    void applyAnchor();
    void anchorAt(const Anchor& anchor);

    // Tree and counts: EntityTree's; clock: SceneClock's.
    struct StateRun {
        std::optional<std::string> state;
        double startedAt = 0;
        size_t nextCue = 0;
        bool running = false;
        unsigned long serial = 0;
        unsigned long startTick = 0;  // a state set while the frame moves states waits for the next frame
        bool ticking = false;         // listed among the entities the frame moves
    };
    std::weak_ptr<SceneWorld> world_;
    std::weak_ptr<FrameScene> scene_;
    std::weak_ptr<FrameEntity> parent_;
    std::vector<std::shared_ptr<FrameEntity>> children_;
    std::weak_ptr<FrameEntity> mask_;
    std::string key_;  // the host bus's button key
    unsigned long long serial_ = 0;
    unsigned long long placed_ = 0;  // when it was added to its parent: the drawing order on a tie
    bool root_ = false;
    int refs_ = 0;
    bool released_ = false;
    EntityProps props_;
    std::shared_ptr<const StateMap> states_;
    StateRun run_;
    KeptCallback stateEnd_;  // gone when no longer pending

private:
    // False (after a log line) when the entity is released, or when its host is gone.
    bool live(std::string_view call);
    void complain(std::string_view call, const std::string& problem) const;
    // The call's numbers, or nothing after a log line naming what they should have been.
    template <size_t N>
    std::optional<std::array<double, N>> numbers(std::string_view call, const std::array<runtime::Value, N>& args,
                                                 std::string_view what);
    // A child below (or this entity) for a call that names one, or null after a log line.
    std::shared_ptr<FrameEntity> named(std::string_view call, const runtime::Value& id, std::string_view what);
    // Units of the scene's calls: points, or fractions of the target resolution.
    Size unit() const;
    void setStateNow(const std::string& stateId);
    void anchorTo(std::string_view call, const runtime::Value& point, const runtime::Value& dx,
                  const runtime::Value& dy, bool percent);
    bool showPicture(const std::optional<std::string>& file);
    void tween(std::string_view call, int kind, const runtime::Value& a, const runtime::Value& b,
               const runtime::Value& seconds, const runtime::Value& ease);
    std::shared_ptr<SceneWorld> world() const { return world_.lock(); }
};

}  // namespace host
