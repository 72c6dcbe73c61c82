#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The player's points are at their maximum: sign in with Facebook, or with Apple where the device can.
class LPReachedMaxPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"PlatformAppData", "ScriptUtils"};
    std::string_view className() const override { return "LPReachedMaxPopup"; }
    void init(const TableRef& params) override;

private:
    Value onClose(runtime::Args);
    Value onFacebook(runtime::Args);
    Value onApple(runtime::Args);
};

}  // namespace orvo::popups
