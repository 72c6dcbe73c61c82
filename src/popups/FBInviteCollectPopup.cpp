/*
 * Shows the reward for joined friends, collects its cheque and fills picture slots from downloads
 * that finish in no fixed order. init sets the texts and starts the downloads; a completion then
 * moves either downloaded_ up or toShow_ down, and when the two meet the pictures are placed
 * together. They wait for the last one because the marker names contain the final picture count.
 */
#include "popups/FBInviteCollectPopup.h"

#include <algorithm>

#include "util/hostModule.h"

#include "host/modules/DownloadManager.h"
#include "host/modules/GrantCollector.h"
#include "popups/popupFields.h"
#include "runtime/NumberText.h"

namespace orvo::popups {

namespace {

std::string number(size_t n) { return runtime::numberText(static_cast<double>(n)); }

}  // namespace

std::string invitesText(const Value& numOfInvites) {
    double n = runtime::toNumber(numOfInvites).value_or(0);
    return "FOR " + runtime::numberText(n) + " " + (n > 1 ? "PLAYERS" : "PLAYER") + " JOINING FROM YOUR INVITES!";
}

void FBInviteCollectPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    chequeId_ = chequeIdText(initParamsTable_->get("chequeId"));
    Value list = initParamsTable_->get("compensateList");
    friends_ = list.isTable() ? list.asTable() : nullptr;
    wire("collectBtn",
         runtime::Function::method<&FBInviteCollectPopup::onCollect, FBInviteCollectPopup>("FBInvite.onCollect"));
    if (!scene_) return;
    if (auto players = scene_->get("txtPlayer"))
        players->setStringWithParams(invitesText(initParamsTable_->get("numOfInvites")), true);
    if (auto chips = scene_->get("chipsText")) {
        chips->setNumberWithParams(initParamsTable_->get("amount"), true);
        popupUtils::centerTextOnPopUp(scene_, "chipsText");
    }
    requestPictures();
}

// Needs a scene: init returns before requestPictures when there is none. With markers for 1, 2, 3
// and 5 the answer is 3.
size_t FBInviteCollectPopup::pictureGroups() const {
    size_t k = 0;
    while (scene_->get("m_player" + number(k + 1) + "_1")) ++k;
    return k;
}

void FBInviteCollectPopup::requestPictures() {
    size_t groups = pictureGroups();
    if (groups == 0 || !friends_) {
        logError("FBInviteCollectPopup - couldn't find pic holders");
        return;
    }
    std::vector<std::string> urls;
    for (size_t i = 1; i <= friends_->length(); ++i) {
        Value url = runtime::field(friends_->get(i), "picUrl");
        if (url.isString()) urls.push_back(url.asString());
    }
    // Five urls and three groups give toShow_ 3, and the last two urls are dropped. A failed
    // download is not replaced by one of those; it lowers the count instead.
    toShow_ = std::min(urls.size(), groups);
    urls.resize(toShow_);
    if (urls.empty()) return;
    auto downloads = orvo::hostModule<host::DownloadManager>("FBInviteCollectPopup");
    if (!downloads) {
        toShow_ = 0;
        return;
    }
    auto handler = runtime::Function::method<&FBInviteCollectPopup::onDownloaded, FBInviteCollectPopup>(
        "FBInviteCollectPopup.onDownloaded");
    for (const auto& url : urls) {
        auto bundleId = downloads->hashResourceURL(url);
        if (!bundleId) {
            // No download can start for it: one picture fewer, as for a failed one.
            --toShow_;
            continue;
        }
        downloads->loadSimpleResource(*bundleId, url, "1", kTopic, Value(shared_from_this()), handler, {}, {}, 0);
    }
}

Value FBInviteCollectPopup::nameFor(const Value& url) const {
    // The first friend with the url wins, so friends who share a picture url get the same name. No
    // match gives nil, and showPictures then leaves the name text as it is.
    for (size_t i = 1; friends_ && i <= friends_->length(); ++i) {
        Value record = friends_->get(i);
        if (runtime::field(record, "picUrl") == url) return runtime::field(record, "firstName");
    }
    return {};
}

Value FBInviteCollectPopup::onDownloaded(runtime::Args args) {
    // Completions may still arrive once the popup is closed, and picturesShown_ keeps the placing
    // to a single run.
    if (closed() || picturesShown_) return {};
    const Value& result = runtime::argAt(args, 0);
    Value path = runtime::field(result, "path");
    Value file = runtime::field(result, "targetFileName");
    // A success without its file counts as failed, so the list always holds as many pictures as are shown.
    if (runtime::field(result, "success") == Value(true) && path.isString() && file.isString()) {
        ++downloaded_;
        pictures_.push_back({path.asString() + file.asString(), nameFor(runtime::field(result, "origUrl"))});
    } else if (toShow_ > 0) {
        --toShow_;
    }
    // With three requested and one failing, toShow_ drops to 2 and the pictures appear once two
    // have succeeded, whether the failure came first or last. If all fail, both counts are 0, and
    // the test for at least one keeps the placing from running.
    if (downloaded_ >= 1 && downloaded_ == toShow_) showPictures();
    return {};
}

void FBInviteCollectPopup::showPictures() {
    picturesShown_ = true;
    size_t n = pictures_.size();
    for (size_t i = 1; i <= n; ++i) {
        // The count picks the group: two pictures go to "m_player2_1" and "m_player2_2". It stays
        // within the groups found, since toShow_ starts no higher than their number and only
        // shrinks.
        auto marker = scene_->get("m_player" + number(n) + "_" + number(i));
        if (!marker) continue;
        auto entity = scene_->createEntity("UserTemplate", 0, "somePic" + number(i), false);
        if (!entity) continue;
        marker->addChild(entity);
        const auto& picture = pictures_[i - 1];
        if (auto pic = entity->get("m_pic")) pic->setPicture(picture.fullPath);
        if (auto text = entity->get("m_txt"); text && !picture.name.isNil())
            text->setStringWithParams(picture.name, true);
    }
}

// Collecting does not wait for the pictures; the cheque and the downloads are independent.
Value FBInviteCollectPopup::onCollect(runtime::Args) {
    collectCheque("FBInviteCollectPopup", chequeId_, flyOut());
    playCollect();
    closePath();
    return {};
}

}  // namespace orvo::popups
