#pragma once

#include <memory>

#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

class Context;

// What the smart-asset launch commands share.
namespace smartAssetLaunch {

// Puts the game frame's entity into "coming_soon" when the frame has a scene, the scene the entity and the entity
// that state: the feature's button shows as coming soon.
void showComingSoon(const char* entityId);

// The record named `name` in the envelope payload's `assets`; null when there is none (or it is no record, or the
// payload has no `assets`).
runtime::TableRef assetRecord(const runtime::Value& payload, const char* name);

// Registers a server-described asset with the host and launches it through the lobby context. A present `asset`
// (even "") selects the single-asset form unless `packageOnly`; else a present `assetUrlPackage` the package form;
// with neither nothing happens.
void registerAndLaunch(const std::shared_ptr<Context>& context, const char* key, const runtime::TableRef& record,
                       const runtime::Value& payload, bool packageOnly);

}  // namespace smartAssetLaunch

}  // namespace orvo
