#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Sales content promoting one machine: its play button asks the host to open that machine.
class InnerGamePopup : public PopupBase {
public:
    std::string_view className() const override { return "InnerGamePopup"; }
    void init(const TableRef& params) override;

private:
    Value onPlay(runtime::Args args);
    // The sales-content record with the machine's brand.
    TableRef biParams() const;
};

}  // namespace orvo::popups
