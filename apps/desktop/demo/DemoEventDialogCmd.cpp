/*
 * Runs one event dialog from opening to release, with scene_ as the mark that it is open. execute
 * hands the command to the context, loads the scene and wires its buttons; onClose and kill both
 * go through close(), which does nothing once scene_ is null. onClose then logs and completes,
 * while kill does neither.
 */
#include "demo/DemoEventDialogCmd.h"

#include "clientUtils/EventsUtils.h"
#include "demo/DemoContext.h"
#include "host/modules/GameScene.h"
#include "libs/mvc/base/Event.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::demo {

using runtime::field;
using runtime::Table;

void DemoEventDialogCmd::init(const TableRef& params) {
    Command::init(params);
    sceneFile_ = params ? params->get("scene") : Value();
}

void DemoEventDialogCmd::execute(const TableRef& event) {
    auto ctx = std::dynamic_pointer_cast<DemoContext>(context());
    auto scenes = hostModule<host::GameScene>("DemoEventDialogCmd");
    if (!ctx || !scenes) return complete();
    ctx->holdEventDialog(self<DemoEventDialogCmd>());  // closes the one open before, whose scene has the same id
    Value payload = Event::payload(event);
    // A string `scene` in the payload wins and is loaded with a nil path; otherwise the configured
    // file is taken together with the context's base path.
    Value file = field(payload, "scene"), path;
    if (!file.isString()) {
        file = sceneFile_;
        path = ctx->basePath;
    }
    scene_ = scenes->createFromFile(file, path);
    // The context was given this command before the load, so a failed load has to take it back
    // before completing.
    if (!scene_) {
        logWarn("DemoEventDialogCmd: no event dialog, its scene did not load");
        ctx->dropEventDialog(this);
        return complete();
    }
    scenes->addToManager(scene_);
    Value clickFrom = field(payload, "clickFrom");
    utils_ = runtime::make<SharedPopupUtils>(
        Table::record({{"scene", Value(scene_)},
                       {"selfReference", Value(self<DemoEventDialogCmd>())},
                       {"clickFrom", clickFrom.truthy() ? clickFrom : Value("demo")},
                       {"scope", Table::record({{"machine", field(payload, "machine")}})}}));
    initParams_ = Value(Table::record({{"params", Table::record({{"eventName", field(payload, "eventName")}})}}));
    EventsUtils::setGenericFunctionality(Value(Table::record({{"rootEnt", Value(scene_)},
                                                              {"selfReference", Value(utils_)},
                                                              {"displayFlavour", field(payload, "displayFlavour")}})));
    log("DemoEventDialogCmd opened", scene_->id());
}

void DemoEventDialogCmd::close() {
    if (!scene_) return;
    // Listeners go while scene_ still refers to the scene they belong to. The members are cleared
    // last, so a second call returns at once.
    EventsUtils::removeButtonsListeners(Value(Table::record({{"rootEnt", Value(scene_)}})));
    if (auto scenes = hostModule<host::GameScene>("DemoEventDialogCmd")) scenes->removeFromManager(scene_);
    scene_->release();
    scene_ = nullptr;
    utils_ = nullptr;
}

void DemoEventDialogCmd::onClose(std::optional<bool> closeBtnClicked) {
    if (!scene_) return;
    close();
    // An empty optional is logged as "by its action", a set one as its true or false.
    log("DemoEventDialogCmd closed", closeBtnClicked ? Value(*closeBtnClicked) : Value("by its action"));
    if (auto ctx = std::dynamic_pointer_cast<DemoContext>(context())) ctx->dropEventDialog(this);
    complete();
}

void DemoEventDialogCmd::kill() {
    close();
    if (auto ctx = std::dynamic_pointer_cast<DemoContext>(context())) ctx->dropEventDialog(this);
}

}  // namespace orvo::demo
