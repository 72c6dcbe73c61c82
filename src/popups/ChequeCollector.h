#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// A cheque, or without a cheque id a grant, with the loyalty-points look for loyalty cheques. Both buttons
// collect.
class ChequeCollector : public PopupBase {
public:
    static constexpr const char* kModules[] = {"GrantCollector"};
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "ChequeCollector"; }
    void init(const TableRef& params) override;

private:
    Value onCollect(runtime::Args);

    Value chequeId_;
    Value chequeType_;
    Value grantType_;
};

}  // namespace orvo::popups
