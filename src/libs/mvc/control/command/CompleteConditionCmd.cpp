/*
 * Wraps one command and turns chosen events into the wrapper's own end. init reads the condition
 * lists; execute builds the command through the context's factory, adds the listeners and only
 * then starts it, so that an early end is not missed. Whichever of complete, error and kill comes
 * first sets ended_, removes the listeners and lets go of the command, and later calls return at
 * once.
 */
#include "libs/mvc/control/command/CompleteConditionCmd.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/Factory.h"
#include "util/globalsBase.h"
#include "util/mytable.h"

namespace orvo {

namespace {

// Keeps "no list" apart from "empty list": a value that is no table gives nullopt, which execute
// replaces with the default condition. A table holding a single record without eventId gives an
// empty vector instead, which means no conditions.
std::optional<std::vector<CompleteConditionCmd::Condition>> readConditions(const Value& list, const Value& owner) {
    if (!list.isTable()) return std::nullopt;
    std::vector<CompleteConditionCmd::Condition> out;
    const auto& t = list.asTable();
    for (size_t i = 1; i <= t->length(); ++i) {
        TableRef condition = t->get(i).asTable();
        Value eventId = condition ? condition->get("eventId") : Value();
        if (eventId.isNil()) {
            logWarn("CompleteConditionCmd:init - condition without eventId left out", owner);
            continue;
        }
        out.push_back({eventId, condition->get("dispatcher")});
    }
    return out;
}

}  // namespace

void CompleteConditionCmd::init(const TableRef& params) {
    Command::init(params);
    Value self(this->self<CompleteConditionCmd>());
    Value commandValue = params ? params->get("command") : Value();
    Value completeValue = params ? params->get("complete") : Value();
    Value errorValue = params ? params->get("error") : Value();
    log(self, "CompleteConditionCmd:init", commandValue, completeValue, errorValue);
    commandData = commandValue.asTable();
    completeConditions = readConditions(completeValue, self);
    errorConditions = readConditions(errorValue, self);
}

void CompleteConditionCmd::execute(const TableRef& event) {
    // Checking ended_ as well keeps a wrapper that was killed before its start from running.
    if (started_ || ended_) return;
    started_ = true;
    auto self = this->self<CompleteConditionCmd>();
    log(Value(self), "CompleteConditionCmd:execute");

    auto context = this->context();
    Value name = commandData ? commandData->get("name") : Value();
    if (context && context->factory && commandData) {
        // A one-level copy: the factory writes the context into what it is given.
        Value params = commandData->get("params");
        if (params.isTable()) params = mytable::simpleCopy(params);
        command = std::dynamic_pointer_cast<Command>(context->factory->getCommand(name, Value(context), params));
    }
    // Reached before any listener is added, so the removal inside error finds nothing to undo.
    if (!command) {
        logAlert("No command named " + runtime::toText(name), "ERROR");
        error();
        return;
    }

    Value wrapped(command);
    // value_or falls back only on an absent list; an empty one stays empty and is handled below.
    completeRegistered_ = completeConditions.value_or(std::vector<Condition>{{COMMAND_COMPLETE, wrapped}});
    errorRegistered_ = errorConditions.value_or(std::vector<Condition>{{COMMAND_ERROR, wrapped}});
    for (const auto& c : completeRegistered_) {
        log(Value(self), "CompleteConditionCmd:execute", "complete on", c.eventId);
        addListener(c.eventId, Listener::method<&CompleteConditionCmd::onCompleteCondition>(self, c.dispatcher));
    }
    for (const auto& c : errorRegistered_) {
        log(Value(self), "CompleteConditionCmd:execute", "error on", c.eventId);
        addListener(c.eventId, Listener::method<&CompleteConditionCmd::onErrorCondition>(self, c.dispatcher));
        // Added once, on the first pass, however many error conditions there are. An absent error
        // list leads here too, since it has become the default error condition.
        if (completeRegistered_.empty() && !defaultComplete_) {
            log(Value(self), "CompleteConditionCmd:execute", "Adding default complete listener");
            addListener(COMMAND_COMPLETE, Listener::method<&CompleteConditionCmd::onCompleteCondition>(self, wrapped));
            defaultComplete_ = true;
        }
    }

    // The local reference keeps the command alive until its execute returns, even if the wrapper
    // ends meanwhile and clears the member.
    auto started = command;
    started->execute(event);
    // Ending clears the registered lists and the flag, which looks the same as having no
    // conditions; ended_ tells the two apart.
    if (!ended_ && completeRegistered_.empty() && !defaultComplete_) {
        log(Value(self), "CompleteConditionCmd:execute", "no conditions, completing");
        complete();
    }
}

void CompleteConditionCmd::onCompleteCondition(runtime::Args args) { complete(runtime::argAt(args, 0)); }

void CompleteConditionCmd::onErrorCondition(runtime::Args args) { error(runtime::argAt(args, 0)); }

void CompleteConditionCmd::complete(const Value& event) {
    if (ended_) return;
    auto keep = self<CompleteConditionCmd>();
    ended_ = true;
    log(Value(keep), "CompleteConditionCmd:complete", event.isTable() ? Event::dispatcher(event.asTable()) : Value());
    // Has to come before the command is cleared, because the default complete listener is rebuilt
    // with the command as its dispatcher.
    removeListeners();
    command = nullptr;  // it may run on, but no longer for this wrapper
    Command::complete(event);
}

void CompleteConditionCmd::error(const Value& event) {
    if (ended_) return;
    auto keep = self<CompleteConditionCmd>();
    ended_ = true;
    log(Value(keep), "CompleteConditionCmd:error", event.isTable() ? Event::dispatcher(event.asTable()) : Value());
    removeListeners();
    command = nullptr;
    Command::error(event);
}

void CompleteConditionCmd::kill() {
    if (ended_) return;
    auto keep = self<CompleteConditionCmd>();
    ended_ = true;
    removeListeners();
    // The wrapper has already ended and stopped listening, so nothing the wrapped command reports
    // while stopping can complete or fail it.
    if (auto wrapped = std::move(command)) wrapped->kill();
    command = nullptr;
    Command::kill();
}

// Rebuilds each listener from the method, object and dispatcher it was added with, so this must
// mirror the registration in execute. Clearing the lists afterwards makes a second call do
// nothing.
void CompleteConditionCmd::removeListeners() {
    auto self = this->self<CompleteConditionCmd>();
    for (const auto& c : completeRegistered_)
        removeListener(c.eventId, Listener::method<&CompleteConditionCmd::onCompleteCondition>(self, c.dispatcher));
    for (const auto& c : errorRegistered_)
        removeListener(c.eventId, Listener::method<&CompleteConditionCmd::onErrorCondition>(self, c.dispatcher));
    if (defaultComplete_ && command) {
        removeListener(COMMAND_COMPLETE,
                       Listener::method<&CompleteConditionCmd::onCompleteCondition>(self, Value(command)));
    }
    completeRegistered_.clear();
    errorRegistered_.clear();
    defaultComplete_ = false;
}

}  // namespace orvo
