#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The app's own tracking-consent screen: its one button hands over to the system's consent step.
class InternalAttPopup : public PopupBase {
public:
    std::string_view className() const override { return "InternalAttPopup"; }
    void init(const TableRef& params) override;

private:
    Value onOk(runtime::Args args);
};

}  // namespace orvo::popups
