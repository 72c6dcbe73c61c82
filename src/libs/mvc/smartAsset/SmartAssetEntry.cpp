#include "libs/mvc/smartAsset/SmartAssetEntry.h"

namespace orvo {

namespace {

std::optional<double> number(runtime::Args args, size_t i) {
    const runtime::Value& v = runtime::argAt(args, i);
    if (!v.isNumber()) return std::nullopt;
    return v.asNumber();
}

}  // namespace

FrameTime FrameTime::fromArgs(runtime::Args args) {
    return FrameTime{number(args, 0).value_or(0), number(args, 1), number(args, 2)};
}

runtime::Values FrameTime::toValues() const {
    // Built in place: GCC 12 takes a moved temporary Value for a maybe uninitialized variant.
    runtime::Values out;
    out.reserve(3);
    out.emplace_back(dt);
    if (absoluteDt)
        out.emplace_back(*absoluteDt);
    else if (absoluteTime)
        out.emplace_back();
    if (absoluteTime) out.emplace_back(*absoluteTime);
    return out;
}

}  // namespace orvo
