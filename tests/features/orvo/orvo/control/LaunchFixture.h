#pragma once

#include <string>
#include <vector>

#include "features/orvo/orvo/LobbyFixture.h"
#include "host/scene/FrameGameScene.h"
#include "libs/mvc/control/command/Command.h"

namespace lobbytest {

// The lobby with both launch switches on, the game frame's scene loaded, and the ends of commands written down.
struct LaunchFixture : LobbyFixture {
    LaunchFixture() {
        config->set("enableAvatarFeature", true);
        config->set("enableSocialGraphFeature", true);
        config->set("acsId", "acs 7");
        config->set("socialGraphId", "sg-1");
        scenes = std::make_shared<host::FrameGameScene>(host, host.journal());
        host.addModule(scenes);
        frameScene =
            scenes->createFromFile(Value("frame.json"), Value(std::string(ORVO_TEST_DATA) + "/features/orvo/orvo"));
        frame->setScene(frameScene);
        build();
        // The end events of every command, as "complete <class>" / "error <class>".
        for (const char* id : {orvo::Command::COMMAND_COMPLETE, orvo::Command::COMMAND_ERROR}) {
            std::string kind = id == std::string(orvo::Command::COMMAND_COMPLETE) ? "complete" : "error";
            context->eventManager->addListener(
                id, orvo::Listener{{},
                                   runtime::Function::closure([this, kind](runtime::Args args) {
                                       auto cmd = runtime::argAt(args, 0).asTable()->get("dispatcher");
                                       ends.push_back(kind + " " + std::string(cmd.asObject()->className()));
                                       return Value();
                                   }),
                                   {},
                                   false});
        }
        host.journal().clear();
        host.clearPrinted();
    }
    ~LaunchFixture() override {
        frame->setScene(nullptr);
        frameScene.reset();
    }

    // A new command of that name, executed as the lobby does at its start.
    std::shared_ptr<orvo::Command> run(const char* name) {
        auto cmd = std::dynamic_pointer_cast<orvo::Command>(context->factory->getCommand(name, Value(context)));
        cmd->execute(nullptr);
        return cmd;
    }
    // The SmartAsset calls made since the journal was last cleared.
    std::vector<std::string> smartAssetCalls() const { return calls("SmartAsset"); }
    // The launch the context makes for a key whose data exists and that does not run yet.
    static std::vector<std::string> launchOf(const std::string& key) {
        return {"getDataDetails " + key,
                "setPermContext " + key + " true",
                "setOverrideParams " + key + " true",
                "setResetOnScriptError " + key + " true",
                "preload " + key,
                "launch " + key + " nil"};
    }
    static Value assets(std::initializer_list<std::pair<Value, Value>> records) {
        return Value(Table::record({{"assets", Table::record(records)}}));
    }

    std::shared_ptr<host::FrameGameScene> scenes;
    std::shared_ptr<host::Scene> frameScene;
    std::vector<std::string> ends;
};

}  // namespace lobbytest
