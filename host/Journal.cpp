/*
 * Keeps host calls with snapshots of their arguments, so a table changed after the call leaves its
 * entry as it was. A value checked against a recorded one is snapshotted the same way first, so
 * both sides have one form.
 */
#include "host/Journal.h"

#include "host/core/DeepCopy.h"
#include "runtime/Table.h"

namespace host {

namespace {

runtime::Value snapshot(const runtime::Value& v) { return deepCopy(v, Journal::ref); }

// Both sides are snapshots, which hold no cycle.
bool sameSnapshot(const runtime::Value& a, const runtime::Value& b) {
    if (!a.isTable() || !b.isTable()) return a == b;
    auto x = a.asTable()->entries();
    auto y = b.asTable()->entries();
    if (x.size() != y.size()) return false;
    // Pairs are matched by position, so equal contents listed in another order count as different.
    for (size_t i = 0; i < x.size(); ++i)
        if (!sameSnapshot(x[i].first, y[i].first) || !sameSnapshot(x[i].second, y[i].second)) return false;
    return true;
}

}  // namespace

void Journal::record(std::string_view module, std::string_view call, const runtime::Values& args) {
    // Needed here too, as HostModule::record calls in without asking journalling() first.
    if (!enabled_) return;
    runtime::Values copies;
    copies.reserve(args.size());
    for (const auto& a : args) copies.push_back(snapshot(a));
    calls_.push_back({std::string(module), std::string(call), std::move(copies)});
}

std::vector<HostCall> Journal::callsOf(std::string_view module, std::string_view call) const {
    std::vector<HostCall> out;
    for (const auto& c : calls_)
        if (c.module == module && c.call == call) out.push_back(c);
    return out;
}

// Text stands in for a value with identity, so an entry doesn't hold on to the object.
runtime::Value Journal::ref(const runtime::Value& v) { return v.identity() ? runtime::Value(runtime::toText(v)) : v; }

bool Journal::matches(const runtime::Value& recorded, const runtime::Value& v) {
    return sameSnapshot(recorded, snapshot(v));
}

}  // namespace host
