#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace runtime {

// "bad argument #2 to 'split' (string expected, got nil)": the runtime's words for an argument a function
// cannot take. `index` counts from 0.
[[noreturn]] void argumentError(size_t index, std::string_view function, std::string_view problem);
[[noreturn]] void argumentKindError(size_t index, std::string_view function, std::string_view expected,
                                    const Value& got);

// A text or a number as the runtime's string functions take it (a number in its number form), or nothing.
std::optional<std::string> textOf(const Value& v);

namespace binding {

template <class T>
struct Optional : std::false_type {};
template <class T>
struct Optional<std::optional<T>> : std::true_type {
    using Inner = T;
};

template <class T>
struct List : std::false_type {};
template <class T, class A>
struct List<std::vector<T, A>> : std::true_type {};

template <class T>
struct ObjectPointer : std::false_type {};
template <class T>
struct ObjectPointer<std::shared_ptr<T>> : std::is_base_of<Object, T> {};

// What a parameter of type P is converted into and kept as during the call.
template <class P>
using Stored = std::conditional_t<
    std::is_same_v<std::remove_cvref_t<P>, Value>, const Value&,
    std::conditional_t<std::is_same_v<std::remove_cvref_t<P>, std::string_view>, std::string, std::remove_cvref_t<P>>>;

template <class D>
D convert(const Value& v, size_t index, std::string_view function) {
    if constexpr (std::is_same_v<D, bool>) {
        return v.truthy();
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto text = textOf(v)) return std::move(*text);
        argumentKindError(index, function, "string", v);
    } else if constexpr (std::is_floating_point_v<D>) {
        if (auto n = toNumber(v)) return static_cast<D>(*n);
        argumentKindError(index, function, "number", v);
    } else if constexpr (std::is_integral_v<D>) {
        auto n = toNumber(v);
        if (!n) argumentKindError(index, function, "number", v);
        double whole = std::trunc(*n);
        // Casting a value out of the type's range is undefined; it is the caller's error instead.
        if (!(whole >= static_cast<double>(std::numeric_limits<D>::lowest()) &&
              whole <= static_cast<double>(std::numeric_limits<D>::max())))
            argumentError(index, function, "number has no integer representation");
        return static_cast<D>(whole);
    } else if constexpr (std::is_same_v<D, TableRef>) {
        return v.asTable();
    } else if constexpr (std::is_same_v<D, FunctionRef>) {
        return v.asFunction();
    } else if constexpr (ObjectPointer<D>::value) {
        return v.template as<typename D::element_type>();
    } else if constexpr (Optional<D>::value) {
        if (v.isNil()) return std::nullopt;
        return convert<typename Optional<D>::Inner>(v, index, function);
    } else {
        static_assert(sizeof(D) == 0, "a parameter type the binder cannot fill");
    }
}

template <class P>
Stored<P> argument(Args args, size_t index, std::string_view function) {
    if constexpr (std::is_same_v<std::remove_cvref_t<P>, Value>) {
        return argAt(args, index);
    } else if constexpr (std::is_same_v<std::remove_cvref_t<P>, std::string_view>) {
        return convert<std::string>(argAt(args, index), index, function);
    } else {
        return convert<std::remove_cvref_t<P>>(argAt(args, index), index, function);
    }
}

template <class R>
Value result(R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (Optional<D>::value) {
        return r ? result(*std::forward<R>(r)) : Value();
    } else if constexpr (List<D>::value) {
        auto list = Table::make();
        for (auto& item : r) list->append(result(std::move(item)));
        return Value(list);
    } else {
        return Value(std::forward<R>(r));
    }
}

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... P>
struct Signature<R (*)(P...)> {
    using Params = std::tuple<P...>;
};
template <class R, class... P>
struct Signature<R (*)(P...) noexcept> : Signature<R (*)(P...)> {};
template <class R, class C, class... P>
struct Signature<R (C::*)(P...)> {
    using Class = C;
    using Params = std::tuple<P...>;
};
template <class R, class C, class... P>
struct Signature<R (C::*)(P...) const> : Signature<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct Signature<R (C::*)(P...) noexcept> : Signature<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct Signature<R (C::*)(P...) const noexcept> : Signature<R (C::*)(P...)> {};

template <class Params>
constexpr bool takesRest() {
    constexpr size_t n = std::tuple_size_v<Params>;
    if constexpr (n == 0) {
        return false;
    } else {
        return std::is_same_v<std::remove_cvref_t<std::tuple_element_t<n - 1, Params>>, Args>;
    }
}

// Calls `call` with the arguments from `first` on, each converted to its parameter; an `Args` parameter, which
// comes last, takes the rest as they are.
template <class Params, bool Rest, class Call, size_t... I>
Value invoke(const Call& call, Args args, size_t first, [[maybe_unused]] std::string_view function,
             std::index_sequence<I...>) {
    static_assert((!std::is_same_v<std::remove_cvref_t<std::tuple_element_t<I, Params>>, Args> && ...),
                  "Args takes the remaining arguments: it comes last");
    // Braces convert left to right, so the first bad argument is the one named.
    std::tuple<Stored<std::tuple_element_t<I, Params>>...> converted{
        argument<std::tuple_element_t<I, Params>>(args, first + I, function)...};
    auto run = [&]() -> decltype(auto) {
        return std::apply(
            [&](auto&&... c) -> decltype(auto) {
                if constexpr (Rest) {
                    size_t at = first + sizeof...(I);
                    return call(std::forward<decltype(c)>(c)..., at < args.size() ? args.subspan(at) : Args());
                } else {
                    return call(std::forward<decltype(c)>(c)...);
                }
            },
            std::move(converted));
    };
    if constexpr (std::is_void_v<decltype(run())>) {
        run();
        return {};
    } else {
        return result(run());
    }
}

template <class Params, class Call>
Value invokeWith(const Call& call, Args args, size_t first, std::string_view function) {
    constexpr bool rest = takesRest<Params>();
    constexpr size_t fixed = std::tuple_size_v<Params> - (rest ? 1 : 0);
    return invoke<Params, rest>(call, args, first, function, std::make_index_sequence<fixed>{});
}

}  // namespace binding

// A typed function as a script function value named `name`. Each argument is converted to its parameter:
// Value as it is; bool by the runtime's truth; numbers from numbers and numeric texts, texts (std::string,
// std::string_view) from texts and numbers, each raising the runtime's "bad argument" error for anything else;
// TableRef, FunctionRef and object pointers as the value holds them, null for another kind; std::optional<T>
// empty for nil, else as T; a last `Args` parameter takes the remaining arguments. A missing argument is nil.
// The result becomes a Value (void gives nothing, an empty optional nil, a vector a list).
// A member function is called on its first argument, as a method taken from a class is.
template <class F>
FunctionRef bind(const std::string& name, F f) {
    if constexpr (std::is_member_function_pointer_v<F>) {
        using Sig = binding::Signature<F>;
        using C = typename Sig::Class;
        return Function::closure(
            [f, function = name](Args args) -> Value {
                auto self = argAt(args, 0).template as<C>();
                if (!self) argumentKindError(0, function, "object", argAt(args, 0));
                C* target = self.get();
                auto call = [&](auto&&... p) -> decltype(auto) {
                    return (target->*f)(std::forward<decltype(p)>(p)...);
                };
                return binding::invokeWith<typename Sig::Params>(call, args, 1, function);
            },
            name);
    } else {
        using Sig = binding::Signature<std::decay_t<F>>;
        return Function::closure(
            [f = std::move(f), function = name](Args args) -> Value {
                return binding::invokeWith<typename Sig::Params>(f, args, 0, function);
            },
            name);
    }
}

// Sets `table[name]` to the bound function: one line per entry of a function table.
template <class F>
void define(const TableRef& table, const std::string& name, F f) {
    table->set(Value(name), Value(bind(name, std::move(f))));
}

}  // namespace runtime
