#pragma once

#include <stdexcept>
#include <string>

namespace runtime {

// An error raised by the system's own code (the script runtime's `error`). The host layer catches it at
// every host-to-package boundary, logs it and goes on with the next frame.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace runtime
