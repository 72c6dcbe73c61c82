#pragma once

#include "runtime/Function.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

// A listener record of the event manager. Two records are the same listener when callback, dispatcher and
// selfReference are each identical; listenOnce takes no part in that.
struct Listener {
    // A method listener's direct call: its member on the object, with the event, no argument array between.
    using Thunk = void (*)(void* self, const runtime::TableRef& event);

    runtime::Value selfReference;  // called as a method of it when present
    runtime::FunctionRef callback;
    runtime::Value dispatcher;  // only events of this dispatcher
    bool listenOnce = false;
    // Set by `method` only; the record's identity stays (selfReference, callback).
    Thunk thunk = nullptr;
    void* target = nullptr;

    // A record with no field at all stands for an absent listener.
    bool present() const { return !selfReference.isNil() || callback || !dispatcher.isNil(); }
    bool same(const Listener& other) const {
        return identity(callback) == identity(other.callback) && dispatcher == other.dispatcher &&
               selfReference == other.selfReference;
    }

    // A listener calling method M of `self` with the event; M takes the event (TableRef or Value) or (Args).
    template <auto M, class T>
    static Listener method(const std::shared_ptr<T>& self, runtime::Value dispatcher = {}, bool once = false) {
        Listener l{runtime::Value(self), runtime::Function::method<M, T>(), std::move(dispatcher), once};
        if (self) {
            l.thunk = &call<M, T>;
            l.target = self.get();
        }
        return l;
    }

private:
    static const void* identity(const runtime::FunctionRef& f) { return f ? f->identity() : nullptr; }

    template <auto M, class T>
    static void call(void* self, const runtime::TableRef& event) {
        using Params = typename runtime::detail::Member<decltype(M)>::Params;
        if constexpr (std::tuple_size_v<Params> == 1 &&
                      std::is_same_v<std::remove_cvref_t<std::tuple_element_t<0, Params>>, runtime::TableRef>) {
            (static_cast<T*>(self)->*M)(event);
        } else {
            runtime::Value arg(event);
            runtime::detail::callMember<M>(*static_cast<T*>(self), runtime::Args(&arg, 1));
        }
    }
};

}  // namespace orvo
