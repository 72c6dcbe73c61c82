#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace runtime {

class Table;
class Function;
class Object;

using TableRef = std::shared_ptr<Table>;
using FunctionRef = std::shared_ptr<Function>;
using ObjectRef = std::shared_ptr<Object>;

enum class Type { Nil, Boolean, Number, String, Table, Function, Object };

// A dynamic value of the script runtime. Nil and false are the only false values; equality is type-strict.
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(double n) : v_(n) {}
    Value(int n) : v_(static_cast<double>(n)) {}
    Value(long n) : v_(static_cast<double>(n)) {}
    Value(long long n) : v_(static_cast<double>(n)) {}
    Value(unsigned n) : v_(static_cast<double>(n)) {}
    Value(unsigned long n) : v_(static_cast<double>(n)) {}
    Value(unsigned long long n) : v_(static_cast<double>(n)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(TableRef t);
    Value(FunctionRef f);
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(std::shared_ptr<T> o) : Value(ObjectRef(std::move(o))) {}
    Value(ObjectRef o);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isTable() const { return type() == Type::Table; }
    bool isFunction() const { return type() == Type::Function; }
    bool isObject() const { return type() == Type::Object; }

    // Truthiness of the runtime: only nil and false are false.
    bool truthy() const;
    explicit operator bool() const { return truthy(); }

    // Accessors; the wrong kind gives the neutral value (false, 0, "", null).
    // Inline: every field read of the framework goes through them.
    bool asBool() const { return isBool() && *std::get_if<bool>(&v_); }
    double asNumber() const { return isNumber() ? *std::get_if<double>(&v_) : 0.0; }
    // On a temporary value these give copies, so `const auto& t = table->get(k).asTable();` cannot dangle.
    const std::string& asString() const& { return isString() ? *std::get_if<std::string>(&v_) : none<std::string>(); }
    std::string asString() && { return asString(); }
    const TableRef& asTable() const& { return isTable() ? *std::get_if<TableRef>(&v_) : none<TableRef>(); }
    TableRef asTable() && { return asTable(); }
    const FunctionRef& asFunction() const& {
        return isFunction() ? *std::get_if<FunctionRef>(&v_) : none<FunctionRef>();
    }
    FunctionRef asFunction() && { return asFunction(); }
    const ObjectRef& asObject() const& { return isObject() ? *std::get_if<ObjectRef>(&v_) : none<ObjectRef>(); }
    ObjectRef asObject() && { return asObject(); }
    template <class T>
    std::shared_ptr<T> as() const {
        return std::dynamic_pointer_cast<T>(asObject());
    }

    // The identity of a reference value (tables, functions, objects), null for the others.
    const void* identity() const;

    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

    size_t hash() const;

private:
    template <class T>
    static const T& none() {
        static const T empty;
        return empty;
    }

    std::variant<std::monostate, bool, double, std::string, TableRef, FunctionRef, ObjectRef> v_;
};

inline const Value& nil() {
    static const Value n;
    return n;
}

using Values = std::vector<Value>;

// The runtime's type name: "nil", "boolean", "number", "string", "table", "function"; objects give their own.
std::string_view typeName(const Value& v);

// The text form of a value: texts unchanged, numbers in the shortest form, "true"/"false"/"nil", and an
// identity text naming the kind for references.
std::string toText(const Value& v);

// Text to number by the runtime's rules: numbers pass, numeric texts convert, anything else gives nothing.
std::optional<double> toNumber(const Value& v);

// A fast hash for short texts (ids of a few words), a word at a time, mixed down to the low bits too.
size_t textHash(std::string_view s);

// Hash and equality that also take a text key as it is, for lookups that build no Value.
struct ValueHash {
    using is_transparent = void;
    size_t operator()(const Value& v) const { return v.hash(); }
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
struct ValueKeyEq {
    using is_transparent = void;
    bool operator()(const Value& a, const Value& b) const { return a == b; }
    bool operator()(const Value& a, std::string_view b) const { return a.isString() && a.asString() == b; }
    bool operator()(std::string_view a, const Value& b) const { return b.isString() && b.asString() == a; }
};

}  // namespace runtime

namespace runtime {
// The runtime's `<` and `<=`: numbers by value, texts byte-wise; anything else raises
// "attempt to compare ..." as a ScriptError.
bool lessThan(const Value& a, const Value& b);
bool lessEqual(const Value& a, const Value& b);
}  // namespace runtime
