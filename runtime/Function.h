#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/Object.h"
#include "runtime/Value.h"

namespace runtime {

using Args = std::span<const Value>;

// Argument i of a call, nil when the caller passed fewer.
inline const Value& argAt(Args args, size_t i) { return i < args.size() ? args[i] : nil(); }

namespace detail {

template <class M>
struct Member;
template <class R, class C, class... P>
struct Member<R (C::*)(P...)> {
    using Class = C;
    using Result = R;
    using Params = std::tuple<P...>;
};
template <class R, class C, class... P>
struct Member<R (C::*)(P...) const> : Member<R (C::*)(P...)> {};

template <auto Method>
inline constexpr char methodTag = 0;

template <class P>
decltype(auto) argAs(const Value& v) {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<D, Value>) {
        return (v);
    } else if constexpr (std::is_same_v<D, TableRef>) {
        return (v.asTable());
    } else if constexpr (std::is_same_v<D, FunctionRef>) {
        return (v.asFunction());
    } else if constexpr (std::is_same_v<D, std::string>) {
        return (v.asString());
    } else if constexpr (std::is_same_v<D, bool>) {
        return v.truthy();
    } else if constexpr (std::is_arithmetic_v<D>) {
        return static_cast<D>(v.asNumber());
    } else {
        static_assert(sizeof(D) == 0, "a method parameter the runtime cannot pass");
    }
}

template <class F>
Value resultOf(F&& call) {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        call();
        return {};
    } else {
        return Value(call());
    }
}

template <auto Method, class T, class... P, size_t... I>
Value callWith(T& self, Args args, std::tuple<P...>*, std::index_sequence<I...>) {
    if constexpr (sizeof...(P) == 1 && (std::is_same_v<std::remove_cvref_t<P>, Args> && ...)) {
        return resultOf([&]() -> decltype(auto) { return (self.*Method)(args); });
    } else {
        return resultOf([&]() -> decltype(auto) { return (self.*Method)(argAs<P>(argAt(args, I))...); });
    }
}

// Calls the member on `self`, adapting `args` to its parameters.
template <auto Method, class T>
Value callMember(T& self, Args args) {
    using Params = typename Member<decltype(Method)>::Params;
    return callWith<Method>(self, args, static_cast<Params*>(nullptr),
                            std::make_index_sequence<std::tuple_size_v<Params>>{});
}

}  // namespace detail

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
    // All references to the same member function share one identity. The member takes (Args) for the further
    // arguments, or its parameters directly (Value, TableRef, text, number, flag), each from the argument in
    // its place; it returns Value, void or anything a Value is made from. T defaults to the member's class.
    template <auto Method, class T = typename detail::Member<decltype(Method)>::Class>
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

template <auto Method, class T>
FunctionRef Function::method(std::string name) {
    return tagged(
        &detail::methodTag<Method>,
        [](Args args) -> Value {
            T* self = args.empty() ? nullptr : instanceOf<T>(args[0]);
            if (!self) return {};
            return detail::callMember<Method>(*self, args.subspan(1));
        },
        std::move(name));
}

}  // namespace runtime
