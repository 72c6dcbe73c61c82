/*
 * Keeps a command in its context's live set from execute to its end: execute adds it, and complete
 * and error remove it before passing the event on to Command.
 */
#include "features/orvo/orvo/control/LiveCmd.h"

#include <string>

#include "libs/mvc/base/Context.h"
#include "util/globalsBase.h"

namespace orvo {

LiveCmdsHolder* LiveCmd::holder(const char* caller) {
    auto context = this->context();
    // The cast gives null for a missing context as well as for one without the interface, so
    // callers test the result.
    auto* holder = dynamic_cast<LiveCmdsHolder*>(context.get());
    // A freed context took its live commands with it: nothing to say.
    if (!holder && !contextFreed()) logError(std::string(caller) + " - the context keeps no live commands");
    return holder;
}

void LiveCmd::execute(const TableRef&) {
    if (auto* h = holder("LiveCmd:execute")) h->addToLiveCmds(self<Command>());
}

void LiveCmd::complete(const Value& event) {
    if (auto* h = holder("LiveCmd:complete")) h->removeFromLiveCmds(self<Command>());
    Command::complete(event);
}

void LiveCmd::error(const Value& event) {
    log("LiveCmd:error");
    if (auto* h = holder("LiveCmd:error")) h->removeFromLiveCmds(self<Command>());
    Command::error(event);
}

}  // namespace orvo
