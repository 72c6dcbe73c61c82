#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The like-us popup: the invitation form when `isCollect` is the number 0, else the reward-collect form. Either
// button closes it; any grant is the host's.
class LikeUs : public PopupBase {
public:
    std::string_view className() const override { return "LikeUs"; }
    void init(const TableRef& params) override;
};

}  // namespace orvo::popups
