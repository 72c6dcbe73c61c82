#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/modules/Entity.h"
#include "libs/mvc/base/Actor.h"
#include "libs/mvc/base/Context.h"

namespace orvo {

// Shakes one entity left and right for a given time, a step per frame of its context. Built from {context,
// minPosition = -2.5, maxPosition = 2.5, delta = 2.5, deltaTime = 0.001, startDirection = "right"}; a field that
// is nil or false takes its default. While it shakes it is an updateable of its context, which keeps it alive;
// when the time has passed, or on stopShake, it puts the entity back at its rest position and leaves.
//
// A new shake of the entity being shaken restarts the time and keeps the rest position; a shake of another entity
// first puts the running one back at rest. y never changes, and the direction carries over between shakes.
class ShakeUtil : public Actor, public Updateable {
public:
    struct Position {
        double x = 0;
        double y = 0;
    };

    std::string_view className() const override { return "ShakeUtil"; }
    void init(const TableRef& params) override;

    void shake(const std::shared_ptr<host::Entity>& ent, double time);
    // Shakes for the time of the last shake; before any shake it is ignored with a warning.
    void startShake(const std::shared_ptr<host::Entity>& ent);
    void stopShake();
    // One frame of `dt` seconds.
    void update(double dt);
    void update(double dt, std::optional<double>, std::optional<double>) override { update(dt); }

    bool isShaking() const { return shaking_; }

    double minPosition = -2.5;
    double maxPosition = 2.5;
    double delta = 2.5;
    double deltaTime = 0.001;
    std::string direction = "right";
    std::optional<double> shakeTime;
    double currentShakeTime = 0;
    double absoluteDt = 0;
    std::shared_ptr<host::Entity> ent;
    std::optional<Position> startPosition;

private:
    void leaveUpdates();
    void backToRest();

    bool shaking_ = false;
};

}  // namespace orvo
