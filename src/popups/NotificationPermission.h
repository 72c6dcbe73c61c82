#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Sales content that asks for the push-notification permission: consent marks the content done and starts the
// operating system's request.
class NotificationPermission : public PopupBase {
public:
    std::string_view className() const override { return "NotificationPermission"; }
    void init(const TableRef& params) override;

private:
    Value onAccept(runtime::Args args);
    TableRef biParams() const;
};

}  // namespace orvo::popups
