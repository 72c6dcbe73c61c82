/*
 * Provides the setting for context reader tests: a host with two script states, a subscriber that
 * writes down its notifications, and helpers that count store calls and collect alerts. Code runs
 * as the state made current last, so the same store call can act for the publisher or the reader
 * depending on the scope around it.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfig.h"
#include "host/desktop/DesktopContextConfig.h"
#include "host/modules/Events.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"
#include "util/registerUtil.h"

namespace testutil {

// Records what a reader tells it, one line per call.
struct Subscriber : runtime::Object, orvo::ContextConfigSubscriber {
    void onKeyChange(const std::string& contextName, const std::string& key, const runtime::Value& value) override {
        calls.push_back("change " + contextName + " " + key + " " + runtime::toText(value));
        if (onChange) onChange(key);
    }
    void onContextDestroyed(const std::string& contextName) override { calls.push_back("destroyed " + contextName); }
    std::vector<std::string> calls;
    // Optional hook, run after the line is recorded, so a test can change subscriptions while news
    // is still being delivered.
    std::function<void(const std::string& key)> onChange;
};

// Two packages on the test host's store: "Foo" publishes into its own node, "reader" reads it. Calls run as the
// reader unless a test switches with asPublisher.
struct ContextConfigFixture {
    ContextConfigFixture()
        : store(host.module<host::DesktopContextConfig>()),
          events(host.module<host::Events>()),
          publisher(host.createState("Foo")),
          reader(host.createState("reader")),
          guard(reader) {
        // Registration and the loading of "globals" act on the current state, so each package is
        // made current in turn.
        for (auto* state : {&publisher, &reader}) {
            runtime::CurrentState inState(*state);
            orvo::registerUtil(*state);
            state->require("globals");
        }
        // Start-up leaves its own lines and calls behind; dropping them lets tests count from
        // zero.
        host.clearPrinted();
        host.journal().clear();
    }

    std::shared_ptr<orvo::ReadOnlyContextConfig> makeReader(const runtime::Value& name,
                                                            const runtime::Value& subscriber) {
        return runtime::make<orvo::ReadOnlyContextConfig>(
            runtime::Table::record({{"contextName", name}, {"callbackSelfReference", subscriber}}));
    }
    template <class F>
    void asPublisher(F f) {
        // The switch lasts for this scope, after which the reader is current again.
        runtime::CurrentState inState(publisher);
        f();
    }
    size_t storeCalls() const {
        size_t n = 0;
        for (const auto& c : host.journal().calls()) n += c.module == "_ContextConfig";
        return n;
    }
    std::vector<std::string> alerts() const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Alerts", "showSimpleAlert"))
            out.push_back(runtime::toText(c.args[0]) + ": " + runtime::toText(c.args[1]));
        return out;
    }

    // The order matters: members are initialised in this order and those below are built from
    // host. guard comes last, so it is released before the states go.
    host::TestHost host;
    std::shared_ptr<host::DesktopContextConfig> store;
    std::shared_ptr<host::Events> events;
    runtime::ScriptState& publisher;
    runtime::ScriptState& reader;
    runtime::CurrentState guard;
};

}  // namespace testutil
