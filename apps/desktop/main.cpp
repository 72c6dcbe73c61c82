/*
 * Configures the runner from the arguments after the program name and runs it; a code from
 * configure ends the program early, and an exception gives 1.
 */
#include <cstdio>
#include <exception>

#include "DesktopRunner.h"

int main(int argc, char** argv) {
    try {
        orvo::desktop::DesktopRunner runner;
        if (auto code = runner.configure(std::vector<std::string>(argv + 1, argv + argc))) return *code;
        orvo::desktop::DesktopRunner::stopOnSignals();
        return runner.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvo-desktop: %s\n", e.what());
        return 1;
    }
}
