/*
 * Turns four bus events into picture downloads. The handlers work out which users are concerned
 * and pass each id to downloadPic, which looks up the user's bigPicUrl and gives it to the LRU
 * service. init creates the service and subscribes, and destroy undoes both. The handlers share
 * myVindelId to leave out the signed-in player, whose picture onAvatarSet requests.
 */
#include "features/BigProfilePicFolder/BigProfilePic.h"

#include "features/orvo/orvo/service/LruResourcesService.h"
#include "host/modules/Events.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/Users.h"
#include "host/modules/VindelEngine.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

constexpr const char* kAvatarSet = "CVindelAvatarHandler_avatar_set_event";
constexpr const char* kMachineOpened = "EVENT_GAME_DISPLAYED";
constexpr const char* kUserProfile = "USER_PROFILE_EVENT";
constexpr const char* kDownloadPic = "BIG_PROFILE_DOWNLOAD_PIC_EVENT";

}  // namespace

void BigProfilePic::init(const runtime::TableRef& params) {
    // All four subscriptions use this id, and onAvatarSet and destroy have to pass the same value
    // for their removals to match.
    listenerId = params ? params->get("scriptName") : Value();
    myVindelId = Value();
    service = runtime::make<LRUResourcesService>(Table::make());
    // The service is set up before the first subscription, so an event that arrives straight away
    // already has something to download with.
    service->initLRU(kMaxSize, kClearPercentage, kLocalCacheKey, kCacheTopic);
    auto events = hostModule<host::Events>("BigProfilePic:init");
    if (!events) return;
    Value self(this->self<BigProfilePic>());
    using B = BigProfilePic;
    events->listenTo(kAvatarSet, self, Function::method<&B::onAvatarSet>("onAvatarSet"), listenerId);
    events->listenTo(kMachineOpened, self, Function::method<&B::onMachineOpened>("onMachineOpened"), listenerId);
    events->listenTo(kUserProfile, self, Function::method<&B::onUserProfileEvent>("onUserProfileEvent"), listenerId);
    events->listenTo(kDownloadPic, self, Function::method<&B::onBigProfileDownloadPic>("onBigProfileDownloadPic"),
                     listenerId);
}

void BigProfilePic::destroy() {
    if (auto events = hostModule<host::Events>())
        for (const char* id : {kAvatarSet, kMachineOpened, kUserProfile, kDownloadPic})
            events->removeEventListener(id, listenerId);
    if (service) service->releaseLRU();
    // With the service gone, downloadPic returns at its first check, so a late call starts
    // nothing.
    service.reset();
}

void BigProfilePic::onAvatarSet(const Value&) {
    // The event is handled once: the listener is dropped at the first one, so later avatar changes
    // do not lead here.
    if (auto events = hostModule<host::Events>()) events->removeEventListener(kAvatarSet, listenerId);
    if (myVindelId.isNil())
        if (auto users = hostModule<host::Users>("BigProfilePic:onAvatarSet")) myVindelId = users->getMyVindelId();
    downloadPic(myVindelId);
}

void BigProfilePic::onMachineOpened(const Value&) {
    auto vindel = hostModule<host::VindelEngine>("BigProfilePic:onMachineOpened");
    auto group = vindel ? vindel->getActiveGroupUsers() : nullptr;
    if (!group) {
        log("active group returned nil");
        return;
    }
    group->forEach([&](const Value&, const Value& userId) {
        // Until the avatar event has set myVindelId it is nil and matches no user id, so the
        // player's own picture is requested here as well.
        if (userId != myVindelId) downloadPic(userId);
    });
}

void BigProfilePic::onUserProfileEvent(const Value& event) {
    Value type = runtime::field(event, "type"), userId = runtime::field(event, "userId");
    // The tests on the event itself come first, so other event types cost no host lookups.
    if (type != Value("userJoined") || userId == myVindelId) return;
    auto slots = hostModule<host::SlotsGame>("BigProfilePic:onUserProfileEvent");
    if (!slots || !slots->isActiveGame()) return;
    auto users = hostModule<host::Users>("BigProfilePic:onUserProfileEvent");
    if (users && users->isUserInMyGroup(userId)) downloadPic(userId);
}

void BigProfilePic::onBigProfileDownloadPic(const Value& event) {
    Value userId = runtime::field(event, "userId");
    // A request without a userId is ignored silently, before downloadPic could log it as a failed
    // lookup.
    if (!userId.isNil()) downloadPic(userId);
}

void BigProfilePic::downloadPic(const Value& userId) {
    if (!service) return;
    auto users = hostModule<host::Users>("BigProfilePic:downloadPic");
    auto data = users ? users->getData(userId) : nullptr;
    if (!data) {
        log("Error downloading pic. getting data for userId returned nil");
        return;
    }
    Value url = data->get("bigPicUrl");
    if (url.isNil()) {
        log("Error downloading pic. userData bigPicUrl is nil");
        return;
    }
    // User records come from other players: a URL that is no text is refused here, the rest by the downloader.
    if (!url.isString()) {
        logError("BigProfilePic:downloadPic - bigPicUrl is no text", url);
        return;
    }
    service->downloadResource(url.asString(), Value(), kCategory);
}

}  // namespace orvo
