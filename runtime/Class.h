#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "runtime/Object.h"

namespace runtime {

// The value a class module gives: what `new(params)` of the class facility is called on.
class Class : public Object {
public:
    using Creator = std::function<ObjectRef(const TableRef& params)>;

    Class() = default;
    Class(std::string name, Creator creator) : name_(std::move(name)), creator_(std::move(creator)) {}

    // A class whose T has a static `methods()` publishes them (see methods()).
    template <class T>
    static std::shared_ptr<Class> of(std::string name) {
        auto c = std::make_shared<Class>(std::move(name),
                                         [](const TableRef& params) -> ObjectRef { return make<T>(params); });
        if constexpr (requires { T::methods(); }) c->methods_ = T::methods();
        return c;
    }

    std::string_view className() const override { return "Class"; }
    const std::string& name() const { return name_; }

    // new(params): construct, then init.
    ObjectRef create(const TableRef& params) const { return creator_ ? creator_(params) : nullptr; }
    // The methods the class offers by name, for callers that know only names (unbound: the instance goes first);
    // null when it publishes none.
    const TableRef& methods() const { return methods_; }

private:
    std::string name_;
    Creator creator_;
    TableRef methods_;
};

}  // namespace runtime
