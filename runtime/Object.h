#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runtime/Value.h"

namespace runtime {

// Base of every instance the system makes. Constructors stay trivial; set-up happens in `init`, which a
// subclass overrides and in which it calls its base's `init` explicitly (after setting the fields the base reads).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    virtual void init(const TableRef& params);

    // The class name, as registered; it names the kind in identity texts.
    virtual std::string_view className() const { return "Object"; }

    // Host modules and host handles are host data to the runtime; system instances are not.
    virtual bool isHostData() const { return false; }

    // The identity text, e.g. "EventManager: 0x55d0c1a2b3c0".
    std::string identityText() const;

    template <class T>
    std::shared_ptr<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
};

// Construct, then init: the two-phase creation every class goes through.
template <class T>
std::shared_ptr<T> make(const TableRef& params = nullptr) {
    auto obj = std::make_shared<T>();
    obj->init(params);
    return obj;
}

// The value's object as a T, or null, taking no reference. Whether a class is a T never changes, so the
// answer for the last class seen is kept (per thread) and a run of one class pays one dynamic_cast.
template <class T>
T* instanceOf(const Value& v) {
    Object* raw = v.asObject().get();
    if (!raw) return nullptr;
    if constexpr (requires { static_cast<T*>(raw); }) {
        struct Seen {
            const std::type_info* type;
            bool isT;
        };
        static thread_local Seen seen{nullptr, false};
        const std::type_info* type = &typeid(*raw);
        if (type != seen.type) seen = {type, dynamic_cast<T*>(raw) != nullptr};
        return seen.isT ? static_cast<T*>(raw) : nullptr;
    } else {
        return dynamic_cast<T*>(raw);
    }
}

// The class facility's check: a value of class T, or nothing when the value is not one.
template <class T>
std::shared_ptr<T> ensure(const Value& v) {
    return v.as<T>();
}

}  // namespace runtime
