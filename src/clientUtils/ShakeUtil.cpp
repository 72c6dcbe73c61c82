/*
 * Shakes an entity sideways by moving its x in fixed steps between two bounds around a remembered
 * rest position, driven by update calls from the context. shake sets the duration and starts;
 * startShake alone repeats the last duration, so shake must come first. Time running out or
 * stopShake ends the updates and puts the entity back at rest.
 */
#include "clientUtils/ShakeUtil.h"

#include "runtime/Table.h"
#include "util/globalsBase.h"

namespace orvo {

void ShakeUtil::init(const TableRef& params) {
    Actor::init(params);
    // Takes over a setting only when it is given and reads as a number; otherwise the field keeps
    // the value it had.
    auto setting = [&](const char* key, double& field) {
        Value v = runtime::field(params, key);
        if (v.truthy())
            if (auto n = runtime::toNumber(v)) field = *n;
    };
    setting("minPosition", minPosition);
    setting("maxPosition", maxPosition);
    setting("delta", delta);
    setting("deltaTime", deltaTime);
    if (runtime::field(params, "startDirection") == Value("left")) direction = "left";
}

void ShakeUtil::shake(const std::shared_ptr<host::Entity>& entity, double time) {
    shakeTime = time;
    startShake(entity);
}

void ShakeUtil::startShake(const std::shared_ptr<host::Entity>& entity) {
    if (!shakeTime) {
        logWarn("ShakeUtil:startShake - no shake time: call shake first");
        return;
    }
    if (!entity) {
        logWarn("ShakeUtil:startShake - no entity to shake");
        return;
    }
    bool sameShake = shaking_ && entity == ent;
    // Taking a displaced position as the rest would walk the entity away from its place.
    if (shaking_ && !sameShake) backToRest();
    if (!sameShake) startPosition = Position{entity->x(), entity->y()};
    ent = entity;
    currentShakeTime = 0;
    absoluteDt = 0;
    // Already registered for updates: resetting the timers above was enough to restart the shake,
    // and adding it again would register it twice.
    if (shaking_) return;
    auto context = contextFor("startShake");
    if (!context) return;
    context->addUpdateable(self<ShakeUtil>());
    shaking_ = true;
}

void ShakeUtil::stopShake() {
    if (!ent) return;
    leaveUpdates();
    backToRest();
    ent = nullptr;
    startPosition.reset();
}

void ShakeUtil::update(double dt) {
    if (!shaking_ || !ent || !startPosition) return;
    if (!ent->isValid()) {
        // The entity was released under the shake: nothing to put back.
        leaveUpdates();
        ent = nullptr;
        startPosition.reset();
        return;
    }
    absoluteDt += dt;
    currentShakeTime += dt;
    if (*shakeTime < currentShakeTime) {
        leaveUpdates();
        backToRest();
        return;
    }
    // Moves at most one step per update, once deltaTime has built up.
    if (absoluteDt < deltaTime) return;
    double x = ent->x();
    if (direction == "right") {
        x += delta;
        // Turns after passing the bound: from rest 100 with delta 2 and maxPosition 4, x goes 102,
        // 104, 106 and then back. minPosition is added as well, so a bound left of rest is
        // negative.
        if (x > startPosition->x + maxPosition) direction = "left";
    } else {
        x -= delta;
        if (x < startPosition->x + minPosition) direction = "right";
    }
    ent->x(x);
    // Keeps the remainder, so uneven frames do not slow the rhythm.
    absoluteDt -= deltaTime;
}

void ShakeUtil::leaveUpdates() {
    if (!shaking_) return;
    shaking_ = false;
    if (auto context = this->context()) context->removeUpdateable(self<ShakeUtil>());
}

void ShakeUtil::backToRest() {
    if (!ent || !startPosition) return;
    ent->x(startPosition->x);
    ent->y(startPosition->y);
}

}  // namespace orvo
