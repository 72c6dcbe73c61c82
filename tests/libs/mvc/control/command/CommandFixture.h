#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/command/Command.h"
#include "runtime/Class.h"
#include "util/UtilFixture.h"

// A context with configured step commands that write what happens to them into one journal, for the tests of
// the commands that run other commands.
namespace cmdtest {

using Journal = std::vector<std::string>;

struct StepCmd;

struct TestContext : orvo::Context {
    std::string_view className() const override { return "TestContext"; }
    void init(const runtime::TableRef& params) override {
        feature = "test";
        Context::init(params);
    }
    Journal journal;
    // Every step started, so that a test can end one.
    std::vector<std::shared_ptr<StepCmd>> live;
};

// Writes its name when executed and "~" and its name when killed. Its mode: "now" completes inside execute,
// "fail" fails inside execute, "hold" waits for the test to end it.
struct StepCmd : orvo::Command {
    std::string_view className() const override { return "StepCmd"; }
    void init(const runtime::TableRef& p) override {
        Command::init(p);
        params = p;
    }
    void execute(const runtime::TableRef& e) override {
        event = e;
        auto ctx = std::dynamic_pointer_cast<TestContext>(context());
        ctx->journal.push_back(name);
        ctx->live.push_back(self<StepCmd>());
        if (mode == "now") complete();
        if (mode == "fail") error();
    }
    void kill() override {
        if (killed) return;
        killed = true;
        if (auto ctx = std::dynamic_pointer_cast<TestContext>(context())) ctx->journal.push_back("~" + name);
    }

    std::string name;
    std::string mode;
    runtime::TableRef params;
    runtime::TableRef event;
    bool killed = false;
};

struct CommandFixture : testutil::UtilState {
    std::shared_ptr<TestContext> context = runtime::make<TestContext>(runtime::Table::make());

    CommandFixture() {
        for (const char* name : {"A", "B", "C"}) addStep(name, "hold");
        for (const char* name : {"N", "M", "P", "H", "G"}) addStep(name, "now");
        addStep("F", "fail");
        host.clearPrinted();
        host.journal().clear();
    }
    ~CommandFixture() {
        if (!context) return;   // a test that let it go
        context->live.clear();  // steps keep their params, which hold the context
        context->destroy();
    }

    // Configures `name` as a step command of the given mode, with `params` as its configured params.
    void addStep(const std::string& name, const std::string& mode, runtime::TableRef params = runtime::Table::make()) {
        std::string module = "step/" + name;
        auto cls = std::make_shared<runtime::Class>(module, [name, mode](const runtime::TableRef& p) {
            auto step = std::make_shared<StepCmd>();
            step->name = name;
            step->mode = mode;
            step->init(p);
            return runtime::ObjectRef(step);
        });
        state.preload(module, [cls](runtime::ScriptState&, const std::string&) { return runtime::Value(cls); });
        auto entry = runtime::Table::record({{"name", name}, {"class", module}, {"params", runtime::Value(params)}});
        context->factory->addDynamicCommandsFromTable(runtime::Value(runtime::Table::array({runtime::Value(entry)})),
                                                      true);
    }

    // The latest started step of that name, or null.
    std::shared_ptr<StepCmd> step(const std::string& name) const {
        for (auto it = context->live.rbegin(); it != context->live.rend(); ++it)
            if ((*it)->name == name) return *it;
        return nullptr;
    }

    // Runs frames until no event is queued.
    void settle() {
        for (int i = 0; i < 50 && context->eventManager->queuedEvents() > 0; ++i) context->update(0, 0, 0);
    }
    void post(const char* eventId, const runtime::Value& dispatcher = {}) {
        context->eventManager->postEvent(
            orvo::Event::make(eventId, dispatcher, runtime::Value(runtime::Table::make())));
    }

    // Writes "=done" or "=error" into the journal when the command ends, as its end event is heard.
    void journalEnd(const std::shared_ptr<orvo::Command>& command) {
        auto note = [this](const char* text) {
            return runtime::Function::closure([this, text](runtime::Args) {
                context->journal.push_back(text);
                return runtime::Value();
            });
        };
        context->eventManager->addListener(orvo::Command::COMMAND_COMPLETE,
                                           orvo::Listener{{}, note("=done"), runtime::Value(command), false});
        context->eventManager->addListener(orvo::Command::COMMAND_ERROR,
                                           orvo::Listener{{}, note("=error"), runtime::Value(command), false});
    }

    Journal take() { return std::exchange(context->journal, {}); }

    // Printed lines that end with `suffix` (log lines start with the identity text of their object).
    size_t printedEnding(const std::string& suffix) const {
        size_t n = 0;
        for (const auto& line : host.printed())
            if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }
    size_t printedWith(const std::string& text) const {
        size_t n = 0;
        for (const auto& line : host.printed())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace cmdtest
