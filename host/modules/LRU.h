#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// A least-recently-used list of keys, as scripts hold it.
class LruList : public runtime::Object {
public:
    std::string_view className() const override { return "LRUInstance"; }
    bool isHostData() const override { return true; }

    // Adds the key, or makes it the most recently used. When that takes the list past its maximum, the clear
    // percentage of the list is removed (at least one key, never the one just put), least recent first; gives
    // the removed keys in that order, or null when none was removed.
    virtual runtime::TableRef put(const std::string& key) = 0;
    virtual void eraseItem(const std::string& key) = 0;
    virtual bool exists(const std::string& key) const = 0;
    virtual double getSize() const = 0;
    // The list as text, keeping the recency order; fromString replaces the contents with such a text. A text
    // that is not one leaves the list empty and gives false.
    virtual std::string toString() const = 0;
    virtual bool fromString(const std::string& text) = 0;
};

// Native least-recently-used lists. A released list is empty and ignores every later call.
class LRU : public HostModule {
public:
    static constexpr std::string_view kName = "LRU";
    explicit LRU(Journal& journal) : HostModule(kName, journal) {}
    std::shared_ptr<LruList> createInstance(double maxSize, double clearPercentage) {
        return journalled("createInstance", &LRU::doCreateInstance, maxSize, clearPercentage);
    }
    void release(const std::shared_ptr<LruList>& list) { journalled("release", &LRU::doRelease, list); }

protected:
    virtual std::shared_ptr<LruList> doCreateInstance(double maxSize, double clearPercentage) = 0;
    virtual void doRelease(const std::shared_ptr<LruList>& list) = 0;
};

}  // namespace host
