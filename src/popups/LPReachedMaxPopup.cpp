/*
 * Offers sign-in from the points-limit popup. init decides which buttons lead anywhere, and both
 * sign-in handlers start the connection through the script utilities and then close the popup at
 * once, without looking at how the sign-in went.
 */
#include "popups/LPReachedMaxPopup.h"

#include "util/hostModule.h"

#include "host/modules/PlatformAppData.h"
#include "host/modules/ScriptUtils.h"

namespace orvo::popups {

void LPReachedMaxPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    wire("xBtn",
         runtime::Function::method<&LPReachedMaxPopup::onClose, LPReachedMaxPopup>("LPReachedMaxPopup.onClose"));
    wire("FB",
         runtime::Function::method<&LPReachedMaxPopup::onFacebook, LPReachedMaxPopup>("LPReachedMaxPopup.onFacebook"));
    auto platform = orvo::hostModule<host::PlatformAppData>();
    // A missing platform module counts as no support. The Apple button is then shown as disabled
    // and gets no handler, so onApple is not reached through it.
    if (platform && platform->isAppleLoginSupportedByOS()) {
        wire("apple",
             runtime::Function::method<&LPReachedMaxPopup::onApple, LPReachedMaxPopup>("LPReachedMaxPopup.onApple"));
    } else if (auto apple = scene_ ? scene_->get("apple") : nullptr) {
        apple->setButtonState("disabled");
    }
}

Value LPReachedMaxPopup::onClose(runtime::Args) {
    closePath();
    return {};
}

Value LPReachedMaxPopup::onFacebook(runtime::Args) {
    // The popup closes even when this module is missing and no sign-in was started.
    if (auto utils = orvo::hostModule<host::ScriptUtils>("LPReachedMaxPopup")) utils->connectToFB();
    closePath();
    return {};
}

Value LPReachedMaxPopup::onApple(runtime::Args) {
    if (auto utils = orvo::hostModule<host::ScriptUtils>("LPReachedMaxPopup")) utils->connectToApple();
    closePath();
    return {};
}

}  // namespace orvo::popups
