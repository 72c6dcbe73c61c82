/*
 * Packs a runtime table into Base64 text and unpacks it again, for scripts and for C++ callers.
 * Writer walks the table recursively into a string of tagged values, which base64Encode makes
 * printable; base64Decode and Reader go the other way. The two sides treat bad input differently:
 * Writer leaves out an entry it cannot express and carries on, while Reader gives up on the whole
 * text at the first thing that does not fit. Tags, depth limit and digit forms must therefore stay
 * in step between them.
 */
#include "host/core/LogicServiceUtils.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "runtime/Function.h"
#include "runtime/Table.h"

namespace host::logicServiceUtils {

using runtime::Table;
using runtime::Value;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for any other character, '=' included, so padding in the wrong place fails the decode.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The tagged form: T/F booleans, 'd' and the number's 16 hex bits, 's' length ':' bytes, 't' entries 'e'.
struct Writer {
    // Example: a table holding only x = true is written as "ts1:xTe", and the number 1 as
    // "d3ff0000000000000".
    std::string out;
    // The tables open between the root and the current value, not all those seen: one used by two
    // entries is written twice, and only one inside itself is refused.
    std::unordered_set<const Table*> path;

    // False for a value that has no form.
    bool value(const Value& v, int depth) {
        switch (v.type()) {
            case runtime::Type::Boolean:
                out += v.asBool() ? 'T' : 'F';
                return true;
            case runtime::Type::Number: {
                double n = v.asNumber();
                uint64_t bits;
                std::memcpy(&bits, &n, sizeof bits);
                char hex[17];
                // Filled from the last digit back, so the highest four bits come first, as Reader
                // expects.
                for (int i = 15; i >= 0; --i, bits >>= 4) hex[i] = "0123456789abcdef"[bits & 0xF];
                out += 'd';
                out.append(hex, 16);
                return true;
            }
            case runtime::Type::String:
                out += 's' + std::to_string(v.asString().size()) + ':' + v.asString();
                return true;
            case runtime::Type::Table: {
                const Table* t = v.asTable().get();
                // The depth is tested first, so a table refused for its depth never enters `path`.
                if (depth >= kMaxDepth || !path.insert(t).second) return false;
                out += 't';
                t->forEach([&](const Value& k, const Value& item) {
                    // The key may already be written when its item turns out to have no form.
                    // Cutting back to the mark removes both, so Reader finds complete pairs.
                    size_t mark = out.size();
                    if (!value(k, depth + 1) || !value(item, depth + 1)) out.resize(mark);
                });
                out += 'e';
                // Without this, a second use of the same table beside this one would be taken for
                // a cycle.
                path.erase(t);
                return true;
            }
            default:
                return false;
        }
    }
};

struct Reader {
    std::string_view in;
    size_t at = 0;

    std::optional<Value> value(int depth) {
        // Writer opens tables down to depth 255, so their plain entries sit at 256; hence > here
        // and >= there.
        if (at >= in.size() || depth > kMaxDepth) return std::nullopt;
        char tag = in[at++];
        switch (tag) {
            case 'T':
                return Value(true);
            case 'F':
                return Value(false);
            case 'd': {
                // `at` never passes the end, so the subtraction cannot wrap.
                if (in.size() - at < 16) return std::nullopt;
                uint64_t bits = 0;
                for (int i = 0; i < 16; ++i) {
                    char c = in[at++];
                    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                    if (digit < 0) return std::nullopt;
                    bits = bits << 4 | static_cast<uint64_t>(digit);
                }
                double n;
                std::memcpy(&n, &bits, sizeof n);
                return Value(n);
            }
            case 's': {
                size_t colon = in.find(':', at);
                // At least one digit and at most 18, which keeps the sum below within a 64-bit
                // size_t.
                if (colon == std::string_view::npos || colon == at || colon - at > 18) return std::nullopt;
                size_t length = 0;
                for (size_t i = at; i < colon; ++i) {
                    if (in[i] < '0' || in[i] > '9') return std::nullopt;
                    length = length * 10 + static_cast<size_t>(in[i] - '0');
                }
                at = colon + 1;
                // Compared with what is left rather than as at + length, which a huge length could
                // overflow.
                if (in.size() - at < length) return std::nullopt;
                Value text(in.substr(at, length));
                at += length;
                return text;
            }
            case 't': {
                auto t = Table::make();
                // No value starts with 'e', so it can only close the table. An 'e' where an item
                // should stand has no case in the switch and fails.
                while (at < in.size() && in[at] != 'e') {
                    auto k = value(depth + 1);
                    if (!k) return std::nullopt;
                    auto item = value(depth + 1);
                    // A key must be a number that is no NaN, or anything else but nil.
                    if (!item || (k->isNumber() && k->asNumber() != k->asNumber())) return std::nullopt;
                    t->set(*k, std::move(*item));
                }
                // The text ran out before the closing 'e'.
                if (at >= in.size()) return std::nullopt;
                ++at;
                return Value(t);
            }
            default:
                return std::nullopt;
        }
    }
};

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes need 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Through unsigned char, since a byte from 0x80 up could be negative as a char and would
        // set the bits above its own.
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        // "M" alone is 0x4D0000, which gives 19 and 16, so "TQ==": each missing byte turns one
        // character into '='.
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        // Padding counts only in the last group, as one or two '=' at its end. For "TQ==" it is 2,
        // and a single byte comes out.
        int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        uint32_t n = 0;
        for (int j = 0; j < 4; ++j) {
            // Padding stands for zero bits; the bytes it would fill are not written below.
            int s = j >= 4 - pad ? 0 : sextet(text[i + j]);
            if (s < 0) return std::nullopt;
            n = n << 6 | static_cast<uint32_t>(s);
        }
        out += static_cast<char>(n >> 16 & 0xFF);
        if (pad < 2) out += static_cast<char>(n >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::optional<std::string> encodeTableToBase64(const Value& table) {
    if (!table.isTable()) return std::nullopt;
    Writer writer;
    // The result can be ignored: at depth 0 with an empty path a table always has a form, if need
    // be the empty "te".
    writer.value(table, 0);
    return base64Encode(writer.out);
}

Value decodeBase64ToTable(const Value& text) {
    if (!text.isString()) return {};
    auto bytes = base64Decode(text.asString());
    if (!bytes) return {};
    Reader reader{*bytes};
    auto value = reader.value(0);
    // Bytes left over after the table count as damage too.
    if (!value || !value->isTable() || reader.at != bytes->size()) return {};
    return *value;
}

// Neither the state nor the name is used. Both functions answer nil rather than raising an error
// when the argument is unsuitable.
Value loadLogicServiceUtils(runtime::ScriptState&, const std::string&) {
    using runtime::Args;
    using runtime::Function;
    return Value(
        Table::record({{"encodeTableToBase64", Function::closure(
                                                   [](Args a) -> Value {
                                                       auto text = encodeTableToBase64(runtime::argAt(a, 0));
                                                       return text ? Value(*text) : Value();
                                                   },
                                                   "encodeTableToBase64")},
                       {"decodeBase64ToTable",
                        Function::closure([](Args a) -> Value { return decodeBase64ToTable(runtime::argAt(a, 0)); },
                                          "decodeBase64ToTable")}}));
}

}  // namespace host::logicServiceUtils
