#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// Brings a downloadable package (a smart asset) to life through the host's SmartAsset: checks its description,
// hands it over, preloads, launches and destroys it, and calls callers back once the host reports the
// completion. Each callback runs once, with (selfRef, asset key), on the next completion of its key and kind;
// one added while a completion's callbacks run waits for the next completion, so that a retry is never told
// "complete" for an operation that has not started. The waiting lists are the module's, one set per package
// state; every bus registration uses the listener id "smartAssetUtils". Failures alert (title "Client Error")
// and give false.
namespace orvo::smartAssetUtils {

using runtime::Value;

inline constexpr const char* LISTENER_ID = "smartAssetUtils";

bool smartAssetValidation(const Value& description);
bool setAndPreload(const Value& description, const Value& selfRef = {}, const Value& callback = {});
bool launch(const Value& assetKey, const Value& showPreloader, const Value& selfRef = {}, const Value& callback = {});
bool destroy(const Value& assetKey, const Value& selfRef = {}, const Value& callback = {});
bool create(const Value& description, const Value& showPreloader, const Value& selfRef = {},
            const Value& callback = {});
void addPreloadCallback(const Value& assetKey, const Value& selfRef, const Value& callback);
void addLaunchCallback(const Value& assetKey, const Value& selfRef, const Value& callback);
void addDestroyCallback(const Value& assetKey, const Value& selfRef, const Value& callback);

// The host's completion events.
void onPreloadComplete(const Value& event);
void onLaunchComplete(const Value& event);
void onDestroyComplete(const Value& event);

// The module body of "smartAssetUtils": loads "globals", then gives the functions above and the three waiting
// maps `preloadEventTable`, `launchEventTable` and `destroyEventTable` (asset key to its list of {selfRef,
// callback}).
Value loadSmartAssetUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::smartAssetUtils
