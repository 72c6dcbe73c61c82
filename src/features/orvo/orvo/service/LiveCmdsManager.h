#pragma once

#include <memory>
#include <vector>

#include "libs/mvc/control/command/Command.h"
#include "runtime/Object.h"

namespace orvo {

// A context's live-command set: the requests under way, killed together when the context goes down. Changes made
// while a kill pass runs (also by the killed commands themselves) wait for its end, additions before removals.
class LiveCmdsManager : public runtime::Object {
public:
    using CommandRef = std::shared_ptr<Command>;

    std::string_view className() const override { return "LiveCmdsManager"; }
    void init(const TableRef& params) override;

    void add(const CommandRef& cmd);
    void remove(const CommandRef& cmd);
    void killAllCmds();
    // The kill pass, then an empty set.
    void reset();
    // The kill pass, then no set at all: later additions and removals do nothing.
    void destroy();

    bool contains(const CommandRef& cmd) const;
    size_t size() const { return cmds_.size(); }
    bool destroyed() const { return destroyed_; }

private:
    static void insert(std::vector<CommandRef>& set, const CommandRef& cmd);
    static void erase(std::vector<CommandRef>& set, const CommandRef& cmd);

    std::vector<CommandRef> cmds_;  // members by identity, in the order they joined
    std::vector<CommandRef> toAdd_;
    std::vector<CommandRef> toRemove_;
    bool killing_ = false;
    bool destroyed_ = false;
};

}  // namespace orvo
