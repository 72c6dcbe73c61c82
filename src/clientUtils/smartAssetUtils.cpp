/*
 * Takes smart assets through the host in the order validate, set data, preload, launch, destroy,
 * and remembers who wants to hear when a step completes. The last three share one mechanism
 * described by a Kind: addCallback queues a callback under the asset key and listens on the event
 * bus, and complete takes the event, unhooks the listener and runs the queue. The queues live in
 * the script module's table, so they are reached through the current ScriptState. A step returns
 * once the host has been asked; its completion is told only through callbacks.
 */
#include "clientUtils/smartAssetUtils.h"

#include "host/modules/Events.h"
#include "host/modules/SmartAsset.h"
#include "runtime/Function.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::smartAssetUtils {

using runtime::argAt;
using runtime::Args;
using runtime::Function;
using runtime::Table;
using runtime::TableRef;

namespace {

constexpr const char* kModule = "smartAssetUtils";
constexpr const char* kClientError = "Client Error";

// Holds what differs between the completion types. handlerOf tags its function with the Kind's
// address and captures the Kind by reference, so a Kind has to be a long-lived constant like the
// three below, not a temporary or a copy.
struct Kind {
    const char* table;
    std::string_view prefix;
    const char* addName;
    const char* handlerName;
    void (*handler)(const Value&);
};

const Kind kPreload{"preloadEventTable", host::SmartAsset::PRELOAD_COMPLETE, "addPreloadCallback", "onPreloadComplete",
                    onPreloadComplete};
const Kind kLaunch{"launchEventTable", host::SmartAsset::LAUNCH_COMPLETE, "addLaunchCallback", "onLaunchComplete",
                   onLaunchComplete};
const Kind kDestroy{"destroyEventTable", host::SmartAsset::DESTROY_COMPLETE, "addDestroyCallback", "onDestroyComplete",
                    onDestroyComplete};

// The calling package's waiting map of the kind; the module loads once per state, so its maps are the package's.
TableRef waiting(const Kind& kind) {
    auto* state = runtime::ScriptState::current();
    if (!state) return nullptr;
    // Requiring the module gives back the table that loadSmartAssetUtils built, where each Kind's
    // map sits under its own table name.
    Value module = state->require(kModule);
    Value map = module.isTable() ? module.asTable()->get(kind.table) : Value();
    return map.isTable() ? map.asTable() : nullptr;
}

// One function value per kind: the bus compares handlers by identity.
runtime::FunctionRef handlerOf(const Kind& kind) {
    return Function::tagged(
        &kind,
        [&kind](Args a) -> Value {
            kind.handler(argAt(a, 0));
            return {};
        },
        kind.handlerName);
}

std::shared_ptr<host::SmartAsset> smartAsset() { return orvo::hostModule<host::SmartAsset>(); }
std::shared_ptr<host::Events> events() { return orvo::hostModule<host::Events>(); }

Value field(const Value& record, const char* name) { return record.isTable() ? record.asTable()->get(name) : Value(); }

void addCallback(const Kind& kind, const Value& assetKey, const Value& selfRef, const Value& callback) {
    log(std::string("smartAssetUtils.") + kind.addName + " assetKey = " + runtime::toText(assetKey));
    auto map = waiting(kind);
    if (!map || assetKey.isNil()) return;
    std::string key = runtime::toText(assetKey);
    Value list = map->get(key);
    // Only the first callback for a key makes the list and subscribes. Two callers waiting for key
    // "a" share one list and one listener on the prefix followed by "a"; the second caller just
    // appends.
    if (!list.isTable()) {
        list = Value(Table::make());
        map->set(key, list);
        if (auto bus = events()) bus->listenTo(std::string(kind.prefix) + key, Value(), handlerOf(kind), LISTENER_ID);
    }
    list.asTable()->append(Value(Table::record({{"selfRef", selfRef}, {"callback", callback}})));
}

void complete(const Kind& kind, const Value& event) {
    log(std::string("smartAssetUtils.") + kind.handlerName);
    Value eventId = field(event, "eventId");
    if (!eventId.isString()) return;
    const std::string& id = eventId.asString();
    // The listener goes before the callbacks run. A callback that asks for this key again finds no
    // list, so addCallback subscribes afresh; removing the listener after the walk would cancel
    // that new subscription.
    if (auto bus = events()) bus->removeEventListener(id, LISTENER_ID);
    // rfind with position 0 can match only at the start, which makes this a starts-with test.
    if (id.rfind(kind.prefix, 0) != 0) return;
    // The event id is the prefix followed by the key: with a prefix of 4 characters, "abcdshop"
    // gives the key "shop".
    std::string key = id.substr(kind.prefix.size());
    auto map = waiting(kind);
    if (!map) return;
    // Detached before the walk: what a callback adds for this key waits for the next completion.
    Value list = map->get(key);
    map->set(key, Value());
    if (!list.isTable()) return;
    for (const auto& [index, entry] : list.asTable()->entries()) {
        Value callback = field(entry, "callback");
        // The functions that queue callbacks do not check for a function, so the type is tested
        // here, and an entry of another type is passed over without stopping the rest.
        if (callback.isFunction()) (*callback.asFunction())({field(entry, "selfRef"), key});
    }
}

bool fail(const std::string& text) {
    logAlert(text, kClientError);
    return false;
}

}  // namespace

// The checks run in a fixed order and the first miss gives the reason: a description with assetKey
// and asset but neither data nor version reports "missing data." only. field() gives nil for
// anything but a table, so the key can be read before the table check.
bool smartAssetValidation(const Value& description) {
    Value key = field(description, "assetKey");
    const char* reason = nullptr;
    if (!description.isTable()) {
        reason = "missing smartAsset.";
    } else if (!key.truthy()) {
        reason = "missing assetKey.";
    } else if (!field(description, "asset").truthy() && !field(description, "assetUrlPackage").truthy()) {
        reason = "missing asset or assetUrlPackage.";
    } else if (!field(description, "data").truthy()) {
        reason = "missing data.";
    } else if (!field(description, "version").truthy()) {
        reason = "missing version.";
    }
    if (!reason) return true;
    return fail("Failed to setAndPreload. assetKey = " + runtime::toText(key) + " reason = " + reason);
}

bool setAndPreload(const Value& description, const Value& selfRef, const Value& callback) {
    Value assetKey = field(description, "assetKey");
    log("smartAssetUtils.setAndPreload " + runtime::toText(assetKey));
    if (!smartAssetValidation(description)) return false;
    // Queued after validation, so a refused description leaves no entry waiting, and before
    // host->preload, so a completion raised during that call finds it.
    if (callback.truthy()) addPreloadCallback(assetKey, selfRef, callback);
    auto host = smartAsset();
    // Still true without a host: false is kept for an invalid description.
    if (!host) return true;
    std::string key = runtime::toText(assetKey);
    Value asset = field(description, "asset");
    Value data = field(description, "data");
    Value version = field(description, "version");
    Value addParams = field(description, "addParams");
    // A description with both asset and assetUrlPackage uses asset. Otherwise the data is set
    // first with an empty asset, and the package URL is then added for the same key.
    if (asset.truthy()) {
        host->setData(key, asset, data, version, addParams);
    } else {
        host->setData(key, "", data, version, addParams);
        host->setAssetUrlPackage(key, field(description, "assetUrlPackage"), field(description, "assetUrlPackageVer"));
    }
    host->preload(key);
    return true;
}

bool launch(const Value& assetKey, const Value& showPreloader, const Value& selfRef, const Value& callback) {
    log("smartAssetUtils.launch " + runtime::toText(assetKey));
    auto host = smartAsset();
    // The host must already hold data for the key, which setAndPreload hands over. A missing host
    // counts as a failure here, unlike in setAndPreload and destroy.
    if (!assetKey.truthy() || !host || !host->getDataDetails(runtime::toText(assetKey)))
        return fail("Trying to launch without assetKey or setData before");
    if (callback.truthy()) addLaunchCallback(assetKey, selfRef, callback);
    host->launch(runtime::toText(assetKey), showPreloader);
    return true;
}

bool destroy(const Value& assetKey, const Value& selfRef, const Value& callback) {
    log("smartAssetUtils.destroy " + runtime::toText(assetKey));
    if (!assetKey.truthy()) return fail("smartAssetUtils.destroy: Missing assetKey");
    if (callback.truthy()) addDestroyCallback(assetKey, selfRef, callback);
    if (auto host = smartAsset()) host->destroy(runtime::toText(assetKey));
    return true;
}

// Launch follows at once, without waiting for the preload to complete. The caller's callback is
// queued for the launch alone.
bool create(const Value& description, const Value& showPreloader, const Value& selfRef, const Value& callback) {
    Value assetKey = field(description, "assetKey");
    log("smartAssetUtils.create " + runtime::toText(assetKey));
    if (!setAndPreload(description)) return false;
    return launch(assetKey, showPreloader, selfRef, callback);
}

void addPreloadCallback(const Value& assetKey, const Value& selfRef, const Value& callback) {
    addCallback(kPreload, assetKey, selfRef, callback);
}
void addLaunchCallback(const Value& assetKey, const Value& selfRef, const Value& callback) {
    addCallback(kLaunch, assetKey, selfRef, callback);
}
void addDestroyCallback(const Value& assetKey, const Value& selfRef, const Value& callback) {
    addCallback(kDestroy, assetKey, selfRef, callback);
}

void onPreloadComplete(const Value& event) { complete(kPreload, event); }
void onLaunchComplete(const Value& event) { complete(kLaunch, event); }
void onDestroyComplete(const Value& event) { complete(kDestroy, event); }

Value loadSmartAssetUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    auto m = Table::make();
    // waiting() reads these maps back by the same Kind::table name; without them addCallback would
    // drop what it is given.
    for (const Kind* kind : {&kPreload, &kLaunch, &kDestroy}) {
        m->set(kind->table, Value(Table::make()));
        m->set(kind->handlerName, Value(handlerOf(*kind)));
    }
    auto add = [&](const char* name, Function::Body body) {
        m->set(name, Value(Function::closure(std::move(body), name)));
    };
    add("smartAssetValidation", [](Args a) -> Value { return smartAssetValidation(argAt(a, 0)); });
    add("setAndPreload", [](Args a) -> Value { return setAndPreload(argAt(a, 0), argAt(a, 1), argAt(a, 2)); });
    add("launch", [](Args a) -> Value { return launch(argAt(a, 0), argAt(a, 1), argAt(a, 2), argAt(a, 3)); });
    add("destroy", [](Args a) -> Value { return destroy(argAt(a, 0), argAt(a, 1), argAt(a, 2)); });
    add("create", [](Args a) -> Value { return create(argAt(a, 0), argAt(a, 1), argAt(a, 2), argAt(a, 3)); });
    add("addPreloadCallback", [](Args a) -> Value {
        addPreloadCallback(argAt(a, 0), argAt(a, 1), argAt(a, 2));
        return {};
    });
    add("addLaunchCallback", [](Args a) -> Value {
        addLaunchCallback(argAt(a, 0), argAt(a, 1), argAt(a, 2));
        return {};
    });
    add("addDestroyCallback", [](Args a) -> Value {
        addDestroyCallback(argAt(a, 0), argAt(a, 1), argAt(a, 2));
        return {};
    });
    return Value(m);
}

}  // namespace orvo::smartAssetUtils
