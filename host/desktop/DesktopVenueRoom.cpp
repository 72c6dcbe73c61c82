#include "host/desktop/DesktopVenueRoom.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/core/DeepCopy.h"
#include "host/core/Json.h"
#include "host/desktop/DesktopVenueModules.h"
#include "host/scene/FrameGameScene.h"
#include "runtime/NumberText.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// Ids come as texts or numbers, as the venue's events carry them.
std::optional<std::string> idText(const Value& id) {
    if (id.isString() && !id.asString().empty()) return id.asString();
    if (id.isNumber()) return runtime::numberText(id.asNumber());
    return std::nullopt;
}

std::optional<DesktopVenueRoom::Rect> rectOf(const Value& v) {
    if (!v.isTable()) return std::nullopt;
    double n[4];
    const char* names[] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        Value field = v.asTable()->get(names[i]);
        if (!field.isNumber()) return std::nullopt;
        n[i] = field.asNumber();
    }
    if (!(n[2] >= 0 && n[3] >= 0)) return std::nullopt;
    return DesktopVenueRoom::Rect{n[0], n[1], n[2], n[3]};
}

}  // namespace

void DesktopVenueRoom::load() {
    const std::string& file = settings_->venueRoom;
    if (loadedFile_ == file) return;
    loadedFile_ = file;
    users_.clear();
    if (file.empty()) return;
    auto warn = [&](const std::string& why) { host_.write("[WARN] venue room " + file + ": " + why); };
    std::ifstream in(file, std::ios::binary);
    if (!in) return warn("cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = parseJson(text.str(), &error);
    Value list = parsed && parsed->isTable() ? parsed->asTable()->get("users") : Value();
    if (!list.isTable()) return warn(parsed ? "no list of users" : error);
    list.asTable()->forEach([&](const Value& key, const Value& entry) {
        auto id = entry.isTable() ? idText(entry.asTable()->get("id")) : std::nullopt;
        if (!id) return warn("the user " + runtime::toText(key) + " has no id; skipped");
        User u;
        u.id = *id;
        u.record = entry.asTable();
        u.avatar = rectOf(u.record->get("avatar"));
        u.inGroup = u.record->get("inGroup") == Value(true);
        // The small picture and the flag the scenes show for the player, beside the room file.
        if (auto scenes = host_.module<FrameGameScene>())
            for (auto [key, flag] : {std::pair{"picture", false}, {"flag", true}})
                if (Value f = u.record->get(key); f.isString() && !f.asString().empty())
                    scenes->setUserPicture(u.id, (std::filesystem::path(file).parent_path() / f.asString()).string(),
                                           flag);
        users_.push_back(std::move(u));
    });
}

const std::vector<DesktopVenueRoom::User>& DesktopVenueRoom::users() {
    load();
    return users_;
}

DesktopVenueRoom::User* DesktopVenueRoom::user(const Value& id) {
    load();
    auto text = idText(id);
    if (!text) return nullptr;
    for (auto& u : users_)
        if (u.id == *text) return &u;
    return nullptr;
}

DesktopVenueRoom::User* DesktopVenueRoom::userAt(double x, double y) {
    load();
    User* found = nullptr;
    for (auto& u : users_) {
        if (!u.avatar) continue;
        const Rect& r = *u.avatar;
        if (x >= r.x - r.w / 2 && x <= r.x + r.w / 2 && y >= r.y - r.h && y <= r.y) found = &u;
    }
    return found;
}

std::optional<std::pair<double, double>> DesktopVenueRoom::tapPoint(const Value& id) {
    auto* u = user(id);
    if (!u || !u->avatar) return std::nullopt;
    return std::make_pair(u->avatar->x, u->avatar->y - u->avatar->h / 2);
}

std::string DesktopVenueRoom::expanded(const std::string& text) const {
    static constexpr std::string_view kMark = "{{BASE_URL}}";
    auto at = text.find(kMark);
    if (at == std::string::npos) return text;
    std::string base = settings_->baseUrl("pics").value_or("");
    std::string out;
    size_t from = 0;
    for (; at != std::string::npos; at = text.find(kMark, from)) {
        out += text.substr(from, at - from) + base;
        from = at + kMark.size();
    }
    return out + text.substr(from);
}

// ---- the modules

bool DesktopUsers::doIsMeByVindelId(const Value& userId) {
    auto id = idText(userId);
    return id && *id == settings_->myVindelId;
}

bool DesktopUsers::doIsUserInMyGroup(const Value& userId) {
    if (doIsMeByVindelId(userId)) return true;
    auto* u = room_ ? room_->user(userId) : nullptr;
    return u && u->inGroup;
}

TableRef DesktopUsers::doGetData(const Value& userId) {
    if (userId.isNil())
        return Table::record({{"balance", settings_->analytics.balance},
                              {"xp", settings_->analytics.xp},
                              {"lp", settings_->analytics.lpBalance}});
    auto* u = room_ ? room_->user(userId) : nullptr;
    if (!u) return nullptr;
    // A copy: what a script writes into it stays out of the room.
    auto data = deepCopy(Value(u->record)).asTable();
    Value url = data->get("bigPicUrl");
    if (url.isString()) data->set("bigPicUrl", room_->expanded(url.asString()));
    return data;
}

Value DesktopUsers::doGetRoomUserDulmIdByKestovId(const Value& kestovId) {
    auto* u = room_ ? room_->user(kestovId) : nullptr;
    return u ? u->record->get("dulmId") : Value();
}

TableRef DesktopVindelEngine::doGetActiveGroupUsers() {
    if (!room_) return nullptr;
    auto list = Table::make();
    for (const auto& u : room_->users())
        if (u.inGroup) list->append(u.id);
    return list->length() ? list : nullptr;
}

Value DesktopVindelEngine::doHitTestMovingItems(const TableRef& point) {
    Value x = point ? point->get("x") : Value(), y = point ? point->get("y") : Value();
    if (!room_ || !x.isNumber() || !y.isNumber()) return Value();
    auto* u = room_->userAt(x.asNumber(), y.asNumber());
    return u ? Value(u->id) : Value();
}

std::shared_ptr<AvatarHandle> DesktopAvatar::doGet(const Value& userId) {
    auto* u = room_->user(userId);
    if (!u || !u->avatar) return nullptr;
    return std::make_shared<AvatarHandle>(self<Avatar>(), u->id);
}

TableRef DesktopAvatar::doGetTopHeadPosition(const std::string& userId) {
    auto* u = room_->user(Value(userId));
    if (!u || !u->avatar) return nullptr;
    return Table::record({{"x", u->avatar->x}, {"y", u->avatar->y - u->avatar->h}});
}

void DesktopAvatar::doSetProfilePicVisibility(const std::string& userId, bool visible) {
    if (auto* u = room_->user(Value(userId))) u->profilePicShown = visible;
}

TableRef DesktopUserProfile::doGetTextFieldsParams(const Value& userId) {
    auto fields = Table::make();
    auto* u = room_->user(userId);
    if (!u) return fields;
    const std::pair<const char*, const char*> names[] = {{"userName", "name"},       {"userLevel", "level"},
                                                         {"userCountry", "country"}, {"userUSAState", "usaState"},
                                                         {"userRecord", "record"},   {"userZodiac", "zodiac"}};
    for (const auto& [field, key] : names) fields->set(field, u->record->get(key));
    if (fields->get("userUSAState").isNil()) fields->set("userUSAState", "");
    return fields;
}

}  // namespace host
