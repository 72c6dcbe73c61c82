/*
 * Runs step records in order, with background steps, waits on their tags, loops, nested try steps
 * and catch handlers. execute opens the first round, executeNext picks a step, makeStep builds it
 * and executeCommand attaches listeners before starting it; its end returns through
 * onStepComplete, onStepError or onBGEnd. state_ moves from Ready to Running to Ended, and the end
 * handlers ignore calls outside Running. kill, complete and error set Ended first and then share
 * release, which stops what still runs. Methods that can end the sequence hold it through keep,
 * since the calls they make may drop other references.
 */
#include "libs/mvc/control/command/SequenceCmd.h"

#include <algorithm>

#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/Factory.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/mytable.h"

namespace orvo {

using runtime::Table;

void SequenceCmd::init(const TableRef& params) {
    Command::init(params);
    // The record itself is not kept: it holds the context.
    commands_ = params ? params->get("commands").asTable() : nullptr;
    catch_ = params ? params->get("catch").asTable() : nullptr;
    commandFactory_ = params ? params->get("commandFactory").as<Factory>() : nullptr;
}

std::shared_ptr<Factory> SequenceCmd::factory() const {
    // A factory given at construction wins over the context's; makeStep uses this to pass its own
    // factory on to nested sequences.
    if (commandFactory_) return commandFactory_;
    auto context = this->context();
    return context ? context->factory : nullptr;
}

void SequenceCmd::execute(const TableRef& event) {
    if (state_ != State::Ready) return;  // a sequence runs once
    auto keep = self<SequenceCmd>();
    state_ = State::Running;
    originalEvent_ = event;
    currentIndex_ = 0;
    // The keys of the catch map are the event ids to listen for. Listening starts before the first
    // step, so an event that step raises is caught.
    if (catch_ && !catch_->empty()) {
        catching_ = true;
        catch_->forEach([&](const Value& eventId, const Value&) {
            addListener(eventId, Listener::method<&SequenceCmd::onCatch>(keep));
        });
    }
    executeNext();
}

void SequenceCmd::executeNext(const TableRef& event) {
    if (state_ != State::Running) return;
    auto keep = self<SequenceCmd>();
    // Given the end event of the current foreground step, this detaches the step and marks it
    // ended, so that a later release does not kill a command that has already finished.
    if (event && currentCommand_ && !currentBackground_ && !currentEnded_ &&
        Event::dispatcher(event) == Value(currentCommand_)) {
        cut(currentCommand_, false);
        currentEnded_ = true;
    }
    auto context = this->context();
    if (!context) {
        error();
        return;
    }
    // kill rather than error, because a destroyed context should get no announcement.
    if (context->isDestroyed) {
        kill();
        return;
    }
    // The list belongs to the step that has just run, so it holds back what comes after that step,
    // not the step itself. If step 2 lists tag "a", step 2 starts at once and step 3 waits until
    // the background command tagged "a" has ended. On the last step it delays the end of the
    // round. onBGCommandComplete calls back here to check again.
    if (currentCommand_ && currentWaitList_) {
        for (size_t i = 1; i <= currentWaitList_->length(); ++i) {
            if (!completedBGCommands_.count(currentWaitList_->get(i))) {
                currentWaiting_ = true;
                return;
            }
        }
    }

    // A round whose every step ends inside this call must not start the next one by recursion.
    bool startsRound = currentIndex_ == 0;
    // Take a loop of two steps that both end inside execute: the call at index 0 starts step 1,
    // whose end starts step 2, whose end finds index 2 of 2 and calls finishRound while the first
    // call is still on the stack. roundOpen_ is then still true and the next round is put off to
    // update. If step 2 ends later, the guard has already cleared the flag and the next round
    // starts directly.
    if (startsRound) roundOpen_ = true;
    struct RoundGuard {
        SequenceCmd& sequence;
        bool startsRound;
        ~RoundGuard() {
            if (startsRound) sequence.roundOpen_ = false;
        }
    } guard{*this, startsRound};

    size_t count = commands_ ? commands_->length() : 0;
    if (currentIndex_ >= count) {
        finishRound();
        return;
    }
    // currentIndex_ counts the steps started in this round, so after the increment it is also the
    // table's 1-based index.
    ++currentIndex_;
    TableRef step = commands_->get(currentIndex_).asTable();
    Value name;
    auto command = makeStep(step, name);
    if (!command) {
        logAlert("No command named " + runtime::toText(name), "ERROR");
        error();
        return;
    }
    // runInBG, tag and waitForBGCommands are read from the step record itself, not from the
    // parameters configured for the command's name.
    TableRef params = step ? step->get("params").asTable() : nullptr;
    bool background = params && params->get("runInBG") == Value(true);
    currentWaitList_ = params ? params->get("waitForBGCommands").asTable() : nullptr;
    executeCommand(command, CompleteCallback::ExecuteNext, background, background ? params->get("tag") : Value());
}

void SequenceCmd::finishRound() {
    if (!loop) {
        forgetCurrent(false);  // the last step has ended; only background commands still run
        // Completing kills background commands that are still running, through release; a last
        // step that should let them finish needs waitForBGCommands.
        complete();
        return;
    }
    // A loop without steps would finish its round again and again, so it ends in an error.
    if (!commands_ || commands_->length() == 0) {
        logError(std::string(logName()) + ":executeNext - nothing to loop over", Value(self<SequenceCmd>()));
        error();
        return;
    }
    log(Value(self<SequenceCmd>()), std::string(logName()) + ":executeNext", "Looping");
    forgetCurrent(false);
    if (roundOpen_) {
        roundDeferred_ = true;
        if (auto context = this->context()) context->addUpdateable(self<SequenceCmd>());
        return;
    }
    currentIndex_ = 0;
    executeNext();
}

void SequenceCmd::update(double, std::optional<double>, std::optional<double>) {
    if (!roundDeferred_) return;
    auto keep = self<SequenceCmd>();
    // Cancelled before the round starts, because that round may finish at once and request another
    // update; cancelling afterwards would drop the new request.
    cancelDeferredRound();
    if (state_ != State::Running) return;
    currentIndex_ = 0;
    executeNext();
}

void SequenceCmd::cancelDeferredRound() {
    if (!roundDeferred_) return;
    roundDeferred_ = false;
    if (auto context = this->context()) context->removeUpdateable(self<SequenceCmd>());
}

// Returns null when no command can be made; name is filled in for the caller's alert.
std::shared_ptr<Command> SequenceCmd::makeStep(const TableRef& step, Value& name) {
    auto context = this->context();
    auto factory = this->factory();
    if (step) {
        Value tryRecord = step->get("try");
        if (tryRecord.isTable()) {
            name = "try";
            // The nested sequence's catch map is always the try step's own.
            auto params = mytable::simpleCopy(tryRecord).asTable();
            params->set("catch", step->get("catch"));
            params->set("commandFactory", factory ? Value(factory) : Value());
            params->set("context", context ? Value(context) : Value());
            return makeNested(params);
        }
        name = step->get("name");
    }
    if (!factory) {
        logError(std::string(logName()) + ":executeNext - no factory", Value(self<SequenceCmd>()));
        return nullptr;
    }
    TableRef params = stepParams(step);
    return std::dynamic_pointer_cast<Command>(
        factory->getCommand(name, context ? Value(context) : Value(), params ? Value(params) : Value()));
}

void SequenceCmd::executeCommand(const std::shared_ptr<Command>& command, CompleteCallback completeCallback,
                                 bool runInBackground, const Value& bgCommandTag) {
    if (!command || state_ != State::Running) return;
    auto keep = self<SequenceCmd>();
    // These fields and the listeners must be in place before execute, because a step may end
    // inside it and the handlers judge that end by them.
    currentCommand_ = command;
    completeCallback_ = completeCallback;
    currentBackground_ = runInBackground;
    currentEnded_ = false;
    currentWaiting_ = false;
    // A copy: a step that ends the sequence inside its execute, or raises a catch event there, changes the member.
    TableRef event = originalEvent_;
    if (!runInBackground) {
        attach(command, false);
        command->execute(event);
        return;
    }
    // With no tag to record when it ends, no wait list can be met by this command; it is still
    // stopped along with the other background commands.
    if (bgCommandTag.isNil()) {
        logWarn(std::string(logName()) + ":executeCommand - background step without tag runs untracked",
                Value(command));
    }
    // Listed before it starts, so that an end inside its own execute finds the entry and removes
    // it.
    backgroundCommands_.push_back({command, bgCommandTag});
    attach(command, true);
    command->execute(event);
    // Its execute may have ended the sequence or started a catch handler in its place.
    if (state_ != State::Running || currentCommand_ != command) return;
    if (completeCallback == CompleteCallback::ExecuteNext) {
        executeNext();
    } else {
        complete();
    }
}

void SequenceCmd::onStepComplete(runtime::Args args) {
    if (state_ != State::Running) return;
    auto keep = self<SequenceCmd>();
    TableRef event = runtime::argAt(args, 0).asTable();
    // Ends from anything but the current, still running foreground step are dropped, repeated ends
    // included.
    if (!currentCommand_ || currentBackground_ || currentEnded_ || Event::dispatcher(event) != Value(currentCommand_))
        return;
    if (completeCallback_ == CompleteCallback::Complete) {
        // Detaches the finished handler without killing it; otherwise release would still take it
        // for running and kill it.
        forgetCurrent(false);
        complete();
    } else {
        executeNext(event);
    }
}

void SequenceCmd::onStepError(runtime::Args args) {
    if (state_ != State::Running) return;
    TableRef event = runtime::argAt(args, 0).asTable();
    Value dispatcher = Event::dispatcher(event);
    bool current = currentCommand_ && !currentEnded_ && dispatcher == Value(currentCommand_);
    bool background = std::any_of(backgroundCommands_.begin(), backgroundCommands_.end(),
                                  [&](const Background& bg) { return Value(bg.command) == dispatcher; });
    // The event goes along so that release can tell which command failed and leave that one
    // unkilled.
    if (current || background) error(Value(event));
}

void SequenceCmd::onBGEnd(runtime::Args args) { onBGCommandComplete(runtime::argAt(args, 0).asTable()); }

// As the base attaches both end events of a background command here, a failed one counts as done
// too and its tag satisfies a wait.
void SequenceCmd::onBGCommandComplete(const TableRef& event) {
    if (state_ != State::Running) return;
    auto keep = self<SequenceCmd>();
    Value dispatcher = Event::dispatcher(event);
    auto it = std::find_if(backgroundCommands_.begin(), backgroundCommands_.end(),
                           [&](const Background& bg) { return Value(bg.command) == dispatcher; });
    if (it == backgroundCommands_.end()) return;
    Background ended = *it;
    backgroundCommands_.erase(it);
    if (!ended.tag.isNil()) completedBGCommands_.insert(ended.tag);
    cut(ended.command, true);
    // executeNext goes through the whole wait list again, so with two tags listed and one ended
    // the sequence keeps waiting.
    if (currentWaiting_) executeNext();
}

void SequenceCmd::onCatch(runtime::Args args) { onException(runtime::argAt(args, 0).asTable()); }

void SequenceCmd::onException(const TableRef& event) {
    if (state_ != State::Running) return;
    auto keep = self<SequenceCmd>();
    auto context = this->context();
    if (!context || context->isDestroyed) {
        kill();
        return;
    }
    // Catching stops first, so a sequence handles one catch event at most, and events raised while
    // its commands are being stopped cannot start a second handler.
    stopCatching();
    stopBackground(Value());
    forgetCurrent(true);
    // Otherwise a loop round already put off to update would start alongside the handler.
    cancelDeferredRound();

    TableRef handler = catch_ ? catch_->get(Event::eventId(event)).asTable() : nullptr;
    Value name = handler ? handler->get("name") : Value();
    // Set before executeCommand, which passes originalEvent_ to the handler.
    originalEvent_ = handlerEvent(event);
    std::shared_ptr<Command> command;
    auto factory = this->factory();
    if (handler && factory) {
        TableRef params = stepParams(handler);
        command = std::dynamic_pointer_cast<Command>(
            factory->getCommand(name, Value(context), params ? Value(params) : Value()));
    }
    if (!command) {
        logAlert("No command named " + runtime::toText(name), "ERROR");
        error();
        return;
    }
    currentWaitList_ = nullptr;
    // With Complete as the callback, the handler's end completes the sequence instead of going on
    // to the next step; its failure fails the sequence through onStepError.
    executeCommand(command, CompleteCallback::Complete, false, Value());
}

// Lays the step's own params over those configured for its command: configured {a=1, b=2} with own
// {b=3, c=4} gives {a=1, b=3, c=4}. A nested table is replaced whole, not merged. A step without
// params gives null, and the factory then receives nil.
TableRef SequenceCmd::updateOriginalParams(const TableRef& step) {
    TableRef own = step ? step->get("params").asTable() : nullptr;
    if (!own) return nullptr;
    Value name = step->get("name");
    auto factory = this->factory();
    TableRef merged;
    // An unknown name is reported once, by the request that follows.
    if (factory && factory->commands.count(runtime::toText(name)))
        merged = mytable::simpleCopy(Value(factory->getCommandParams(name))).asTable();
    if (!merged) merged = Table::make();
    own->forEach([&](const Value& k, const Value& v) { merged->set(k, v); });
    return merged;
}

TableRef SequenceCmd::stepParams(const TableRef& step) { return updateOriginalParams(step); }

TableRef SequenceCmd::handlerEvent(const TableRef& catchEvent) { return catchEvent; }

std::shared_ptr<SequenceCmd> SequenceCmd::makeNested(const TableRef& params) {
    return runtime::make<SequenceCmd>(params);
}

void SequenceCmd::attach(const std::shared_ptr<Command>& command, bool background) {
    auto self = this->self<SequenceCmd>();
    Value dispatcher(command);
    if (background) {
        addListener(COMMAND_COMPLETE, Listener::method<&SequenceCmd::onBGEnd>(self, dispatcher));
        addListener(COMMAND_ERROR, Listener::method<&SequenceCmd::onBGEnd>(self, dispatcher));
    } else {
        addListener(COMMAND_COMPLETE, Listener::method<&SequenceCmd::onStepComplete>(self, dispatcher));
        addListener(COMMAND_ERROR, Listener::method<&SequenceCmd::onStepError>(self, dispatcher));
    }
}

// Must mirror attach exactly, since a listener is removed by rebuilding it from the same method
// and dispatcher.
void SequenceCmd::detach(const std::shared_ptr<Command>& command, bool background) {
    auto self = this->self<SequenceCmd>();
    Value dispatcher(command);
    if (background) {
        removeListener(COMMAND_COMPLETE, Listener::method<&SequenceCmd::onBGEnd>(self, dispatcher));
        removeListener(COMMAND_ERROR, Listener::method<&SequenceCmd::onBGEnd>(self, dispatcher));
    } else {
        removeListener(COMMAND_COMPLETE, Listener::method<&SequenceCmd::onStepComplete>(self, dispatcher));
        removeListener(COMMAND_ERROR, Listener::method<&SequenceCmd::onStepError>(self, dispatcher));
    }
}

// Afterwards the command has no direct listener, so if it runs on, its end goes out as a context
// event this sequence no longer listens to.
void SequenceCmd::cut(const std::shared_ptr<Command>& command, bool background) {
    detach(command, background);
    command->completeListener.reset();
    command->errorListener.reset();
}

void SequenceCmd::stopCatching() {
    if (!catching_) return;
    catching_ = false;
    auto self = this->self<SequenceCmd>();
    // Needs the keys of the catch map, which is why release calls this before dropping the map.
    if (catch_) {
        catch_->forEach([&](const Value& eventId, const Value&) {
            removeListener(eventId, Listener::method<&SequenceCmd::onCatch>(self));
        });
    }
}

void SequenceCmd::stopBackground(const Value& ended) {
    // The list is moved out first, so a call that comes back in during a kill sees no background
    // commands. The clear is needed because a moved-from vector has no specified content.
    auto running = std::move(backgroundCommands_);
    backgroundCommands_.clear();
    for (const auto& bg : running) {
        cut(bg.command, true);
        // The command whose failure ends the sequence has already ended, so it is detached but not
        // killed.
        if (Value(bg.command) != ended) bg.command->kill();
    }
}

void SequenceCmd::forgetCurrent(bool stop) {
    auto command = std::move(currentCommand_);
    currentCommand_ = nullptr;
    // Worked out before the flags are reset; the fields are cleared before the kill, so calls made
    // during it find no current command.
    bool running = command && !currentBackground_ && !currentEnded_;
    currentBackground_ = false;
    currentEnded_ = false;
    currentWaiting_ = false;
    currentWaitList_ = nullptr;
    if (!running) return;  // a background one is stopped with the others
    cut(command, false);
    if (stop) command->kill();
}

// `ended` is the command whose failure is ending the sequence, or nil when everything still
// running is to be stopped.
void SequenceCmd::release(const Value& ended) {
    stopCatching();
    catch_ = nullptr;
    stopBackground(ended);
    forgetCurrent(Value(currentCommand_) != ended);
    cancelDeferredRound();
    originalEvent_ = nullptr;
}

void SequenceCmd::kill() {
    if (state_ == State::Ended) return;
    auto keep = self<SequenceCmd>();
    state_ = State::Ended;  // nothing that the stopped commands do reaches it any more
    release(Value());
    Command::kill();
}

void SequenceCmd::complete(const Value& event) {
    if (state_ == State::Ended) return;
    auto keep = self<SequenceCmd>();
    state_ = State::Ended;
    release(Value());
    Command::complete(event);
}

void SequenceCmd::error(const Value& event) {
    if (state_ == State::Ended) return;
    auto keep = self<SequenceCmd>();
    state_ = State::Ended;
    // Errors raised by the sequence itself carry no event, so nothing is spared from the kill.
    release(event.isTable() ? Event::dispatcher(event.asTable()) : Value());
    Command::error(event);
}

}  // namespace orvo
