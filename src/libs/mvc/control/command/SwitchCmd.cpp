/*
 * Picks one command by a value read from the context's model, runs it and ends the way it ends.
 * execute turns the value into a case key, lets the context's factory make the matching step and
 * subscribes to that command's end events, which lead into complete or error. Each ending, kill
 * included, sets ended_ and goes through release before the base class is called, so a late end
 * event finds nothing left to do.
 */
#include "libs/mvc/control/command/SwitchCmd.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/Factory.h"
#include "util/mytable.h"

namespace orvo {

void SwitchCmd::init(const TableRef& params) {
    Command::init(params);
    path_ = params ? params->get("path").asTable() : nullptr;
    commands_ = params ? params->get("commands").asTable() : nullptr;
    default_ = params ? params->get("default").asTable() : nullptr;
}

// Follows path_ key by key from the model: a path of "a", "b" reads model.a.b. Without a path the
// model itself is the value; a missing key or a non-table on the way gives nil, which leads to the
// default step.
Value SwitchCmd::readModel() const {
    auto context = this->context();
    Value value = context ? Value(context->getModel()) : Value();
    if (!path_) return value;
    for (size_t i = 1; i <= path_->length(); ++i) {
        if (!value.isTable()) return {};
        value = value.asTable()->get(path_->get(i));
        if (value.isNil()) return {};
    }
    return value;
}

Value SwitchCmd::caseKey(const Value& value) {
    switch (value.type()) {
        case runtime::Type::Boolean:
            return value.asBool() ? "trueCmd" : "falseCmd";
        case runtime::Type::Number:
        case runtime::Type::String:
            return value;
        default:
            return {};
    }
}

void SwitchCmd::execute(const TableRef& event) {
    if (ended_ || chosen_) return;
    auto keep = self<SwitchCmd>();
    auto context = this->context();
    Value key = caseKey(readModel());
    TableRef chosenStep = !key.isNil() && commands_ ? commands_->get(key).asTable() : nullptr;
    if (!chosenStep) chosenStep = default_;
    if (chosenStep && context && context->factory) {
        // A one-level copy of the case's params: the factory writes the context into them.
        Value params = chosenStep->get("params");
        if (params.isTable()) params = mytable::simpleCopy(params);
        chosen_ = std::dynamic_pointer_cast<Command>(
            context->factory->getCommand(chosenStep->get("name"), Value(context), params));
    }
    if (!chosen_) {
        complete();
        return;
    }
    Value dispatcher(chosen_);
    // Subscribed before the command runs, because it may end inside its own execute.
    addListener(COMMAND_COMPLETE, Listener::method<&SwitchCmd::onCommandComplete>(keep, dispatcher));
    addListener(COMMAND_ERROR, Listener::method<&SwitchCmd::onCommandError>(keep, dispatcher));
    // The local copy keeps the command alive until its execute returns, even if an end in between
    // makes release clear chosen_.
    auto command = chosen_;
    command->execute(event);
}

void SwitchCmd::onCommandComplete(runtime::Args args) {
    if (ended_ || Event::dispatcher(runtime::argAt(args, 0).asTable()) != Value(chosen_)) return;
    complete();
}

void SwitchCmd::onCommandError(runtime::Args args) {
    if (ended_ || Event::dispatcher(runtime::argAt(args, 0).asTable()) != Value(chosen_)) return;
    error();
}

std::shared_ptr<Command> SwitchCmd::release() {
    auto chosen = std::move(chosen_);
    chosen_ = nullptr;
    if (!chosen) return nullptr;
    auto self = this->self<SwitchCmd>();
    Value dispatcher(chosen);
    // Removal passes the same method, receiver and dispatcher as execute did, so the two places
    // must change together.
    removeListener(COMMAND_COMPLETE, Listener::method<&SwitchCmd::onCommandComplete>(self, dispatcher));
    removeListener(COMMAND_ERROR, Listener::method<&SwitchCmd::onCommandError>(self, dispatcher));
    return chosen;
}

void SwitchCmd::kill() {
    if (ended_) return;
    // Dropping the listeners may drop the last references to this object; keep holds it until the
    // method returns.
    auto keep = self<SwitchCmd>();
    ended_ = true;
    if (auto chosen = release()) chosen->kill();
    Command::kill();
}

void SwitchCmd::complete(const Value& event) {
    if (ended_) return;
    auto keep = self<SwitchCmd>();
    ended_ = true;
    release();
    Command::complete(event);
}

void SwitchCmd::error(const Value& event) {
    if (ended_) return;
    auto keep = self<SwitchCmd>();
    ended_ = true;
    release();
    Command::error(event);
}

}  // namespace orvo
