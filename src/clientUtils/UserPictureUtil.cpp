/*
 * Puts users' pictures on entities. getPicPlaceHolder prepares a holder from an already downloaded
 * picture and files it under the user, in a PicHolderTable or a script table; setPicWithPicHolder
 * later uses such a holder or works through other sources until one takes. Nothing here starts
 * from a missing download: the picture is simply not filed, and a later call can try again.
 */
#include "clientUtils/UserPictureUtil.h"

#include <cmath>

#include "host/modules/AppConfig.h"
#include "host/modules/DownloadManager.h"
#include "host/modules/GameScene.h"
#include "host/modules/Users.h"
#include "runtime/Function.h"
#include "util/hostModule.h"

namespace orvo::UserPictureUtil {

using runtime::argAt;
using runtime::Args;
using runtime::toText;

namespace {

// A holder of the URL's downloaded picture, or null while the cache lacks it.
std::shared_ptr<host::Entity> holderOfDownload(const std::shared_ptr<host::GameScene>& scenes, const Value& url) {
    auto downloads = hostModule<host::DownloadManager>("UserPictureUtil.getPicPlaceHolder");
    // The cache knows pictures by bundle id, which is derived from the URL; no id means there is
    // nothing to look up.
    auto bundleId = downloads ? downloads->hashResourceURL(toText(url)) : std::nullopt;
    if (!bundleId) return nullptr;
    auto details = downloads->getBundleDetails(*bundleId);
    // Only a true `isLoaded` counts, so a missing field is treated as not loaded.
    if (!details || details->get("isLoaded") != Value(true)) return nullptr;
    // The cache reports the bundle's folder (ending in a separator) and the file in it.
    return scenes->createPicHolder(toText(details->get("path")) + toText(details->get("targetFileName")));
}

// Without a current script state there is no such global, and the answer is false.
bool runningInWexo() {
    auto* state = runtime::ScriptState::current();
    return state && state->global("RUNNING_IN_WEXO").truthy();
}

bool isLocalPlayer(const Value& userId) {
    if (userId.isNil()) return false;
    auto users = hostModule<host::Users>();
    // Ids come as numbers or texts: compared as text.
    return users && users->getMyVindelId() == toText(userId);
}

}  // namespace

// Keyed by the id's text, so a number and its text form find the same holder.
std::shared_ptr<host::Entity> PicHolderTable::get(const Value& userId) const {
    auto found = holders_.find(toText(userId));
    return found == holders_.end() ? nullptr : found->second;
}

// The table is emptied before the first release, so code that a release sets off finds no holder
// that is already gone. The explicit clear() is needed because a moved-from map has no specified
// content.
void PicHolderTable::clear() {
    auto holders = std::move(holders_);
    holders_.clear();
    for (const auto& [user, holder] : holders) holder->release();
}

void getPicPlaceHolder(const Value& url, const Value& userId, PicHolderTable& picTable) {
    auto scenes = hostModuleOffering<host::GameScene>(host::GameScene::kCreatePicHolder);
    // A user who has a holder keeps it, even when the URL is a new one; clear() makes room for
    // another.
    if (!url.truthy() || !scenes || picTable.has(userId)) return;
    if (auto holder = holderOfDownload(scenes, url)) picTable.holders_[toText(userId)] = holder;
}

// Same rules as for PicHolderTable, but the id itself is the key here, not its text.
void getPicPlaceHolder(const Value& url, const Value& userId, const runtime::TableRef& picTable) {
    auto scenes = hostModuleOffering<host::GameScene>(host::GameScene::kCreatePicHolder);
    // Nil and NaN are no keys.
    bool key = !userId.isNil() && !(userId.isNumber() && std::isnan(userId.asNumber()));
    if (!url.truthy() || !scenes || !picTable || !key || picTable->has(userId)) return;
    if (auto holder = holderOfDownload(scenes, url)) picTable->set(userId, Value(holder));
}

// Tries the sources in order: the prepared holder, the downloaded picture of the URL, the local
// player's big picture, the user's own picture in the venue. True means that a source took it or,
// for the last one, was asked.
bool setPicWithPicHolder(const std::shared_ptr<host::Entity>& picHolder, const Value& picUrl, const Value& userId,
                         const std::shared_ptr<host::Entity>& picHolderPlaceHolder, const std::string& childId,
                         CallerLocation caller) {
    if (!picHolder || !picHolder->isValid()) return false;
    auto child = picHolder->get(childId);
    // The old picture goes before any source is tried, so after a false result the child shows
    // none, rather than that of another user.
    if (child) child->removePicture();
    // This branch comes before the check for a missing child because it works on the holder with
    // the child's id.
    if (runningInWexo()) {
        // The desktop knows its players' pictures beforehand.
        if (picHolder->setPicHolderUserImage(childId, toText(userId))) return true;
        return picUrl.truthy() && picHolder->setImageUrl(childId, toText(picUrl));
    }
    if (!child) {
        logAlert("m_pic is missing from the placeHolder:" + toText(picHolder->id()), "Graphic Error");
        // Names the calling function and file, since the faulty graphic is known only to the code
        // that passed it.
        logAlert(std::string("no m_pic: ") + caller.function_name() + "(), in file: " + caller.file_name());
        return false;
    }
    // A prepared holder wins over the URL and ends the search; its result is not checked.
    if (picHolderPlaceHolder && hostModuleOffering<host::GameScene>(host::GameScene::kSetPicHolderFromPicHolder)) {
        child->setPicHolderFromPicHolder(picHolderPlaceHolder);
        return true;
    }
    if (picUrl.truthy()) {
        auto downloads = hostModule<host::DownloadManager>();
        auto bundleId = downloads ? downloads->hashResourceURL(toText(picUrl)) : std::nullopt;
        // A refused attachment is no failure yet: the search goes on below.
        if (bundleId && child->attachUserImageByBundleId(*bundleId)) return true;
    }
    if (isLocalPlayer(userId)) {
        // Only a picture already in the cache is used; a missing setting or a refusal falls
        // through to the venue's picture.
        auto config = hostModule<host::AppConfig>();
        auto bigUrl = config ? config->getString("userBigImageUrl") : std::nullopt;
        if (bigUrl && child->attachUserImageFromCacheByUrl(*bigUrl)) return true;
    }
    // The last source is found by user id, so without one the search ends here.
    if (userId.isNil()) return false;
    // The picture the user object carries in the venue; it may come later, so asking counts.
    picHolder->setPicHolderUserImage(childId, toText(userId));
    return true;
}

Value loadUserPictureUtil(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    auto m = runtime::Table::make();
    m->set("getPicPlaceHolder", Value(runtime::Function::closure(
                                    [](Args a) -> Value {
                                        // An argument that is no table arrives as null, which the
                                        // table overload ignores.
                                        getPicPlaceHolder(argAt(a, 0), argAt(a, 1), argAt(a, 2).asTable());
                                        return {};
                                    },
                                    "getPicPlaceHolder")));
    m->set("setPicWithPicHolder", Value(runtime::Function::closure(
                                      [](Args a) -> Value {
                                          // Optional for scripts: nil stands for the child
                                          // "m_pic".
                                          Value child = argAt(a, 4);
                                          // Called by name, this entry is the caller that can be told.
                                          return setPicWithPicHolder(
                                              argAt(a, 0).as<host::Entity>(), argAt(a, 1), argAt(a, 2),
                                              argAt(a, 3).as<host::Entity>(),
                                              child.isNil() ? std::string("m_pic") : toText(child));
                                      },
                                      "setPicWithPicHolder")));
    return Value(m);
}

}  // namespace orvo::UserPictureUtil
