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

    template <class T>
    static std::shared_ptr<Class> of(std::string name) {
        return std::make_shared<Class>(std::move(name),
                                       [](const TableRef& params) -> ObjectRef { return make<T>(params); });
    }

    std::string_view className() const override { return "Class"; }
    const std::string& name() const { return name_; }

    // new(params): construct, then init.
    ObjectRef create(const TableRef& params) const { return creator_ ? creator_(params) : nullptr; }

private:
    std::string name_;
    Creator creator_;
};

}  // namespace runtime
