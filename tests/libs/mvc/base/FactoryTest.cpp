/*
 * These tests build a context from the configuration files in a data folder and check the
 * commands, views and model that its factory makes of them. Component classes are placed in a
 * module catalog, so a class name in a file is resolved through the search path to a C++ class. A
 * request for a component then joins that class with either the configured parameters or those of
 * the caller. The other tests cover missing names, failing files, entries added later and the
 * lookup of the framework's own modules. Printed lines, alerts and analytics calls serve as
 * evidence, so they are often cleared before the step under test.
 */
#include "libs/mvc/base/Factory.h"

#include <gtest/gtest.h>

#include "host/modules/Events.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/Command.h"
#include "libs/mvc/registerFramework.h"
#include "libs/mvc/viewf/View.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/ScriptError.h"
#include "util/UtilFixture.h"
#include "util/myparser.h"

using orvo::Context;
using runtime::Table;
using runtime::Value;

namespace {

const std::string kPkg = std::string(ORVO_TEST_DATA) + "/mvc/pkg/";

// The command keeps the parameter record itself and not a copy, so tests can compare records by
// identity and can change the configured one after the context is built.
struct RecordCmd : orvo::Command {
    runtime::TableRef params;
    void init(const runtime::TableRef& p) override {
        Command::init(p);
        params = p;
        // The record may be null, and the log is optional: the tag is appended only when "ran"
        // holds a table.
        if (auto ran = p ? p->get("ran") : Value(); ran.isTable()) ran.asTable()->append(p->get("tag"));
    }
    void execute(const runtime::TableRef& event) override {
        // The event goes into a table supplied by the test through the parameters, because the
        // test has no pointer to a command that the context creates by itself.
        if (params && params->get("events").isTable()) params->get("events").asTable()->append(Value(event));
        complete();
    }
};

struct TestView : orvo::View {};

struct Pkg : ::testing::Test, testutil::UtilState {
    Pkg() {
        host.addModule(std::make_shared<testutil::RecordingAnalytics>(host.journal()));
        auto catalog = std::make_shared<runtime::ModuleCatalog>();
        catalog->addClass<RecordCmd>("features/pkg/control/RecordCmd");
        catalog->addClass<TestView>("features/pkg/viewf/TestView");
        state.mount("/app/", catalog);
        // The question mark stands for the module name, so "RecordCmd" becomes
        // "/app/features/pkg/control/RecordCmd.lua". With the mount prefix and the extension taken
        // off, that is the name it was added under in the catalog.
        state.setSearchPath("/app/features/pkg/control/?.lua;/app/features/pkg/viewf/?.lua");
    }
    ~Pkg() override {
        // A test that never built a context leaves the pointer null.
        if (context) context->destroy();
    }
    std::shared_ptr<Context> build(runtime::TableRef extra = Table::make()) {
        for (const char* kind : {"model", "view", "control", "service"}) {
            // For "model" this writes modelFile = "modelConfig" and modelPath = the data folder,
            // and likewise for the other kinds. The caller's record is changed in place, and its
            // other keys, such as serverModel, reach the context.
            extra->set(std::string(kind) + "File", std::string(kind) + "Config");
            extra->set(std::string(kind) + "Path", kPkg);
        }
        context = runtime::make<Context>(extra);
        return context;
    }
    bool printedLine(const std::string& line) const {
        return std::find(host.printed().begin(), host.printed().end(), line) != host.printed().end();
    }
    // Each failed read is reduced to its action and file name, for example "myparserPCallFail
    // noSuchFile", so tests can compare the whole list in order.
    std::vector<std::string> reportActions() const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Analytics", "reportAnalytics"))
            out.push_back(runtime::toText(c.args[2]) + " " + runtime::toText(c.args[3].asTable()->get("file")));
        return out;
    }
    std::shared_ptr<Context> context;
};

}  // namespace

TEST_F(Pkg, ReadsTheFourFilesWithIncludes) {
    // The model passed in has only b = 5 inside "a", yet c = 2 is found beside it. The nested
    // tables are therefore merged key by key, and the one passed in does not replace the whole of
    // "a".
    auto ctx = build(Table::record({{"serverModel", Table::record({{"a", Table::record({{"b", 5}})}})}}));
    const auto& model = ctx->getModel();
    EXPECT_EQ(model->get("a").asTable()->get("b"), Value(5));
    EXPECT_EQ(model->get("a").asTable()->get("c"), Value(2));
    // Includes are resolved in place, not merged.
    EXPECT_EQ(model->get("includes").asTable()->get(1).asTable()->get("extra"), Value(true));
    EXPECT_FALSE(model->has("extra"));

    auto& commands = ctx->factory->commands;
    std::vector<std::string> names;
    for (const auto& [name, component] : commands) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "fromInclude", "record", "secondCallWins", "twice"}));
    EXPECT_EQ(commands["record"].params->get("tag"), Value("configured"));  // the file's own entry first
    EXPECT_EQ(commands["twice"].params->get("tag"), Value("second of its name"));
    EXPECT_EQ(ctx->factory->views.size(), 1u);
    EXPECT_TRUE(ctx->factory->services.empty());

    auto alerts = this->alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0][0], "componentbuilder.build");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The text after the colon is left unchecked.
    EXPECT_EQ(alerts[0][1].rfind("Build failed for twice with MissingCmd! Error=module 'MissingCmd' not found:", 0),
              0u);
    EXPECT_EQ(alerts[1][1].rfind("Build failed for broken with ! Error=module '' not found:", 0), 0u);
    EXPECT_TRUE(printedLine("!!!--Load failed --!!! No File noSuchFile"));
    EXPECT_EQ(reportActions(), std::vector<std::string>{"myparserPCallFail noSuchFile"});
    // The five match the names listed above, with the entry whose name is empty counted as well.
    EXPECT_TRUE(printedLine("Factory:init commands\t5"));
}

TEST_F(Pkg, AHostEventMappedToACommandRunsItWithTheHostRecord) {
    auto ctx = build();
    auto events = Table::make();
    // The command is made later, when the event arrives, and it receives this same configured
    // record, so adding the table here is enough for it to record its event.
    ctx->factory->commands["record"].params->set("events", events);
    ctx->listenToExternalEvent("HOST_EVENT", "record");
    host.module<host::Events>()->dispatch("HOST_EVENT", Table::record({{"level", 7}}));
    ctx->update(0.016, 0.016, 1);
    ASSERT_EQ(events->length(), 1u);
    const auto& event = events->get(1).asTable();
    // The context appears as the dispatcher, and the host's record arrives as the payload with its
    // level of 7 intact.
    EXPECT_EQ(orvo::Event::dispatcher(event), Value(ctx));
    EXPECT_EQ(orvo::Event::payload(event).asTable()->get("level"), Value(7));
    ctx->removeExternalEventListeners();
    ctx->factory->commands["record"].params->set("events", Value());  // the kept event holds the context
}

TEST_F(Pkg, RequestParamsRules) {
    auto ctx = build();
    auto& factory = *ctx->factory;
    auto mine = Table::record({{"x", 1}});
    auto cmd = std::dynamic_pointer_cast<RecordCmd>(factory.getCommand("record", Value(ctx), mine));
    EXPECT_EQ(cmd->params, mine);  // the configured params are not used at all
    EXPECT_FALSE(mine->has("tag"));
    // A record supplied by the caller is written to: the context is added to it. The configured
    // record, checked further down, is left without that key.
    EXPECT_EQ(mine->get("context"), Value(ctx));

    auto a = std::dynamic_pointer_cast<RecordCmd>(factory.getCommand("record", Value(ctx)));
    auto b = std::dynamic_pointer_cast<RecordCmd>(factory.getCommand("record", Value(ctx)));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->params, b->params);  // one shared configured record

    // The configured view already has a scene, so "other" does not replace "main". It has no "a",
    // so the value 1 is filled in.
    factory.getView("mainView", Value(ctx), Value(), Table::record({{"scene", "other"}, {"a", 1}}));
    auto configured = factory.getViewParams("mainView");
    EXPECT_EQ(configured->get("scene"), Value("main"));
    EXPECT_EQ(configured->get("a"), Value(1));  // filled in and kept for later requests
    EXPECT_FALSE(configured->has("context"));
    EXPECT_EQ(factory.getCommandParams("record"), a->params);
    EXPECT_FALSE(a->params->has("context"));
}

TEST_F(Pkg, AMissReportsAndPostsOnce) {
    auto ctx = build();
    std::vector<std::string> missing;
    ctx->eventManager->addListener(
        orvo::Factory::MISSING, orvo::Listener{{},
                                               runtime::Function::closure([&](runtime::Args args) {
                                                   missing.push_back(runtime::toText(
                                                       orvo::Event::payload(args[0].asTable()).asTable()->get("name")));
                                                   return Value();
                                               }),
                                               {},
                                               false});
    // Building the context prints lines of its own, and the checks below go by position and count.
    host.clearPrinted();
    EXPECT_EQ(ctx->factory->getCommand("nope", Value(ctx)), nullptr);
    EXPECT_EQ(host.printed().size(), 4u);
    EXPECT_NE(host.printed()[0].find("\tFactory:_get, no value for nope"), std::string::npos);
    EXPECT_EQ(host.printed()[1], "ScriptNilComponentData name=nope");
    EXPECT_EQ(host.printed()[2], "count=5");
    // The table size of 5 is the number of configured commands, the same number as in the count
    // line before it.
    EXPECT_EQ(host.printed()[3], "ScriptNilCommand name=nope tableSize=5");
    host.clearPrinted();
    EXPECT_EQ(ctx->factory->getView("freeSpinsView_PAY_BOTH_WAY", Value(ctx)), nullptr);
    // This missing view prints one line where the missing command printed four, but it is still
    // announced to listeners, as the last check shows.
    EXPECT_EQ(host.printed().size(), 1u);
    // The miss is posted and not pushed, so the listener hears nothing until the update processes
    // the queue.
    EXPECT_TRUE(missing.empty());
    ctx->update(0, 0, 0);
    EXPECT_EQ(missing, (std::vector<std::string>{"nope", "freeSpinsView_PAY_BOTH_WAY"}));
}

TEST_F(Pkg, TheReaderRunsAFileOnceAndRestoresEntryAndPath) {
    build();
    std::string path = state.searchPath();
    host.journal().clear();
    host.clearPrinted();
    // Building the context has already run this file. A null result therefore does not by itself
    // mean failure; here nothing is printed, and no report of it appears in the list below.
    EXPECT_EQ(orvo::myparser::get("modelConfig", kPkg), nullptr);  // already loaded: nothing, no failure
    EXPECT_TRUE(host.printed().empty());
    EXPECT_TRUE(orvo::myparser::get("broken", kPkg) == nullptr);
    EXPECT_TRUE(orvo::myparser::get("../pkg/modelExtra", kPkg) == nullptr);  // climbing out is refused
    EXPECT_TRUE(orvo::myparser::get("/etc/passwd") == nullptr);
    EXPECT_EQ(reportActions(),
              (std::vector<std::string>{"myparserPCallFail broken", "myparserPCallFail ../pkg/modelExtra",
                                        "myparserPCallFail /etc/passwd"}));
    auto first = host.journal().callsOf("Analytics", "reportAnalytics")[0].args[3].asTable();
    // The report carries the file name and line of the error, not just the fact that the file
    // failed.
    EXPECT_NE(first->get("errorMsg").asString().find("broken.lua:1:"), std::string::npos);
    // The reader has to put back the search path and the global "entry" after failures too, or a
    // broken file would affect whatever is loaded next.
    EXPECT_EQ(state.searchPath(), path);
    EXPECT_TRUE(state.global("entry").isNil());

    orvo::myparser::get(Value(), kPkg);
    EXPECT_EQ(host.printed().back(), "myparser\tnil\tparse - bad params");
    // A nil file name given to `get` only prints a line, while this call to `parse` throws.
    EXPECT_THROW(orvo::myparser::parse(Value(), "x", Value(), true), runtime::ScriptError);
}

TEST_F(Pkg, DynamicAdditionsKeepOrReplace) {
    auto ctx = build();
    auto& factory = *ctx->factory;
    auto extra = Table::array(
        {Table::record({{"name", "record"}, {"class", "RecordCmd"}, {"params", Table::record({{"tag", "new"}})}}),
         Table::record({{"name", "added"}, {"class", "RecordCmd"}})});
    // Without the second argument an existing name wins: "record" keeps its configured tag, and
    // only "added" is new. With true, the same list replaces the existing entry.
    factory.addDynamicCommandsFromTable(Value(extra));
    EXPECT_EQ(factory.commands["record"].params->get("tag"), Value("configured"));
    EXPECT_TRUE(factory.commands.count("added"));
    factory.addDynamicCommandsFromTable(Value(extra), true);
    EXPECT_EQ(factory.commands["record"].params->get("tag"), Value("new"));
    auto made = std::dynamic_pointer_cast<RecordCmd>(factory.getCommand("record", Value(ctx)));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->params->get("tag"), Value("new"));  // requests find the replacing entry
    factory.addDynamicCommands(Value(), kPkg);          // no file: nothing
}

TEST_F(Pkg, NamesAreFoundByTheirTextWhateverTheirKind) {
    auto ctx = build();
    auto& factory = *ctx->factory;
    // The name is the number 7 in the table. It is found below both by the number and by the text
    // "7", since entries are filed under the text of their name.
    factory.addDynamicCommandsFromTable(Value(Table::array(
        {Table::record({{"name", 7}, {"class", "RecordCmd"}, {"params", Table::record({{"tag", "seven"}})}})})));
    auto seven = std::dynamic_pointer_cast<RecordCmd>(factory.getCommand(7, Value(ctx)));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->params->get("tag"), Value("seven"));
    EXPECT_TRUE(factory.getCommand("7", Value(ctx)));

    orvo::ComponentMap copy = factory.commands;
    EXPECT_EQ(copy.erase("7"), 1u);
    EXPECT_EQ(copy.erase("7"), 0u);
    EXPECT_FALSE(copy.count("7"));
    ASSERT_TRUE(copy.find("record"));
    EXPECT_NE(copy.find("record"), factory.commands.find("record"));  // the copy has its own entries
    // Copying the map makes new entries, but each still points to the same parameter record, so a
    // change to those parameters would be seen through both maps.
    EXPECT_EQ(copy.find("record")->params, factory.commands.find("record")->params);
    EXPECT_TRUE(factory.commands.count("7"));
    host.clearPrinted();
    // This erases from the factory's own map, not the copy, and the following request must then
    // miss, even by number.
    factory.commands.erase("7");
    EXPECT_EQ(factory.getCommand(7, Value(ctx)), nullptr);
    EXPECT_EQ(host.printed()[1], "ScriptNilComponentData name=7");
}

TEST_F(Pkg, TheFrameworksModulesAreFoundThroughTheirFolders) {
    runtime::ModuleCatalog catalog;
    orvo::registerFramework(catalog);
    auto shared = std::make_shared<runtime::ModuleCatalog>(catalog);
    runtime::ScriptState other;
    other.mount("/src/", shared);
    std::string path;
    // Each folder adds one pattern, such as "/src/util/?.lua;", so the modules can be required by
    // their short names alone. A module in a folder that is not listed here would not be found
    // that way.
    for (const char* dir : {"libs/mvc/base", "libs/mvc/control", "libs/mvc/control/command", "libs/mvc/viewf", "util"})
        path += std::string("/src/") + dir + "/?.lua;";
    other.setSearchPath(path);
    for (const char* module :
         {"Context", "Actor", "EventManager", "Factory", "AnalyticsReporter", "Controller", "Command", "View", "Event"})
        EXPECT_FALSE(other.require(module).isNil()) << module;
    // What a framework module yields is a class object, which is what a factory needs in order to
    // make instances from a configured name.
    EXPECT_TRUE(other.require("Context").as<runtime::Class>() != nullptr);
}
