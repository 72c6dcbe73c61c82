#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopSmartAsset.h"
#include "host/modules/Events.h"
#include "host/test/TestHost.h"
#include "registerApp.h"
#include "runtime/ModuleCatalog.h"

namespace testutil {

// A test host that knows the app: the app's catalog, with the test's own modules added under "tests/", is the
// app package (at "main/" for the device road) and answers at "/app/" for the desktop road.
struct PackageHost {
    static constexpr const char* kRoot = "/app/";

    PackageHost() : catalog(std::make_shared<runtime::ModuleCatalog>()) {
        orvo::registerApp(*catalog);
        components = host.module<host::DesktopComponentManager>();
        smartAsset = host.module<host::DesktopSmartAsset>();
        events = host.module<host::Events>();
        components->app().mount(kRoot, catalog);
    }

    // Starts a package through the device road and runs the frame that carries the launch out.
    runtime::ScriptState* launch(const std::string& key, const runtime::TableRef& initParams) {
        smartAsset->setInitParams(key, initParams);
        smartAsset->launch(key);
        host.frame(0.1);
        return smartAsset->stateOf(key);
    }

    bool printed(const std::string& line) const {
        return std::find(host.printed().begin(), host.printed().end(), line) != host.printed().end();
    }
    bool printedStarting(const std::string& start) const {
        return std::any_of(host.printed().begin(), host.printed().end(),
                           [&](const std::string& p) { return p.rfind(start, 0) == 0; });
    }
    // The payloads of the dispatches of an event id.
    std::vector<runtime::Value> dispatched(const std::string& eventId) const {
        std::vector<runtime::Value> out;
        for (const auto& c : host.journal().callsOf("Events", "dispatch"))
            if (c.args[0] == runtime::Value(eventId)) out.push_back(c.args[1]);
        return out;
    }

    host::TestHost host;
    std::shared_ptr<runtime::ModuleCatalog> catalog;
    std::shared_ptr<host::DesktopComponentManager> components;
    std::shared_ptr<host::DesktopSmartAsset> smartAsset;
    std::shared_ptr<host::Events> events;
};

}  // namespace testutil
