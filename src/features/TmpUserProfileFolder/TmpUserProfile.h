/*
 * Declares an object that is created through init and torn down through destroy, and that keeps
 * what it knows of the bubble in one record, currUP. Its event handlers take untyped runtime
 * values and return nothing, so what an event leads to shows as a change of this state or as a
 * call elsewhere. Opening and closing are each split into a play call and an end-of-animation
 * handler, and the record carries a flag for the closing stretch between the two.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace host {
// Forward declarations are enough here because the header holds these types through shared_ptr; a
// source file that calls into them needs their full definitions.
class Entity;
class Scene;
class TimerHandle;
}  // namespace host

namespace orvo {

// The profile bubble over a player's avatar in a venue: medium when events about players open it, big when an
// avatar (or an open medium bubble) is tapped; at most one at a time, closing by itself after 3 or 8 seconds.
class TmpUserProfile : public runtime::Object, public EntryDestroy {
public:
    static constexpr const char* kListenerId = "TmpUserProfile";
    static constexpr const char* kTemplate = "BubbleTemplate";
    static constexpr double kMediumSeconds = 3;
    static constexpr double kBigSeconds = 8;

    std::string_view className() const override { return "TmpUserProfile"; }
    void init(const runtime::TableRef& params) override;
    void destroy() override;

    void onSceneLoaded(const runtime::Value& result);
    void startActiveMode(const runtime::Value& event);
    void endActiveMode();
    void onTouchEvent(const runtime::Value& event);
    void onUserProfileEvent(const runtime::Value& event);
    void onServerActivityUpdate(const runtime::Value& event);
    void onWinCallout(const runtime::Value& event);
    void onShowFSMPicker(const runtime::Value& event);
    void onJoined(const runtime::Value& event);
    void onShowTreatEvent(const runtime::Value& event);
    void onGameUIHideStarted(const runtime::Value& event);
    void onMyBalloonAppears(const runtime::Value& event);
    void onMyBalloonDisappears(const runtime::Value& event);
    void onBlockUserProfile(const runtime::Value& event);
    void onUnBlockUserProfile(const runtime::Value& event);
    void freeCurrEntityAfterClosed();
    void onTimerEnded();
    void onOpenStateAnimEnded();
    void onCloseStateAnimEnded();

    void playOpen(const std::string& clickFrom, const runtime::Value& type = {});
    // With no argument `sound` is empty, which the body can tell apart from an explicit false.
    void playClose(std::optional<bool> sound = std::nullopt);
    void setParams();
    bool isTouchInMedBoundries(double touchX, double touchY);

    // The bubble shown now; a freed record has every field empty.
    struct CurrentProfile {
        // Shared ownership: the entity lives at least as long as this record points to it, so a
        // record left uncleared keeps it in memory.
        std::shared_ptr<host::Entity> entity;
        std::string prefix;
        std::shared_ptr<host::TimerHandle> timer;
        runtime::Value userId;
        bool isMe = false;
        runtime::TableRef textFieldsParams;
        bool playingCloseAnim = false;
    };

    std::string listenerId = kListenerId;
    std::shared_ptr<host::Scene> scene;
    double scaleX = 1;
    bool isActiveMode = false;
    bool profileBlocked = false;
    // One record and not a list: showing another bubble means overwriting this one.
    CurrentProfile currUP;

private:
    void listenToTouches();
    void removeTouchListener();
    void killTimer();
    void setSmallProfileVisibility(bool visible);
    void setParamsAux(const char* childId, const std::string& text, double charSpace);
    void setZodiacStateAndTXT();
    void reportOpen(const std::string& clickFrom);
    std::string stateOf(const std::shared_ptr<host::Entity>& entity);
    bool destroyed_ = false;
};

}  // namespace orvo
