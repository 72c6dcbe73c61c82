#pragma once

#include <optional>
#include <string>

#include "libs/mvc/base/Actor.h"
#include "runtime/Function.h"

namespace orvo {

// Base of every command: started by execute, ended by its own complete or error, stopped from outside by kill.
// The end is announced by a context event ("COMMAND_COMPLETE_EVENT" / "COMMAND_ERROR_EVENT", payload
// {command}, the command as dispatcher, heard on the next processing pass), or, when a direct listener is
// set, by calling it at once instead.
class Command : public Actor {
public:
    static constexpr const char* COMMAND_COMPLETE = "COMMAND_COMPLETE_EVENT";
    static constexpr const char* COMMAND_ERROR = "COMMAND_ERROR_EVENT";

    // Called with (selfReference, {dispatcher = the command}); selfReference may be nil.
    struct EndListener {
        Value selfReference;
        runtime::FunctionRef callback;
    };

    ~Command() override;

    std::string_view className() const override { return "Command"; }
    // Subclasses call it first, then read their own keys.
    void init(const TableRef& params) override;

    // The base completes at once.
    virtual void execute(const TableRef& event);
    // Each call announces again; the base ignores the argument.
    virtual void complete(const Value& event = {});
    // The base stops nothing and announces nothing.
    virtual void kill();
    virtual void error(const Value& event = {});

    std::optional<EndListener> completeListener;
    std::optional<EndListener> errorListener;

private:
    friend class Context;
    // Its place among the commands of the context it was made for, left when it goes; a copy is in no list.
    struct Listing {
        Context* context = nullptr;
        Command* previous = nullptr;
        Command* next = nullptr;
        Listing() = default;
        Listing(const Listing&) {}
        Listing& operator=(const Listing&) { return *this; }
    };
    Listing listing_;

    void announce(const char* eventId, const std::optional<EndListener>& listener, const char* operation);
};

}  // namespace orvo
