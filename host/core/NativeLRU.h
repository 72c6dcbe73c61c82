#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/Host.h"
#include "host/modules/LRU.h"

namespace host {

// A list on a linked list and a key index: put, erase and look-up take constant time.
class RecencyList : public LruList {
public:
    RecencyList(size_t maxSize, double clearPercentage) : maxSize_(maxSize), clearPercentage_(clearPercentage) {}

    runtime::TableRef put(const std::string& key) override;
    void eraseItem(const std::string& key) override;
    bool exists(const std::string& key) const override;
    double getSize() const override { return static_cast<double>(order_.size()); }
    std::string toString() const override;
    bool fromString(const std::string& text) override;

    // Least recent first.
    std::vector<std::string> keys() const { return {order_.begin(), order_.end()}; }
    size_t maxSize() const { return maxSize_; }
    void release();
    bool released() const { return released_; }

private:
    void clear();
    void append(const std::string& key);

    size_t maxSize_;
    double clearPercentage_;
    bool released_ = false;
    std::list<std::string> order_;  // least recent at the front
    std::unordered_map<std::string, std::list<std::string>::iterator> index_;
};

class NativeLRU : public LRU {
public:
    NativeLRU(Host& host, Journal& journal) : LRU(journal), host_(host) {}

private:
    // A maximum below 1 counts as 1 and a percentage outside 0..100 is clamped, each with a log line.
    std::shared_ptr<LruList> doCreateInstance(double maxSize, double clearPercentage) override;
    void doRelease(const std::shared_ptr<LruList>& list) override;

    Host& host_;
};

}  // namespace host
