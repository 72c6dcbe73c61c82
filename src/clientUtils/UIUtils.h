#pragma once

#include <memory>
#include <string>

#include "host/modules/Scene.h"
#include "popupUtils.h"
#include "runtime/ScriptState.h"

// The UI functions feature packages load as "UIUtils".
namespace orvo::UIUtils {

// Where the coins of a collect start to fly: the scene's "dobbersStart" marker and the width of its scale, else
// the centre of the screen in scene points with scale 1.
popupUtils::DobbersStart onCollectGetDobbersMarker(const std::shared_ptr<host::Scene>& scene);

// The module body of "UIUtils": `onCollectGetDobbersMarker` gives the fly-out record {startingPoint{x, y}, scale}.
runtime::Value loadUIUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::UIUtils
