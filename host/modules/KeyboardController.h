#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// The on-screen keyboard. While it is open the host sends "KEYBOARD_KEY_PRESSED" (`value`: the whole current
// text) on each key, and "KEYBOARD_DONE_PRESSED" or "KEYBOARD_CANCEL_PRESSED" when it is left.
class KeyboardController : public HostModule {
public:
    static constexpr std::string_view kName = "KeyboardController";
    static constexpr std::string_view KEY_PRESSED_EVENT = "KEYBOARD_KEY_PRESSED";
    static constexpr std::string_view DONE_PRESSED_EVENT = "KEYBOARD_DONE_PRESSED";
    static constexpr std::string_view CANCEL_PRESSED_EVENT = "KEYBOARD_CANCEL_PRESSED";
    explicit KeyboardController(Journal& journal) : HostModule(kName, journal) {}

    // Opens the keyboard with the text it starts with.
    void show(const std::string& text) { journalled("show", &KeyboardController::doShow, text); }
    void close() { journalled("close", &KeyboardController::doClose); }

protected:
    virtual void doShow(const std::string& text) = 0;
    virtual void doClose() = 0;
};

}  // namespace host
