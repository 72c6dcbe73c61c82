#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "runtime/Value.h"

namespace runtime {

using Args = std::span<const Value>;

// Argument i of a call, nil when the caller passed fewer.
inline const Value& argAt(Args args, size_t i) { return i < args.size() ? args[i] : nil(); }

// A function value. Identity follows the script runtime: a closure is unique, while every reference made for
// the same member function (or the same free function tag) is the same function, so two listener records
// built from one method of one object compare equal.
class Function {
public:
    using Body = std::function<Value(Args)>;

    // A closure with an identity of its own.
    static FunctionRef closure(Body body, std::string name = {});

    // A function whose identity is `tag`; every function made with the same tag is the same function.
    static FunctionRef tagged(const void* tag, Body body, std::string name = {});

    // An unbound method: called with the instance as first argument, like a method taken from a class.
    // All references to the same member function share one identity.
    template <auto Method, class T>
    static FunctionRef method(std::string name = {});

    Value call(Args args) const;
    Value operator()(Args args) const { return call(args); }
    Value operator()(std::initializer_list<Value> args) const { return call(Args(args.begin(), args.size())); }

    const void* identity() const { return tag_ ? tag_ : this; }
    const std::string& name() const { return name_; }

private:
    Function(const void* tag, Body body, std::string name)
        : tag_(tag), body_(std::move(body)), name_(std::move(name)) {}

    const void* tag_;
    Body body_;
    std::string name_;
};

namespace detail {
template <auto Method>
inline constexpr char methodTag = 0;
}  // namespace detail

// Calls a member function with the first argument as `this`; the further arguments are passed as one Args span.
// Methods take (Args) and return Value or void.
template <auto Method, class T>
FunctionRef Function::method(std::string name) {
    return tagged(
        &detail::methodTag<Method>,
        [](Args args) -> Value {
            if (args.empty()) return {};
            auto self = args[0].as<T>();
            if (!self) return {};
            Args rest = args.subspan(1);
            if constexpr (std::is_void_v<decltype((self.get()->*Method)(rest))>) {
                (self.get()->*Method)(rest);
                return {};
            } else {
                return (self.get()->*Method)(rest);
            }
        },
        std::move(name));
}

}  // namespace runtime
