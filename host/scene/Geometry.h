#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace host {

struct Size {
    double w = 0, h = 0;
};

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    // Nothing when the two do not meet.
    std::optional<Rect> intersect(const Rect& o) const {
        double left = std::max(x, o.x), top = std::max(y, o.y);
        double right = std::min(x + w, o.x + o.w), bottom = std::min(y + h, o.y + o.h);
        if (right < left || bottom < top) return std::nullopt;
        return Rect{left, top, right - left, bottom - top};
    }
};

// A scale and a move on each axis: entities neither rotate nor shear.
struct Transform {
    double ox = 0, oy = 0, kx = 1, ky = 1;
    void apply(double& px, double& py) const {
        px = ox + kx * px;
        py = oy + ky * py;
    }
    // This one after `inner`.
    Transform after(const Transform& inner) const {
        return {ox + kx * inner.ox, oy + ky * inner.oy, kx * inner.kx, ky * inner.ky};
    }
    Rect map(const Rect& r) const {
        double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
        apply(x0, y0);
        apply(x1, y1);
        return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
    }
};

}  // namespace host
