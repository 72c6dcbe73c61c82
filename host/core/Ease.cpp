/*
 * Looks up an easing function by its exact name in a fixed table.
 */
#include "host/core/Ease.h"

#include <utility>

namespace host {

namespace {
double quadIn(double t) { return t * t; }
double quadOut(double t) { return t * (2 - t); }
// The halves meet at t = 0.5: 2 * 0.25 and -1 + (4 - 1) * 0.5 both give 0.5.
double quadInOut(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }
}  // namespace

double linearEase(double t) { return t; }

std::optional<Ease> easeNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Ease> kEases[] = {
        {"", linearEase},       {"easeNone", linearEase}, {"Linear", linearEase},
        {"QuadEaseIn", quadIn}, {"QuadEaseOut", quadOut}, {"QuadEaseInOut", quadInOut},
    };
    for (const auto& [easeName, ease] : kEases)
        if (easeName == name) return ease;
    return std::nullopt;
}

}  // namespace host
