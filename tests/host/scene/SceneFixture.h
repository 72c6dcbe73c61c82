#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/modules/Events.h"
#include "host/scene/FrameGameScene.h"
#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

namespace scenetest {

using runtime::Table;
using runtime::Value;

inline const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes";

// Every call of a callback, with its arguments.
struct Calls {
    std::vector<runtime::Values> list;
    runtime::FunctionRef fn() {
        return runtime::Function::closure([this](runtime::Args args) {
            list.emplace_back(args.begin(), args.end());
            return Value();
        });
    }
    size_t size() const { return list.size(); }
    // A field of the record (the last argument) of call i.
    Value field(size_t i, const char* key) const { return list.at(i).back().asTable()->get(key); }
};

// The desktop model behind the handles, for what only tests and the host read.
inline std::shared_ptr<host::FrameScene> frameOf(const std::shared_ptr<host::Scene>& s) {
    return std::dynamic_pointer_cast<host::FrameScene>(s);
}
inline std::shared_ptr<host::FrameEntity> frameOf(const std::shared_ptr<host::Entity>& e) {
    return std::dynamic_pointer_cast<host::FrameEntity>(e);
}

// A test host with the scene module, a package state that is current, and the test scene files as asset root.
struct SceneFixture : ::testing::Test {
    SceneFixture() : state(host.createState("pkg")), guard(state) {
        scenes = host.module<host::FrameGameScene>();
        scenes->setAssetRoot(kScenes);
        events = host.module<host::Events>();
    }

    std::shared_ptr<host::FrameScene> menu() { return load("menu.json"); }
    std::shared_ptr<host::FrameScene> load(const char* file) { return frameOf(scenes->createFromFile(file, "")); }
    void frames(int n, double dt = 0.25) {
        for (int i = 0; i < n; ++i) host.frame(dt);
    }
    bool printedPart(std::string_view part) const {
        return std::any_of(host.printed().begin(), host.printed().end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
    std::shared_ptr<host::FrameGameScene> scenes;
    std::shared_ptr<host::Events> events;
};

}  // namespace scenetest
