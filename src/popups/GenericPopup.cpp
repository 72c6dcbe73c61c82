/*
 * Builds a message popup from a list of button records and reports the clicked one as an event.
 * init turns the records into buttons_, where an entry ties a scene entity to the result it
 * reports, and wires those the scene has. onClick looks the entity up in the same list, so one
 * handler serves them all.
 */
#include "popups/GenericPopup.h"

#include "runtime/NumberText.h"

namespace orvo::popups {

using runtime::Table;

void GenericPopup::init(const TableRef& params) {
    PopupBase::init(params);
    text_ = initParamsTable_->get("text");
    Value prefix = initParamsTable_->get("popupClosedEventPrefix");
    prefix_ = prefix.isString() ? prefix.asString() : std::string();
    Value multi = initParamsTable_->get("isMultiLined");
    multiLine_ = multi.isBool() ? multi.asBool() : true;

    // The opener's list and records are read, never written: a reused record gives the same popup again.
    Value list = initParamsTable_->get("buttonsParams");
    size_t n = list.isTable() ? list.asTable()->length() : 0;
    for (size_t i = 1; i <= n; ++i) {
        Value record = list.asTable()->get(i);
        // The id holds the button count as well as the position: two records give "btn2_1" and
        // "btn2_2", with labels under "btn2_1_ent" and "btn2_2_ent".
        std::string id =
            "btn" + runtime::numberText(static_cast<double>(n)) + "_" + runtime::numberText(static_cast<double>(i));
        Value buttonId = runtime::field(record, "buttonId");
        buttons_.push_back({id, id + "_ent", runtime::field(record, "text"),
                            buttonId.isNil() ? Value(static_cast<double>(i)) : buttonId});
    }
    // The close button reports 0, which no default result uses, as positions start at 1.
    buttons_.push_back({"closeBtn", {}, {}, 0});

    if (!scene_) return;
    if (auto state = scene_->get("btsASE")) {
        if (n == 1) state->setState("oneBtnState");
        if (n == 2) state->setState("twoBtnState");
    }
    if (auto message = scene_->get("msgText")) {
        message->setMultiLine(multiLine_);
        message->setStringWithParams(text_);
    }
    auto handler = runtime::Function::method<&GenericPopup::onClick, GenericPopup>("GenericPopup.onClick");
    for (const auto& button : buttons_) {
        if (!scene_->get(button.entityId)) continue;
        wire(button.entityId, handler);
        auto holder = button.holderId.isNil() ? nullptr : scene_->get(button.holderId);
        if (!holder || !button.text.truthy()) continue;
        if (auto label = holder->get("btnTxt")) label->setStringWithParams(button.text);
    }
}

Value GenericPopup::onClick(runtime::Args args) {
    Value clicked = runtime::field(runtime::argAt(args, 0), "dispatcherId");
    // Stays nil when no entry matches; the event is still sent and the popup still closes.
    Value result;
    for (const auto& button : buttons_)
        if (button.entityId == clicked) {
            result = button.result;
            break;
        }
    unwireAll();
    dispatch(prefix_ + "GENERIC_POPUP_BUTTON_CLICKED", Table::record({{"buttonId", result}}));
    closePopup();
    return {};
}

}  // namespace orvo::popups
