#pragma once

#include <string>

#include "libs/mvc/base/Actor.h"
#include "runtime/Table.h"

namespace orvo {

// Guards the writes to a value object, a plain record: a write to a locked key is refused with a posted
// "PROXY_LOCK_ERROR_EVENT", an accepted write to a watched key is announced with a posted "PROXY_UPDATE_EVENT"
// (payload `selfReference`, `key`, `oldValue`, `newValue`). Posted, so their listeners see the new value.
class Proxy : public Actor {
public:
    static constexpr const char* UPDATE_EVENT = "PROXY_UPDATE_EVENT";
    static constexpr const char* LOCK_ERROR = "PROXY_LOCK_ERROR_EVENT";

    // Named access: reads give the value object's value, writes go through `set`.
    class Field {
    public:
        Field(Proxy& proxy, Value name) : proxy_(proxy), name_(std::move(name)) {}
        operator Value() const { return proxy_.index(name_); }
        Field& operator=(const Value& value) {
            proxy_.newIndex(name_, value);
            return *this;
        }

    private:
        Proxy& proxy_;
        Value name_;
    };

    std::string_view className() const override { return "Proxy"; }
    // `vo` (taken itself, not copied), `notifyAll`, `notifyTable`, `lockAll`, `lockTable`, and `context`.
    void init(const TableRef& params) override;

    Value get(const Value& key) const;
    void set(const Value& key, const Value& value);

    // The proxy's own fields by name; any other name reaches the value object (a read falls back to the class's
    // constants), a write of it goes through `set`.
    Value index(const Value& name) const;
    void newIndex(const Value& name, const Value& value);
    Field operator[](const Value& name) { return Field(*this, name); }

    TableRef vo;
    bool notifyAll = false;
    TableRef notifyTable;
    bool lockAll = false;
    TableRef lockTable;
};

}  // namespace orvo
