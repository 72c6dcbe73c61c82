#pragma once

#include <memory>
#include <string>

#include "host/modules/Entity.h"
#include "runtime/ScriptState.h"

// The callout functions feature packages load as "BalloonCalloutUtils".
namespace orvo::BalloonCalloutUtils {

// The host version from which the percentage anchor works.
inline constexpr double PERCENTAGE_ANCHOR_VERSION = 104;
// The layer above the host's experience and coin fly-outs (layer 10).
inline constexpr double CALLOUT_LAYER = 11;

// Anchors the callout to its left point, carries it into the scene "GameFrame" on the callout layer and releases
// one reference of it: the caller's (a parented callout is held across the move). Without "GameFrame" the callout
// is anchored but not placed.
void placeBalloonCallout(const std::shared_ptr<host::Entity>& callout);

// The module body of "BalloonCalloutUtils".
runtime::Value loadBalloonCalloutUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::BalloonCalloutUtils
