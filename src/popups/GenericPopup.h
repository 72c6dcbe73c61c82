#pragma once

#include <vector>

#include "popups/PopupBase.h"

namespace orvo::popups {

// A message with one or two buttons and a close button; a click closes it and tells the opener which button it
// was through prefix + "GENERIC_POPUP_BUTTON_CLICKED" {`buttonId`}.
class GenericPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Events"};
    std::string_view className() const override { return "GenericPopup"; }
    void init(const TableRef& params) override;

private:
    struct Button {
        Value entityId;  // "btn" + n + "_" + i, or "closeBtn"
        Value holderId;  // the label holder, nothing for the close button
        Value text;
        Value result;  // what the click reports
    };
    Value onClick(runtime::Args args);

    Value text_;
    std::string prefix_;
    bool multiLine_ = true;
    std::vector<Button> buttons_;
};

}  // namespace orvo::popups
