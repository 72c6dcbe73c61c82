#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopModules.h"
#include "host/desktop/DesktopPopup.h"
#include "host/modules/Events.h"
#include "host/scene/FrameGameScene.h"
#include "host/test/JournalQueries.h"
#include "host/test/TestHost.h"
#include "registerApp.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/Table.h"

namespace popuptest {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

using Fields = std::map<std::string, Value>;

// A table's fields by key, for comparing a record whole.
inline Fields flat(const Value& table) {
    Fields out;
    if (table.isTable()) table.asTable()->forEach([&](const Value& k, const Value& v) { out[runtime::toText(k)] = v; });
    return out;
}

inline const std::string kPopupScenes = std::string(ORVO_TEST_DATA) + "/scenes/popups";

// The test host with the app's catalog and, mounted after it, a catalog of test-only popup scripts; popups find
// their scenes among the test scene files.
struct PopupFixture : ::testing::Test {
    host::TestHost host;
    std::shared_ptr<runtime::ModuleCatalog> testScripts = std::make_shared<runtime::ModuleCatalog>();
    std::shared_ptr<host::DesktopPopup> popups = host.module<host::DesktopPopup>();
    std::shared_ptr<host::FrameGameScene> scenes = host.module<host::FrameGameScene>();

    PopupFixture() {
        auto app = std::make_shared<runtime::ModuleCatalog>();
        orvo::registerApp(*app);
        auto& package = host.module<host::DesktopComponentManager>()->app();
        package.mount(std::string(ORVO_TEST_DATA) + "/../../src", app);
        package.mount("testPopups", testScripts);
        popups->setSceneFolder(kPopupScenes);
        popups->setAssetsFolder(std::string(ORVO_TEST_DATA) + "/popups");
    }

    // Opens `name` with the opener's record, the scene file given when it is not the script's own.
    void show(const std::string& name, const TableRef& record = Table::make(), const std::string& scene = {}) {
        if (!scene.empty()) {
            auto entry = popups->entryFor(name);
            ASSERT_TRUE(entry) << name;
            entry->scene = kPopupScenes + "/" + scene;
            popups->setEntry(name, *entry);
        }
        popups->showPopup(name, Value(record), Value());
    }
    std::shared_ptr<host::Scene> scene() const { return popups->shownScene(); }
    bool press(const std::string& buttonId) {
        auto s = scene();
        return s && scenes->pressButton(Value(s), Value(buttonId));
    }
    // The button `buttonId` inside the entity `holder`, for buttons that share their id.
    bool pressIn(const std::string& holder, const std::string& buttonId) {
        auto s = scene();
        return s && scenes->pressButton(Value(s), Value(buttonId), true, Value(s->get(Value(holder))));
    }
    // "feature/context/action" of every analytics report, in order.
    std::vector<std::string> reportNames() const {
        std::vector<std::string> out;
        for (const auto& r : host.module<host::DesktopAnalytics>()->reports())
            out.push_back(r.feature + "/" + r.context + "/" + r.action);
        return out;
    }
    // The parameters of the last report of that action, or null.
    TableRef paramsOf(const std::string& action) const {
        TableRef out;
        for (const auto& r : host.module<host::DesktopAnalytics>()->reports())
            if (r.action == action) out = r.params;
        return out;
    }
    // The payloads of the bus events of that id, in order.
    std::vector<Value> dispatched(const std::string& eventId) const {
        return host::dispatched(host.journal(), eventId);
    }
    size_t count(const char* module, const char* call) const { return host::countOf(host.journal(), module, call); }
    bool printed(const std::string& line) const { return host.hasPrinted(line); }
};

}  // namespace popuptest
