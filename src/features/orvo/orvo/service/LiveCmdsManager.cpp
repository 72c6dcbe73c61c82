/*
 * Keeps a duplicate-free set of commands and kills them all on demand. Additions and removals
 * change the set at once, except during a kill pass, when they are queued until it ends. `reset`
 * leaves the manager open for new commands, while `destroy` closes it.
 */
#include "features/orvo/orvo/service/LiveCmdsManager.h"

#include <algorithm>

#include "util/globalsBase.h"

namespace orvo {

void LiveCmdsManager::init(const TableRef&) {
    cmds_.clear();
    toAdd_.clear();
    toRemove_.clear();
    logDebug("LiveCmdsManager:init");
}

void LiveCmdsManager::insert(std::vector<CommandRef>& set, const CommandRef& cmd) {
    if (std::find(set.begin(), set.end(), cmd) == set.end()) set.push_back(cmd);
}

void LiveCmdsManager::erase(std::vector<CommandRef>& set, const CommandRef& cmd) { std::erase(set, cmd); }

void LiveCmdsManager::add(const CommandRef& cmd) {
    if (destroyed_ || !cmd) return;
    insert(killing_ ? toAdd_ : cmds_, cmd);
}

void LiveCmdsManager::remove(const CommandRef& cmd) {
    if (destroyed_ || !cmd) return;
    if (killing_) {
        insert(toRemove_, cmd);
    } else {
        erase(cmds_, cmd);
    }
}

bool LiveCmdsManager::contains(const CommandRef& cmd) const {
    return std::find(cmds_.begin(), cmds_.end(), cmd) != cmds_.end();
}

void LiveCmdsManager::killAllCmds() {
    // A kill that asks for another pass returns here, so the running pass is not nested.
    if (killing_) return;
    killing_ = true;
    // The pass ends and its changes are applied even when a kill raises.
    struct EndPass {
        LiveCmdsManager& m;
        ~EndPass() {
            m.killing_ = false;
            // A command both added and removed during the pass ends up outside the set, since
            // removals are applied last.
            for (const auto& cmd : m.toAdd_) insert(m.cmds_, cmd);
            for (const auto& cmd : m.toRemove_) erase(m.cmds_, cmd);
            m.toAdd_.clear();
            m.toRemove_.clear();
        }
    } end{*this};
    // A `reset` called from within a kill clears `cmds_` at once; the copy keeps the loop valid
    // and the commands alive.
    const auto members = cmds_;
    for (const auto& cmd : members) cmd->kill();
}

void LiveCmdsManager::reset() {
    logDebug("LiveCmdsManager:reset");
    killAllCmds();
    cmds_.clear();
}

void LiveCmdsManager::destroy() {
    logDebug("LiveCmdsManager:destroy");
    killAllCmds();
    cmds_.clear();
    destroyed_ = true;
}

}  // namespace orvo
