#pragma once

#include "features/IntegrationTests/BaseIntegrationTest.h"

namespace orvo::demo {

// The runner's sample scenario (--scenario DemoScenario): sets the test account's coins through a server cheat,
// logs in and waits a moment on the app's frames.
class DemoScenario : public BaseIntegrationTest {
public:
    std::string_view className() const override { return "DemoScenario"; }
    void setup() override;
    void test() override;
    void teardown() override;
};

}  // namespace orvo::demo
