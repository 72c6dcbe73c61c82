#include <cstdio>
#include <exception>

#include "host/desktop/DesktopHost.h"
#include "util/globals.h"
#include "util/registerUtil.h"

namespace {
constexpr int kFrames = 3;
constexpr double kFrameSeconds = 1.0 / 60;
}  // namespace

int main() {
    try {
        host::DesktopHost host;
        auto& state = host.createState("main");
        runtime::CurrentState current(state);
        orvo::registerUtil(state);
        state.require("globals");
        orvo::logDebug("orvo-desktop: globals loaded in state", state.name());
        for (int i = 0; i < kFrames; ++i) host.frame(kFrameSeconds);
        orvo::logDebug("orvo-desktop: frames run", static_cast<double>(host.frameCount()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvo-desktop: %s\n", e.what());
        return 1;
    }
}
