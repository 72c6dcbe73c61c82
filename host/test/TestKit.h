#pragma once

#include <memory>
#include <vector>

#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "host/scene/FrameEntity.h"
#include "host/scene/FrameScene.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

namespace host {

// A script callback that keeps the arguments of every call. It stays where it is made: `fn` refers to it.
struct CallRecorder {
    CallRecorder() = default;
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    std::vector<runtime::Values> calls;
    runtime::FunctionRef fn = runtime::Function::closure([this](runtime::Args args) {
        calls.emplace_back(args.begin(), args.end());
        return runtime::Value();
    });
    size_t size() const { return calls.size(); }
    // A field of the record (the last argument) of call i.
    runtime::Value field(size_t i, const char* key) const { return calls.at(i).back().asTable()->get(key); }
    // The record of the latest call, or null.
    runtime::TableRef last() const { return calls.empty() ? nullptr : calls.back().back().asTable(); }
};

// The desktop model behind the scene handles, for what only tests and the host read.
inline std::shared_ptr<FrameScene> frameOf(const std::shared_ptr<Scene>& s) {
    return std::dynamic_pointer_cast<FrameScene>(s);
}
inline std::shared_ptr<FrameEntity> frameOf(const std::shared_ptr<Entity>& e) {
    return std::dynamic_pointer_cast<FrameEntity>(e);
}

}  // namespace host
