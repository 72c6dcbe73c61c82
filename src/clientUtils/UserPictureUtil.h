#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/modules/Entity.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "runtime/Value.h"
#include "util/globalsBase.h"

// Puts a player's picture into a picture holder with ordered fallbacks, and keeps one texture holder per user so
// that a picture shown many times is loaded once. Pictures downloaded before are found in the download cache under
// the bundle id DownloadManager.hashResourceURL gives for their URL.
namespace orvo::UserPictureUtil {

using runtime::Value;

// Texture holders by user id (compared as text), made by getPicPlaceHolder. The table owns them: each is released
// when the table is cleared or destroyed.
class PicHolderTable {
public:
    PicHolderTable() = default;
    ~PicHolderTable() { clear(); }
    PicHolderTable(const PicHolderTable&) = delete;
    PicHolderTable& operator=(const PicHolderTable&) = delete;

    // The user's holder, or null.
    std::shared_ptr<host::Entity> get(const Value& userId) const;
    bool has(const Value& userId) const { return holders_.count(runtime::toText(userId)) > 0; }
    size_t size() const { return holders_.size(); }
    void clear();

private:
    friend void getPicPlaceHolder(const Value&, const Value&, PicHolderTable&);
    std::map<std::string, std::shared_ptr<host::Entity>> holders_;
};

// When a URL is given, the host offers GameScene.createPicHolder and the user has no holder yet: a holder of the
// downloaded picture of the URL, when the download cache holds it; else nothing changes.
void getPicPlaceHolder(const Value& url, const Value& userId, PicHolderTable& picTable);
// The same into a table of the caller's own (user id to holder), whose holders the caller releases.
void getPicPlaceHolder(const Value& url, const Value& userId, const runtime::TableRef& picTable);

// Clears the holder's picture child (`childId`) and sets the user's picture in it. Under the desktop runner
// (RUNNING_IN_WEXO) the picture the desktop knows for the user id, else the URL. On the device, the first that
// applies: the texture holder (when the host offers setPicHolderFromPicHolder), the downloaded picture of the URL,
// the cached "userBigImageUrl" for the local player, the low-resolution picture of a user id. True when a picture
// was set or requested; a holder without the child alerts ("Graphic Error", naming `caller`) and gives false.
bool setPicWithPicHolder(const std::shared_ptr<host::Entity>& picHolder, const Value& picUrl, const Value& userId,
                         const std::shared_ptr<host::Entity>& picHolderPlaceHolder = nullptr,
                         const std::string& childId = "m_pic", CallerLocation caller = CallerLocation::current());

// The module body of "UserPictureUtil": loads "globals" and gives getPicPlaceHolder (into a table) and
// setPicWithPicHolder.
Value loadUserPictureUtil(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::UserPictureUtil
