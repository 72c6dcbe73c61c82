#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/Host.h"
#include "host/HostModule.h"
#include "runtime/CountedRef.h"
#include "runtime/Function.h"
#include "runtime/ScriptState.h"

namespace host {

class Host;

// The host's event bus, for host events and events between packages.
// - Delivery is synchronous, in registration order; each listener gets its own copy of the record (the
//   payload's fields plus `eventId`), nested tables copied too; objects, functions and a table met again
//   inside itself are shared.
// - Registrations are keyed by (script state, event id, listener id): the same event id and listener id in two
//   states are two listeners. The host's own registrations, made with no current state, are one more group.
// - A second registration under the same key replaces the first in place.
// - removeEventListener (by event id and listener id, or by event id alone for the id-less ones) and
//   removeAllEventListeners act only on the calling state's registrations, its button listeners included. A
//   dispatch addressed to a listener id reaches that id in every state. When a state ends, all its
//   registrations go.
// - A listener removed during a dispatch is not called later in it; one added is not called by it.
// - Scene button listeners live in the same registry, so removeAllEventListeners drops them too; the host's
//   removeButtonListeners drops an entity's listeners of every state.
// - Dispatches nest (a listener may dispatch) at most kMaxDispatchDepth deep; a deeper one logs an error and
//   reaches no listener.
class Events : public HostModule {
public:
    static constexpr std::string_view kName = "Events";
    static constexpr int kMaxDispatchDepth = 200;

    Events(Host& host, Journal& journal);

    void listenTo(const std::string& eventId, const runtime::Value& owner, const runtime::FunctionRef& callback,
                  const runtime::Value& listenerId = {}) {
        journalled("listenTo", &Events::doListenTo, eventId, owner, callback, listenerId);
    }
    void removeEventListener(const std::string& eventId, const runtime::Value& listenerId = {}) {
        journalled("removeEventListener", &Events::doRemoveEventListener, eventId, listenerId);
    }
    void removeAllEventListeners(const runtime::Value& listenerId) {
        journalled("removeAllEventListeners", &Events::doRemoveAllEventListeners, listenerId);
    }
    // With a listener id as third argument only that listener is reached. The journal adds the sender.
    void dispatch(const std::string& eventId, const runtime::Value& payload = {}, const runtime::Value& target = {}) {
        journalled("dispatch", &Events::doDispatch, eventId, payload, target, Sender{});
    }

    // Button listeners of scene entities, keyed by the host's button key.
    static std::string buttonEventId(std::string_view buttonKey);
    void listenToButton(const std::string& buttonKey, const runtime::Value& owner, const runtime::FunctionRef& callback,
                        const runtime::Value& listenerId) {
        journalled("listenToButton", &Events::doListenToButton, buttonKey, owner, callback, listenerId);
    }
    void removeButtonListeners(const std::string& buttonKey);
    void pressButton(const std::string& buttonKey, const runtime::Value& payload) {
        journalled("pressButton", &Events::doPressButton, buttonKey, payload);
    }
    bool hasButtonListener(const std::string& buttonKey) const;

    size_t listenerCount(const std::string& eventId) const;

private:
    // The state that dispatches, by name ("host" for none), for the journal only: listeners cannot tell a host
    // event from a package's.
    struct Sender {
        runtime::Value journalValue() const;
    };
    void doListenTo(const std::string& eventId, const runtime::Value& owner, const runtime::FunctionRef& callback,
                    const runtime::Value& listenerId);
    void doRemoveEventListener(const std::string& eventId, const runtime::Value& listenerId);
    void doRemoveAllEventListeners(const runtime::Value& listenerId);
    void doDispatch(const std::string& eventId, const runtime::Value& payload, const runtime::Value& target, Sender);
    void doListenToButton(const std::string& buttonKey, const runtime::Value& owner,
                          const runtime::FunctionRef& callback, const runtime::Value& listenerId);
    void doPressButton(const std::string& buttonKey, const runtime::Value& payload);

    // Removed, replaced or of a state that ended once its callback is no longer pending.
    struct Registration {
        std::optional<std::string> listenerId;
        KeptCallback callback;
        unsigned long long seq;
        bool live() const { return callback.pending(); }
    };
    // An event id's text, shared by its registry entry and the records delivered for it, so that no record
    // copies the text. The bus runs on the main thread: the count is plain.
    struct IdText {
        runtime::Value text;
        unsigned refs = 0;
        void hold() { ++refs; }
        void release() {
            if (--refs == 0) delete this;
        }
    };
    using IdTextRef = runtime::CountedRef<IdText>;
    class Record;

    // The registrations of one event id, in order. While walks are under way nothing leaves the list (removed
    // ones only stop being live, replaced ones wait in `retired`), so a walk by index sees the listeners as they
    // were when it began; the list is swept when the last walk ends.
    struct Listeners {
        std::vector<Registration> regs;
        std::vector<KeptCallback> retired;
        IdTextRef idText;
        int walking = 0;
        bool dirty = false;
    };
    // Looked up by the text as it is, without building a key.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return runtime::textHash(s); }
    };
    using Registry = std::unordered_map<std::string, Listeners, TextHash, std::equal_to<>>;

    void add(const std::string& eventId, const runtime::Value& owner, const runtime::FunctionRef& callback,
             const runtime::Value& listenerId);
    void deliver(std::string_view eventId, const runtime::Value& payload, const std::optional<std::string>& target);
    static runtime::StateId caller();
    // Drops the matching registrations of the list, then sweeps it (or, during a walk, leaves that to its end).
    template <class Match>
    void removeFrom(Registry::iterator it, Match match);
    void sweep(Registry::iterator it);
    static std::optional<std::string> idOf(const runtime::Value& listenerId);

    Host& host_;
    Registry registry_;
    unsigned long long nextSeq_ = 1;
    int depth_ = 0;
};

}  // namespace host
