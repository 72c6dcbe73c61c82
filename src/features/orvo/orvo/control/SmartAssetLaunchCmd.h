#pragma once

#include <memory>
#include <vector>

#include "features/orvo/orvo/control/HttpRequestCmd.h"

namespace orvo {

class Context;

// What the avatar-costume and friends-service commands share. Off (the feature's switch, or low memory), the game
// frame's button of the feature shows as coming soon and the command ends at once; on, it asks the feature's
// server for its smart assets, keys the records it names and registers and launches the feature's own. Every
// failure is alerted and reported under the feature's names.
class SmartAssetLaunchCmd : public HttpRequestCmd {
public:
    // A record of the answer's `assets`, keyed with its name; launched or only keyed. Missing, it is alerted and
    // reported as the feature's report prefix, "_missing_" and `reportName`.
    struct Record {
        const char* name;
        const char* reportName;
        bool launched;
    };
    // The feature: its switch, its frame entity, the request (the id parameter is the AppConfig text of the same
    // name; no method means GET), the records in the order they are handled, and the names of its alerts
    // ("<alertName> api failed") and reports ("<reportPrefix>_failed").
    struct Feature {
        const char* featureSwitch;
        const char* frameEntity;
        const char* api;
        const char* action;
        const char* subDomain;
        const char* idForBI;
        const char* requestMethod;
        const char* idParam;
        std::vector<Record> records;
        bool packageOnly;
        const char* alertName;
        const char* reportPrefix;
    };

    std::string_view className() const override { return "SmartAssetLaunchCmd"; }
    void execute(const TableRef& event) override;
    void onComplete(const Value& envelope) override;

protected:
    virtual const Feature& feature() const = 0;

    // The game frame's entity put into "coming_soon" when the frame has a scene, the scene the entity and the
    // entity that state.
    static void showComingSoon(const char* entityId);
    // The record named `name` in the envelope payload's `assets`; null when there is none (or it is no record, or
    // the payload has no `assets`).
    static runtime::TableRef assetRecord(const Value& payload, const char* name);
    // Registers a server-described asset with the host and launches it through the lobby context. A present
    // `asset` (even "") selects the single-asset form unless `packageOnly`; else a present `assetUrlPackage` the
    // package form; with neither nothing happens.
    static void registerAndLaunch(const std::shared_ptr<Context>& context, const char* key,
                                  const runtime::TableRef& record, const Value& payload, bool packageOnly);
};

}  // namespace orvo
