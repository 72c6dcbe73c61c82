/*
 * Shows a referral reward and settles which picture of the referring player goes with it. A text
 * profilePic is downloaded and comes back later in onDownloaded; no url, no SAS module or an
 * unusable answer leads to showDefaultPic instead. Both roads end in showPicture, which builds the
 * entity holding picture and name. Either button runs onCollect, which passes the cheque id kept
 * by init to collectCheque and then closes.
 */
#include "popups/InviteCollectPopup.h"

#include "util/hostModule.h"

#include "host/modules/SAS.h"
#include "host/modules/VindelFileUtils.h"
#include "popups/popupFields.h"
#include "runtime/Text.h"

namespace orvo::popups {

void InviteCollectPopup::init(const TableRef& params) {
    PopupBase::init(params);
    chequeId_ = chequeIdText(initParamsTable_->get("chequeId"));
    auto collect =
        runtime::Function::method<&InviteCollectPopup::onCollect, InviteCollectPopup>("InviteCollectPopup.onCollect");
    wire("ok", collect);
    wire("xBtn", collect);
    if (!scene_) return;
    if (auto amount = scene_->get("amount")) {
        amount->setNumberWithParams(initParamsTable_->get("amount"), true);
        popupUtils::centerTextOnPopUp(scene_, "amount");
    }
    Value url = initParamsTable_->get("profilePic");
    // A profilePic that is not text gives a null module here, so the one check below covers both a
    // missing url and a missing module.
    auto sas = url.isString() ? orvo::hostModule<host::SAS>("InviteCollectPopup") : nullptr;
    if (!sas) {
        showDefaultPic();
        return;
    }
    sas->download(url.asString(), {}, Value(shared_from_this()),
                  runtime::Function::method<&InviteCollectPopup::onDownloaded, InviteCollectPopup>(
                      "InviteCollectPopup.onDownloaded"),
                  {}, 2);
}

Value InviteCollectPopup::onDownloaded(runtime::Args args) {
    // The answer can come after the player has closed the popup, and then nothing more may be
    // drawn.
    if (closed()) return {};
    const Value& result = runtime::argAt(args, 0);
    Value path = runtime::field(result, "path");
    Value file = runtime::field(result, "fileName");
    if (path.isString() && file.isString()) {
        // The two texts are joined as they are, so a separator must already be part of one of
        // them.
        showPicture(path.asString() + file.asString());
    } else {
        showDefaultPic();
    }
    return {};
}

void InviteCollectPopup::showDefaultPic() {
    Value gender = initParamsTable_->get("gender");
    if (gender.isNil()) {
        log("InviteCollectPopup:showDefaultPic - Doesn't have the gender. not showing pic");
        return;
    }
    const char* picture = gender == Value("F")   ? "anonImages/female.jpg"
                          : gender == Value("M") ? "anonImages/male.jpg"
                                                 : nullptr;
    // Only "F" and "M" have a picture: a gender of "X" leaves the holder empty, and the name is
    // not shown either, since showPicture never runs.
    if (!picture) return;
    auto files = orvo::hostModule<host::VindelFileUtils>("InviteCollectPopup");
    if (files) showPicture(files->getMainBundleDirectory() + picture);
}

void InviteCollectPopup::showPicture(const std::string& file) {
    auto holder = scene_ ? scene_->get("player_ph") : nullptr;
    if (!holder) return;
    auto entity = scene_->createEntity("UserTemplate", 0, "somePic", false);
    if (!entity) return;
    holder->addChild(entity);
    if (auto pic = entity->get("m_pic")) pic->setPicture(file);
    Value first = initParamsTable_->get("referralFirstName");
    // The name shows only when both names are given.
    if (auto text = entity->get("m_txt");
        text && first.isString() && !initParamsTable_->get("referralLastName").isNil())
        text->setStringWithParams(runtime::toUpper(first.asString()), true);
}

Value InviteCollectPopup::onCollect(runtime::Args) {
    collectCheque("InviteCollectPopup", chequeId_, flyOut());
    closePath();
    return {};
}

}  // namespace orvo::popups
