#pragma once

#include "runtime/Function.h"
#include "runtime/Value.h"

namespace orvo {

// A listener record of the event manager. Two records are the same listener when callback, dispatcher and
// selfReference are each identical; listenOnce takes no part in that.
struct Listener {
    runtime::Value selfReference;  // called as a method of it when present
    runtime::FunctionRef callback;
    runtime::Value dispatcher;  // only events of this dispatcher
    bool listenOnce = false;

    // A record with no field at all stands for an absent listener.
    bool present() const { return !selfReference.isNil() || callback || !dispatcher.isNil(); }
    bool same(const Listener& other) const {
        return runtime::Value(callback) == runtime::Value(other.callback) && dispatcher == other.dispatcher &&
               selfReference == other.selfReference;
    }

    // A listener calling method M of `self` with the event: M takes (Args) where args[0] is the event.
    template <auto M, class T>
    static Listener method(const std::shared_ptr<T>& self, runtime::Value dispatcher = {}, bool once = false) {
        return {runtime::Value(self), runtime::Function::method<M, T>(), std::move(dispatcher), once};
    }
};

}  // namespace orvo
