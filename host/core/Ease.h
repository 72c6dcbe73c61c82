#pragma once

#include <optional>
#include <string_view>

namespace host {

// The host's tween eases: progress 0..1 to eased progress.
using Ease = double (*)(double);

// "", "easeNone" and "Linear" run linearly; "QuadEaseIn", "QuadEaseOut", "QuadEaseInOut"; nothing for any other.
std::optional<Ease> easeNamed(std::string_view name);
double linearEase(double t);

}  // namespace host
