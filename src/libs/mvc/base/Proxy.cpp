/*
 * Keeps a table of values behind reads and writes that can be locked or watched key by key or all
 * at once. Script-style access enters through index and newIndex, which first serve the proxy's
 * own fields and hand other names on to get and set. Every write that reaches set passes the lock
 * test, then the watch test, then lands in vo. Run init first, since it fills the tables that get
 * and set dereference.
 */
#include "libs/mvc/base/Proxy.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "util/globalsBase.h"

namespace orvo {

using runtime::Table;

namespace {

// Falls back to a new empty table, so the fields set from it can be used without a null check. A
// missing or false value does so silently; any other non-table is logged.
TableRef tableOr(const TableRef& params, const char* key) {
    Value v = params->get(key);
    if (v.isTable()) return v.asTable();
    if (v.truthy()) log(std::string("Proxy:init - ") + key + " is not a table");
    return Table::make();
}

}  // namespace

void Proxy::init(const TableRef& initParams) {
    TableRef params = initParams ? initParams : Table::make();
    Actor::init(params);
    vo = tableOr(params, "vo");
    notifyAll = params->get("notifyAll").truthy();
    notifyTable = tableOr(params, "notifyTable");
    lockAll = params->get("lockAll").truthy();
    lockTable = tableOr(params, "lockTable");
}

Value Proxy::get(const Value& key) const { return key.isNil() ? Value() : vo->get(key); }

void Proxy::set(const Value& key, const Value& value) {
    if (key.isNil()) {
        log("Proxy:set - nil key");
        return;
    }
    // Built on demand, so a write that is neither locked nor watched makes no record. It reads
    // oldValue from vo when called, so it must run before the write.
    auto payload = [&] {
        return Table::record(
            {{"selfReference", Value(self<Proxy>())}, {"key", key}, {"oldValue", vo->get(key)}, {"newValue", value}});
    };
    // A lock outweighs a watch.
    if (lockAll || lockTable->get(key).truthy()) {
        postEvent(Event::make(LOCK_ERROR, Value(), Value(payload())));
        return;
    }
    // Old and new values are not compared, so writing an equal value is announced too. With 5
    // stored under a watched key, writing 8 posts oldValue 5 and newValue 8, then stores 8.
    if (notifyAll || notifyTable->get(key).truthy()) postEvent(Event::make(UPDATE_EVENT, Value(), Value(payload())));
    vo->set(key, value);
}

Value Proxy::index(const Value& name) const {
    if (name.isString()) {
        const std::string& n = name.asString();
        // These names shadow equal keys in vo; such a key can be read only through get.
        if (n == "vo") return vo;
        if (n == "notifyAll") return notifyAll;
        if (n == "notifyTable") return notifyTable;
        if (n == "lockAll") return lockAll;
        if (n == "lockTable") return lockTable;
        if (n == "context") return context() ? Value(context()) : Value();
    }
    Value v = get(name);
    if (!v.isNil() || !name.isString()) return v;
    if (name.asString() == "UPDATE_EVENT") return UPDATE_EVENT;
    if (name.asString() == "LOCK_ERROR") return LOCK_ERROR;
    return {};
}

void Proxy::newIndex(const Value& name, const Value& value) {
    if (name.isString()) {
        const std::string& n = name.asString();
        // A non-table is logged and the field keeps its old table, so get and set still have one
        // to work on.
        auto table = [&](TableRef& field) {
            if (value.isTable()) {
                field = value.asTable();
            } else {
                log("Proxy - " + n + " must be a table");
            }
        };
        if (n == "vo") return table(vo);
        if (n == "notifyTable") return table(notifyTable);
        if (n == "lockTable") return table(lockTable);
        if (n == "notifyAll") {
            notifyAll = value.truthy();
            return;
        }
        if (n == "lockAll") {
            lockAll = value.truthy();
            return;
        }
        if (n == "context") {
            setContext(value.as<Context>());
            return;
        }
    }
    set(name, value);
}

}  // namespace orvo
