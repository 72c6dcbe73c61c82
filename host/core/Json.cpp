/*
 * Turns JSON text into runtime values by taking the parser's events one at a time. Each open
 * object or array is a frame on a stack; a finished value goes into the top frame, or becomes the
 * result when no frame is open. An event that returns false ends the parse, and its reason reaches
 * the caller of parseJson.
 */
#include "host/core/Json.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "runtime/Table.h"

namespace host {

namespace {

// The parser's reason quotes the token it stopped at, which may be a whole unfinished string of the input.
constexpr size_t kMaxReason = 200;

std::string shortReason(std::string reason) {
    if (reason.size() <= kMaxReason) return reason;
    // If bytes 199 to 201 are one character, the cut moves from 200 back to 199 and drops it
    // whole.
    size_t end = kMaxReason;
    while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;  // not inside a character
    reason.resize(end);
    return reason + "...";
}

// Builds the tables while the text is read: no intermediate document, and no recursion however deep the text.
class TableBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return put({}); }
    bool boolean(bool v) override { return put(v); }
    // Whole numbers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    bool number_integer(number_integer_t v) override { return put(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t&) override { return put({}); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& k) override {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error_ = shortReason(e.what());
        return false;
    }

    runtime::Value result;
    std::string error_;

private:
    struct Frame {
        runtime::TableRef table;
        bool isArray;
        double next = 1;
        std::string key;
    };

    bool put(runtime::Value v) {
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (f.isArray) {
            // Nil leaves a hole; the next element keeps its own index.
            if (!v.isNil()) f.table->set(f.next, std::move(v));
            // Counts nulls too: [1,null,3] fills indexes 1 and 3.
            f.next += 1;
        } else {
            f.table->set(f.key, std::move(v));
        }
        return true;
    }
    bool open(bool isArray) {
        // Checked before the push, so 256 levels pass and the 257th fails.
        if (static_cast<int>(stack_.size()) >= kMaxJsonDepth) {
            error_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        stack_.push_back({runtime::Table::make(), isArray, 1, {}});
        return true;
    }
    bool close() {
        runtime::TableRef done = std::move(stack_.back().table);
        // The frame must go before put(), which would otherwise store the table in itself instead
        // of its parent.
        stack_.pop_back();
        return put(std::move(done));
    }

    std::vector<Frame> stack_;
};

}  // namespace

std::optional<runtime::Value> parseJson(std::string_view text, std::string* error) {
    TableBuilder builder;
    // The last argument makes the parser refuse anything but white space after the value.
    bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
    if (!ok) {
        if (error) *error = builder.error_.empty() ? "not JSON" : builder.error_;
        return std::nullopt;
    }
    // The text "null" gives a nil value here, which is not the same as the empty optional of a
    // failure.
    return std::move(builder.result);
}

}  // namespace host
