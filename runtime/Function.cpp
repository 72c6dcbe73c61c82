/*
 * Makes function values, giving closures a null tag so that their own address is their identity,
 * and answers nil for an empty body.
 */
#include "runtime/Function.h"

namespace runtime {

FunctionRef Function::closure(Body body, std::string name) {
    return FunctionRef(new Function(nullptr, std::move(body), std::move(name)));
}

FunctionRef Function::tagged(const void* tag, Body body, std::string name) {
    return FunctionRef(new Function(tag, std::move(body), std::move(name)));
}

Value Function::call(Args args) const { return body_ ? body_(args) : Value(); }

}  // namespace runtime
