#include "host/modules/Events.h"

#include <algorithm>

#include "host/Host.h"
#include "host/core/DeepCopy.h"
#include "runtime/Table.h"

namespace host {

using runtime::Value;

Events::Events(Host& host, Journal& journal) : HostModule(kName, journal), host_(host) {}

runtime::StateId Events::caller() {
    auto* state = runtime::ScriptState::current();
    return state ? state->id() : 0;
}

// The registrations that are gone leave the list of the event id.
void Events::prune(const std::string& eventId) {
    auto it = registry_.find(eventId);
    if (it == registry_.end()) return;
    std::erase_if(it->second, [](const RegRef& r) { return !r->live(); });
    if (it->second.empty()) registry_.erase(it);
}

std::optional<std::string> Events::idOf(const Value& listenerId) {
    if (listenerId.isNil()) return std::nullopt;
    return runtime::toText(listenerId);
}

std::string Events::buttonEventId(std::string_view buttonKey) {
    // A control character keeps button keys apart from every event id a package can name.
    return "\x01"
           "button:" +
           std::string(buttonKey);
}

void Events::add(const std::string& eventId, const Value& owner, const runtime::FunctionRef& callback,
                 const Value& listenerId) {
    prune(eventId);
    auto reg = std::make_shared<Registration>(
        Registration{eventId, idOf(listenerId), host_.keepCurrent(owner, callback), nextSeq_++});
    auto& list = registry_[eventId];
    if (reg->listenerId) {
        for (auto& existing : list) {
            if (existing->listenerId == reg->listenerId && existing->callback.state() == reg->callback.state()) {
                existing->callback.drop();
                existing = reg;
                return;
            }
        }
    }
    list.push_back(std::move(reg));
}

void Events::doListenTo(const std::string& eventId, const Value& owner, const runtime::FunctionRef& callback,
                        const Value& listenerId) {
    add(eventId, owner, callback, listenerId);
}

void Events::doRemoveEventListener(const std::string& eventId, const Value& listenerId) {
    auto it = registry_.find(eventId);
    if (it == registry_.end()) return;
    auto id = idOf(listenerId);
    auto from = caller();
    std::erase_if(it->second, [&](const RegRef& r) {
        bool match = !r->live() || (r->callback.state() == from && r->listenerId == id);
        if (match) r->callback.drop();
        return match;
    });
    if (it->second.empty()) registry_.erase(it);
}

void Events::doRemoveAllEventListeners(const Value& listenerId) {
    auto id = idOf(listenerId);
    if (!id) return;
    auto from = caller();
    for (auto it = registry_.begin(); it != registry_.end();) {
        std::erase_if(it->second, [&](const RegRef& r) {
            bool match = !r->live() || (r->callback.state() == from && r->listenerId == id);
            if (match) r->callback.drop();
            return match;
        });
        it = it->second.empty() ? registry_.erase(it) : std::next(it);
    }
}

Value Events::Sender::journalValue() const {
    auto* sender = runtime::ScriptState::current();
    return sender ? Value(sender->name()) : Value("host");
}

void Events::doDispatch(const std::string& eventId, const Value& payload, const Value& target, Sender) {
    deliver(eventId, payload, idOf(target));
}

void Events::deliver(const std::string& eventId, const Value& payload, const std::optional<std::string>& target) {
    auto it = registry_.find(eventId);
    if (it == registry_.end()) return;
    if (depth_ >= kMaxDispatchDepth) {
        std::string shown = eventId.starts_with('\x01') ? eventId.substr(1) : eventId;
        host_.write("[ERROR] Events: dispatch of \"" + shown + "\" nested deeper than " +
                    std::to_string(kMaxDispatchDepth) + ", not delivered");
        return;
    }
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(depth_);
    auto snapshot = it->second;  // strong references: a listener may remove itself or others
    unsigned long long startSeq = nextSeq_;
    for (const auto& reg : snapshot) {
        if (!reg->live() || reg->seq >= startSeq) continue;
        if (target && reg->listenerId != target) continue;
        // A copy all the way down: a listener writing into a nested table must not reach later listeners or the
        // sender.
        auto eventRecord = payload.isTable() ? deepCopy(payload).asTable() : runtime::Table::make();
        eventRecord->set("eventId", eventId);
        host_.callBack(reg->callback, {Value(eventRecord)});
    }
}

void Events::doListenToButton(const std::string& buttonKey, const Value& owner, const runtime::FunctionRef& callback,
                              const Value& listenerId) {
    add(buttonEventId(buttonKey), owner, callback, listenerId);
}

void Events::removeButtonListeners(const std::string& buttonKey) {
    auto it = registry_.find(buttonEventId(buttonKey));
    if (it == registry_.end()) return;
    for (auto& r : it->second) r->callback.drop();
    registry_.erase(it);
}

void Events::doPressButton(const std::string& buttonKey, const Value& payload) {
    deliver(buttonEventId(buttonKey), payload, std::nullopt);
}

bool Events::hasButtonListener(const std::string& buttonKey) const {
    return listenerCount(buttonEventId(buttonKey)) > 0;
}

size_t Events::listenerCount(const std::string& eventId) const {
    auto it = registry_.find(eventId);
    if (it == registry_.end()) return 0;
    return std::count_if(it->second.begin(), it->second.end(), [](const RegRef& r) { return r->live(); });
}

}  // namespace host
