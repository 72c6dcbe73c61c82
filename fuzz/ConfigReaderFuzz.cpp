// The configuration reader on arbitrary bytes: it either gives records or throws its one error form, short
// whatever the input; every number it gives survives the runtime's number text both ways.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "FuzzHarnesses.h"
#include "runtime/ConfigReader.h"
#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"

namespace {

constexpr std::string_view kChunk = "fuzz.lua";
// The chunk, a line number, a message and a quoted prefix of a token stay far below this.
constexpr size_t kMaxError = 400;

void check(bool ok) {
    if (!ok) std::abort();
}

void visit(const runtime::Value& v) {
    if (v.isNumber()) {
        double n = v.asNumber();
        if (!std::isfinite(n)) return;  // "inf" is no numeral
        auto back = runtime::parseNumber(runtime::numberText(n));
        check(back && *back == n);
    } else if (v.isString()) {
        runtime::parseNumber(v.asString());
    } else if (v.isTable()) {
        v.asTable()->forEach([](const runtime::Value& key, const runtime::Value& value) {
            visit(key);
            visit(value);
        });
    }
}

}  // namespace

int orvoFuzzConfigReader(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& record : runtime::readEntryCalls(text, kChunk)) visit(runtime::Value(record));
    } catch (const runtime::ScriptError& e) {
        std::string_view error = e.what();
        check(error.substr(0, kChunk.size() + 1) == std::string(kChunk) + ":");
        check(error.size() < kMaxError);
    }
    return 0;
}
