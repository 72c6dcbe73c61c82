#pragma once

#include <memory>
#include <string>

#include "libs/mvc/control/command/SequenceCmd.h"

namespace orvo {

// The same-frame sequence: it is its steps' direct end listener, so a step that ends inside its own execute
// moves the sequence on within the same call. A step's params are given as they stand, in place of the
// configured ones; a failing background step fails the sequence; a catch handler runs with the event that
// started the sequence; try steps nest sequences of this kind.
class ImmSequenceCmd : public SequenceCmd {
public:
    std::string_view className() const override { return "ImmSequenceCmd"; }

protected:
    void attach(const std::shared_ptr<Command>& command, bool background) override;
    void detach(const std::shared_ptr<Command>& command, bool background) override;
    TableRef stepParams(const TableRef& step) override;
    TableRef handlerEvent(const TableRef& catchEvent) override;
    std::shared_ptr<SequenceCmd> makeNested(const TableRef& params) override;
    const char* logName() const override { return "ImmSequenceCmd"; }
};

}  // namespace orvo
