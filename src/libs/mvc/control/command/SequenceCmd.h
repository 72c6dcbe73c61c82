#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/control/command/Command.h"
#include "runtime/Function.h"

namespace orvo {

class Factory;

// Runs the configured steps of its context one after another and completes when the list is done. A step is
// {name, params} or a try step {try = {commands = ...}, catch, params}; the step keys runInBG (only true
// counts), tag and waitForBGCommands stay in the params the step's command receives. An event of the catch map
// drops what runs and puts its handler in place of the rest of the list. A name the factory cannot make fails
// the sequence after an alert, and a failure stops everything the sequence started before it is announced.
//
// This kind learns of a step's end from the step's end events, so a step is seen to end one event pass later
// at the earliest; ImmSequenceCmd is the same-frame kind.
//
// Ownership: the sequence lives through what it registered with (the event manager's listener records, its
// steps' direct listeners, the context's updateables for a deferred round). Every end (completed, failed,
// killed) detaches and releases everything it holds, so no cycle outlives it.
class SequenceCmd : public Command, public Updateable {
public:
    // What the end of the current command leads to.
    enum class CompleteCallback { ExecuteNext, Complete };

    std::string_view className() const override { return "SequenceCmd"; }
    // commands (list of steps), catch (event id -> step), commandFactory (default: the context's factory).
    void init(const TableRef& params) override;

    void execute(const TableRef& event) override;
    // Stops the steps and the background commands without a word; a killed sequence never announces.
    void kill() override;
    void complete(const Value& event = {}) override;
    // Stops everything it started (the failed command is only detached), then announces the failure once.
    void error(const Value& event = {}) override;

    // Advances; `event` is the end event of the foreground step that ended, or null.
    void executeNext(const TableRef& event = nullptr);
    void executeCommand(const std::shared_ptr<Command>& command, CompleteCallback completeCallback,
                        bool runInBackground, const Value& bgCommandTag);
    // `event` names the ended background command as its dispatcher.
    void onBGCommandComplete(const TableRef& event);
    void onException(const TableRef& event);
    // A step's construction values: its params over a one-level copy of the configured ones, or null for a
    // step without params (the factory then uses the configured ones).
    TableRef updateOriginalParams(const TableRef& step);

    // A deferred round of a looping sequence starts here.
    void update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) override;

    // At the end of the list the sequence starts again; set on the instance before execute. A round that ends
    // inside the advance that began it (every step ended at once, or runs in the background) starts the next
    // one on the next frame, so that such a loop never recurses.
    bool loop = false;

    bool running() const { return state_ == State::Running; }
    // The event every step is executed with.
    const TableRef& originalEvent() const { return originalEvent_; }
    // The position of the step last started, counted from 1; 0 before the first.
    size_t currentIndex() const { return currentIndex_; }
    const std::shared_ptr<Command>& currentCommand() const { return currentCommand_; }

    // Listener callbacks; args[0] is the end event, or the {dispatcher} record of a direct listener.
    void onStepComplete(runtime::Args args);
    void onStepError(runtime::Args args);
    void onBGEnd(runtime::Args args);
    void onCatch(runtime::Args args);

protected:
    // What the two kinds do differently.
    virtual void attach(const std::shared_ptr<Command>& command, bool background);
    virtual void detach(const std::shared_ptr<Command>& command, bool background);
    virtual TableRef stepParams(const TableRef& step);
    virtual TableRef handlerEvent(const TableRef& catchEvent);
    virtual std::shared_ptr<SequenceCmd> makeNested(const TableRef& params);
    virtual const char* logName() const { return "SequenceCmd"; }

    std::shared_ptr<Factory> factory() const;
    // Cuts every end route from the command to this sequence: its listeners and its direct listeners.
    void cut(const std::shared_ptr<Command>& command, bool background);

private:
    enum class State { Ready, Running, Ended };
    struct Background {
        std::shared_ptr<Command> command;
        Value tag;
    };

    std::shared_ptr<Command> makeStep(const TableRef& step, Value& name);
    // Detaches and stops everything; `ended` is a command that has ended on its own and is not killed.
    void release(const Value& ended);
    void stopCatching();
    void stopBackground(const Value& ended);
    // Drops the current command; a foreground one still running is cut and, with `stop`, killed.
    void forgetCurrent(bool stop);
    void cancelDeferredRound();
    void finishRound();

    State state_ = State::Ready;
    std::shared_ptr<Factory> commandFactory_;
    TableRef originalEvent_;
    TableRef commands_;
    TableRef catch_;
    bool catching_ = false;
    size_t currentIndex_ = 0;
    std::shared_ptr<Command> currentCommand_;
    CompleteCallback completeCallback_ = CompleteCallback::ExecuteNext;
    bool currentBackground_ = false;
    bool currentEnded_ = false;
    TableRef currentWaitList_;
    bool currentWaiting_ = false;
    std::vector<Background> backgroundCommands_;
    std::unordered_set<Value, runtime::ValueHash> completedBGCommands_;
    // True while the advance that began the running round has not returned.
    bool roundOpen_ = false;
    bool roundDeferred_ = false;
};

}  // namespace orvo
