/*
 * Replaces SequenceCmd's hooks so that step ends arrive as direct calls rather than through
 * context events. attach fills the step's two listener fields and detach empties them; the base
 * class still decides what each end leads to.
 */
#include "libs/mvc/control/command/ImmSequenceCmd.h"

#include "util/mytable.h"

namespace orvo {

void ImmSequenceCmd::attach(const std::shared_ptr<Command>& command, bool background) {
    Value self(this->self<ImmSequenceCmd>());
    auto onEnd = background ? runtime::Function::method<&SequenceCmd::onBGEnd, SequenceCmd>()
                            : runtime::Function::method<&SequenceCmd::onStepComplete, SequenceCmd>();
    command->completeListener = EndListener{self, onEnd};
    // Background steps get this handler too: onStepError also looks the dispatcher up among the
    // background commands, so their failure reaches error.
    command->errorListener = EndListener{self, runtime::Function::method<&SequenceCmd::onStepError, SequenceCmd>()};
}

void ImmSequenceCmd::detach(const std::shared_ptr<Command>& command, bool) {
    command->completeListener.reset();
    command->errorListener.reset();
}

TableRef ImmSequenceCmd::stepParams(const TableRef& step) {
    // A one-level copy: the factory writes the context into what it is given, and the step records belong to
    // the configuration.
    Value own = step ? step->get("params") : Value();
    // Without a params table the result is null, and the factory is handed nil.
    return own.isTable() ? mytable::simpleCopy(own).asTable() : nullptr;
}

TableRef ImmSequenceCmd::handlerEvent(const TableRef&) { return originalEvent(); }

std::shared_ptr<SequenceCmd> ImmSequenceCmd::makeNested(const TableRef& params) {
    return runtime::make<ImmSequenceCmd>(params);
}

}  // namespace orvo
