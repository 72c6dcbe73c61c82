#pragma once

#include "host/HostModule.h"

namespace host {

// The game clock: a speed factor above 1 runs the game's time faster.
class Game : public HostModule {
public:
    static constexpr std::string_view kName = "Game";
    explicit Game(Journal& journal) : HostModule(kName, journal) {}

    double getSpeedFactor() { return journalled("getSpeedFactor", &Game::doGetSpeedFactor); }
    void setSpeedFactor(double factor) { journalled("setSpeedFactor", &Game::doSetSpeedFactor, factor); }

protected:
    virtual double doGetSpeedFactor() = 0;
    virtual void doSetSpeedFactor(double factor) = 0;
};

}  // namespace host
