#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clientUtils/registerClientUtils.h"
#include "host/scene/FrameEntity.h"
#include "host/scene/FrameGameScene.h"
#include "runtime/Function.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

namespace testutil {

// A develop build's package state with the client utilities loadable by name and the UI library loaded; the
// scenes of tests/data/scenes/uiUtils, released at the end as their loader would.
struct UxState : UtilState {
    UxState() : UtilState(developBuild()) {
        orvo::registerClientUtils(*catalog);
        state.mount("", catalog);
        state.setSearchPath("?;clientUtils/?;");
        ux = state.require("UxUtils");
        host.clearPrinted();
        host.journal().clear();
    }
    ~UxState() {
        for (auto& s : loaded) s->release();
    }
    std::shared_ptr<host::Scene> load(const std::string& file) {
        auto scene = scenes->createFromFile(runtime::Value(std::string(ORVO_TEST_DATA) + "/scenes/uiUtils/" + file),
                                            runtime::Value(""));
        loaded.push_back(scene);
        return scene;
    }
    // The calls of a module as "call arg arg ...", without the entity, scene or tweened entity they are made on
    // and without absent trailing arguments.
    Lines calls(const char* module, const char* call) const {
        Lines out;
        for (const auto& c : host.journal().callsOf(module, call)) {
            size_t end = c.args.size();
            while (end > 1 && c.args[end - 1].isNil()) --end;
            std::string line = call;
            for (size_t i = 1; i < end; ++i) line += " " + runtime::toText(c.args[i]);
            out.push_back(line);
        }
        return out;
    }
    // Printed lines that begin with `prefix`.
    Lines printedStarting(const std::string& prefix) const {
        Lines out;
        for (const auto& p : host.printed())
            if (p.rfind(prefix, 0) == 0) out.push_back(p);
        return out;
    }
    // The alerts shown, as "title: text".
    Lines alertTexts() const {
        Lines out;
        for (const auto& a : alerts()) out.push_back(a.at(0) + ": " + a.at(1));
        return out;
    }
    int refs(const std::shared_ptr<host::Entity>& e) const {
        return std::dynamic_pointer_cast<host::FrameEntity>(e)->refs();
    }

    std::shared_ptr<runtime::ModuleCatalog> catalog = std::make_shared<runtime::ModuleCatalog>();
    std::shared_ptr<host::FrameGameScene> scenes = host.module<host::FrameGameScene>();
    std::vector<std::shared_ptr<host::Scene>> loaded;
    runtime::Value ux;
};

// A function value that appends its arguments' text forms to `into` and answers `answer`.
inline runtime::Value recorder(Lines& into, runtime::Value answer = {}) {
    return runtime::Value(runtime::Function::closure([&into, answer](runtime::Args args) {
        std::string line;
        for (const auto& a : args) line += (line.empty() ? "" : " ") + runtime::toText(a);
        into.push_back(line);
        return answer;
    }));
}

}  // namespace testutil
