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
    runtime::Values out{runtime::Value(dt)};
    if (absoluteDt || absoluteTime) out.push_back(absoluteDt ? runtime::Value(*absoluteDt) : runtime::Value());
    if (absoluteTime) out.push_back(runtime::Value(*absoluteTime));
    return out;
}

}  // namespace orvo
