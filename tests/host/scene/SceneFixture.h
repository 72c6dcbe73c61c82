/*
 * Prepares a script host for scene tests: it makes a state current, points the scene module at the
 * test scene files and keeps the event module at hand. Tests load scenes, step frames and search
 * the printed text through its helpers.
 */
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
#include "host/test/TestKit.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

namespace scenetest {

using runtime::Table;
using runtime::Value;

inline const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes";

using Calls = host::CallRecorder;
using host::frameOf;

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
    bool printedPart(std::string_view part) const { return host.printedWith(part) > 0; }

    // Members are built in this order, and state needs host while guard needs state, so these
    // three must keep their places. On the way down guard goes before host.
    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
    std::shared_ptr<host::FrameGameScene> scenes;
    std::shared_ptr<host::Events> events;
};

}  // namespace scenetest
