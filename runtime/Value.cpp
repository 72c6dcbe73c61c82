/*
 * Gives the runtime's dynamic values their equality, hashing, ordering, naming and text forms,
 * each by switching on the type held. Equality and hash form a pair that keyed tables depend on:
 * values that compare equal must hash alike. Tables, functions and objects take part in both
 * through identity(), so their contents do not count.
 */
#include "runtime/Value.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/Function.h"
#include "runtime/NumberText.h"
#include "runtime/Object.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"

namespace runtime {

// A null reference becomes nil here and in the two constructors below. Code such as identity() and
// toText() relies on that when it dereferences a function or object without a check.
Value::Value(TableRef t) {
    if (t) v_ = std::move(t);
}
Value::Value(FunctionRef f) {
    if (f) v_ = std::move(f);
}
Value::Value(ObjectRef o) {
    if (o) v_ = std::move(o);
}

bool Value::truthy() const {
    if (isNil()) return false;
    if (isBool()) return std::get<bool>(v_);
    return true;
}

const void* Value::identity() const {
    switch (type()) {
        case Type::Table:
            return std::get<TableRef>(v_).get();
        case Type::Function:
            // The function supplies its own identity, so equality of two function values follows
            // that and not the address held in the reference.
            return std::get<FunctionRef>(v_)->identity();
        case Type::Object:
            return std::get<ObjectRef>(v_).get();
        default:
            return nullptr;
    }
}

bool operator==(const Value& a, const Value& b) {
    // No conversion takes place: 1 and "1" differ, and so are separate table keys.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Type::Nil:
            return true;
        case Type::Boolean:
            return std::get<bool>(a.v_) == std::get<bool>(b.v_);
        case Type::Number:
            // NaN is unequal to itself and could not be found again as a key, which is why
            // Table::set refuses it.
            return std::get<double>(a.v_) == std::get<double>(b.v_);
        case Type::String:
            return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
        default:
            return a.identity() == b.identity();
    }
}

size_t textHash(std::string_view s) {
    auto mix = [](std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 32);
    };
    // Seeding with the length separates short texts whose padded words are equal, such as "a" and
    // "a" followed by a zero byte.
    std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    std::uint64_t word = 0;
    if (s.size() >= 8) {
        // The last word overlaps the one before.
        for (size_t i = 0; i + 8 < s.size(); i += 8) {
            std::memcpy(&word, s.data() + i, 8);
            h = mix(h, word);
        }
        // For 12 bytes the loop takes bytes 0-7 and this takes 4-11; for exactly 8 the loop does
        // not run. No read passes the end of the text.
        std::memcpy(&word, s.data() + s.size() - 8, 8);
    } else {
        // At most 7 bytes, so the shift stays within 48. The unsigned cast keeps a high byte from
        // spreading its sign over the word.
        for (size_t i = 0; i < s.size(); ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    }
    h = mix(h ^ (word * 0xC4CEB9FE1A85EC53ull), h >> 29) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32));
}

size_t Value::hash() const {
    switch (type()) {
        case Type::Nil:
            return 0;
        case Type::Boolean:
            return std::get<bool>(v_) ? 1 : 2;
        case Type::Number: {
            double d = std::get<double>(v_);
            if (d == 0) d = 0;  // -0 and 0 are one key
            return std::hash<double>()(d);
        }
        case Type::String:
            // The standard guarantees the same hash for a string and a string_view of equal text.
            // ValueHash needs this to find text keys without building a Value, so a different hash
            // here must be matched there.
            return std::hash<std::string>()(std::get<std::string>(v_));
        default:
            return std::hash<const void*>()(identity());
    }
}

std::string_view typeName(const Value& v) {
    switch (v.type()) {
        case Type::Nil:
            return "nil";
        case Type::Boolean:
            return "boolean";
        case Type::Number:
            return "number";
        case Type::String:
            return "string";
        case Type::Table:
            return "table";
        case Type::Function:
            return "function";
        case Type::Object:
            // Objects that are not host data pass for tables in type names, though their Type is
            // Object and isTable() is false.
            return v.asObject()->isHostData() ? "userdata" : "table";
    }
    return "nil";
}

namespace {
std::string addressText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}
}  // namespace

std::string toText(const Value& v) {
    switch (v.type()) {
        case Type::Nil:
            return "nil";
        case Type::Boolean:
            return v.asBool() ? "true" : "false";
        case Type::Number:
            return numberText(v.asNumber());
        case Type::String:
            return v.asString();
        case Type::Table:
            // The address comes from identity(), so two references to one table give the same
            // text.
            return "table: " + addressText(v.identity());
        case Type::Function:
            return "function: " + addressText(v.identity());
        case Type::Object:
            return v.asObject()->identityText();
    }
    return "nil";
}

// Booleans and nil give nothing; they do not count as 1 or 0.
std::optional<double> toNumber(const Value& v) {
    if (v.isNumber()) return v.asNumber();
    if (v.isString()) return parseNumber(v.asString());
    return std::nullopt;
}

std::string Object::identityText() const { return std::string(className()) + ": " + addressText(this); }

void Object::init(const TableRef&) {}

}  // namespace runtime

namespace runtime {

namespace {
[[noreturn]] void compareError(const Value& a, const Value& b) {
    std::string ta(typeName(a)), tb(typeName(b));
    // Goes by type name, not Type: a table and an object named "table" are reported as two table
    // values.
    if (ta == tb) throw ScriptError("attempt to compare two " + ta + " values");
    throw ScriptError("attempt to compare " + ta + " with " + tb);
}
}  // namespace

bool lessThan(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.asNumber() < b.asNumber();
    // Both sides must be texts, so "10" < "9" holds byte-wise, while 1 < "2" raises an error and
    // is not converted.
    if (a.isString() && b.isString()) return a.asString() < b.asString();
    compareError(a, b);
}

// Compared directly and not as !(b < a), which would be true for NaN; here a NaN on either side
// gives false.
bool lessEqual(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.asNumber() <= b.asNumber();
    if (a.isString() && b.isString()) return a.asString() <= b.asString();
    compareError(a, b);
}

}  // namespace runtime
