/*
 * Prepares the surroundings of the overlay and then has the context show it: the global is set
 * first, the frame scene is supplied next, and showGuideView runs last. Without a DemoContext it
 * completes having done none of this.
 */
#include "demo/DemoGuideViewCmd.h"

#include "demo/DemoContext.h"
#include "host/modules/GameScene.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::demo {

void DemoGuideViewCmd::execute(const TableRef&) {
    auto ctx = std::dynamic_pointer_cast<DemoContext>(context());
    if (!ctx) return complete();
    // The demo package runs under the desktop runner.
    if (auto* state = runtime::ScriptState::current()) state->setGlobal("RUNNING_IN_WEXO", true);
    auto scenes = hostModule<host::GameScene>("DemoGuideViewCmd");
    // A frame found under this id is left as it is. A failed load is passed over, and the overlay
    // is still shown.
    if (scenes && !scenes->getSceneById(Value("GameFrame"))) {
        auto frame =
            scenes->createFromFile(Value("GameFrame.json"), Value(std::string(ORVO_SOURCE_DIR) + "/tests/data/scenes"),
                                   Value(false), Value(false), Value("GameFrame"));
        if (frame) scenes->addToManager(frame);
    }
    ctx->showGuideView();
    complete();
}

}  // namespace orvo::demo
