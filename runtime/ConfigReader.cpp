/*
 * Reads configuration text made of `entry {...}` or `entry({...})` calls into one table per call,
 * in source order, without running anything. readEntryFile loads the bytes and strips a byte order
 * mark and a leading '#' line; readEntryCalls hands the text to a Reader, which pulls tokens from
 * its Lexer one at a time and builds the tables by recursive descent. Tokens hold views into the
 * source, so the text has to outlive the read. A syntax error or an unreadable file leaves as a
 * ScriptError, and no partial list is returned.
 */
#include "runtime/ConfigReader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"

namespace runtime {

namespace {

// Deep enough for any real configuration, shallow enough that the recursive reader cannot exhaust the stack.
constexpr int kMaxDepth = 200;
// The largest value a \u{...} escape may encode.
constexpr uint32_t kMaxUtf8 = 0x7FFFFFFFu;

constexpr int kEof = -1;

// An error quotes no more of a token than this, whatever its length.
constexpr size_t kMaxQuoted = 40;

// The runtime stores a constructor's list items in batches of this many, after the keyed fields written
// since the last batch.
constexpr size_t kListBatch = 50;

// Wide enough for any file that fits in memory.
using Line = std::int64_t;

// These tests compare plain ASCII ranges, so the locale plays no part. kEof fails them all, which
// is what ends the scanning loops at the end of the text.
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isAlnum(int c) { return isAlpha(c) || isDigit(c); }
bool isNewline(int c) { return c == '\n' || c == '\r'; }
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || isNewline(c); }

// Gives -1 for anything but a hex digit, kEof included; callers test the sign to find where the
// digits stop.
int hexValue(int c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Keeps a keyword from serving as a bare field name: `{ end = 1 }` is refused, while `{ ['end'] =
// 1 }` works.
bool isKeyword(std::string_view s) {
    static constexpr std::string_view keywords[] = {
        "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
    for (auto k : keywords)
        if (k == s) return true;
    return false;
}

// The longer form that the escape allows (up to six bytes), not only the code points of today's UTF-8.
void appendUtf8(std::string& out, uint32_t x) {
    if (x < 0x80) {
        out += static_cast<char>(x);
        return;
    }
    char buf[8];
    // The bytes are made from last to first, six bits each, while the room in the leading byte
    // shrinks by one bit per round. For 0xE9 the tail byte is 0xA9, the remaining 3 fits under
    // 0x1f, and the leading byte is 0xC0 | 3 = 0xC3, so the output is C3 A9.
    int n = 0;
    uint32_t firstByteMax = 0x3f;
    do {
        buf[n++] = static_cast<char>(0x80 | (x & 0x3f));
        x >>= 6;
        firstByteMax >>= 1;
    } while (x > firstByteMax);
    // The shifted complement sets the length marker above the payload bits: 0x1f gives 0xC0 for
    // two bytes, 0x0f gives 0xE0 for three. The cast drops the higher bits.
    buf[n++] = static_cast<char>((~firstByteMax << 1) | x);
    while (n > 0) out += buf[--n];
}

enum class Kind { Eof, Name, String, Number, Symbol };

struct Token {
    Kind kind = Kind::Eof;
    // A view, valid only as long as the text given to the Lexer.
    std::string_view raw;  // the source text of the token
    Line line = 1;         // the line the token ends on
    std::string text;      // a string's decoded bytes
    double number = 0;
};

// Source text as an error quotes it.
std::string quote(std::string_view text) {
    if (text.size() <= kMaxQuoted) return "'" + std::string(text) + "'";
    return "'" + std::string(text.substr(0, kMaxQuoted)) + "...'";
}

// How an error message names a token.
std::string describe(const Token& t) {
    if (t.kind == Kind::Eof) return "<eof>";
    if (t.kind == Kind::Symbol && t.raw.size() == 1) {
        auto c = static_cast<unsigned char>(t.raw[0]);
        // A control or non-ASCII byte is shown by its decimal code, so byte 7 reads '<\7>'.
        if (c < 0x20 || c >= 0x7f) return "'<\\" + std::to_string(c) + ">'";
    }
    return quote(t.raw);
}

// Cuts the source into tokens on demand. Each call of next() skips blanks and comments and returns
// one token, leaving pos_ just past it and line_ on the line where it ends; at the end of the text
// it returns Eof however often it is called.
class Lexer {
public:
    Lexer(std::string_view src, std::string_view chunk) : src_(src), chunk_(chunk) {}

    [[noreturn]] void fail(Line line, std::string_view message) const {
        throw ScriptError(std::string(chunk_) + ":" + std::to_string(line) + ": " + std::string(message));
    }
    // `near` goes in as it stands, so callers quote it first; `<eof>` is passed without quotes.
    [[noreturn]] void fail(Line line, std::string_view message, std::string_view near) const {
        fail(line, std::string(message) + " near " + std::string(near));
    }

    Token next() {
        for (;;) {
            int c = cur();
            switch (c) {
                case kEof:
                    return finish(Kind::Eof, pos_);
                case '\n':
                case '\r':
                    newline();
                    continue;
                case ' ':
                case '\t':
                case '\f':
                case '\v':
                    ++pos_;
                    continue;
                case '-':
                    // A single '-' is a token of its own; Reader::negated joins it to the number
                    // that follows.
                    if (at(1) != '-') return symbol(1);
                    skipComment();
                    continue;
                case '[': {
                    size_t start = pos_;
                    int level = openLongBracket();
                    if (level >= 0) {
                        Token t;
                        readLong(level, &t.text);
                        t.kind = Kind::String;
                        t.raw = src_.substr(start, pos_ - start);
                        t.line = line_;
                        return t;
                    }
                    // Here pos_ is still at the '[', so the error quotes from there through the
                    // '=' signs, as in '[=='.
                    if (level == -2) fail(line_, "invalid long string delimiter", quoted(start, bracketEnd(start)));
                    return symbol(1);
                }
                case '"':
                case '\'':
                    return readString(c);
                case '.':
                    // The longest match goes first: "...", then "..", then a number such as .5,
                    // and only then a lone '.'.
                    if (at(1) == '.') return symbol(at(2) == '.' ? 3 : 2);
                    if (isDigit(at(1))) return readNumber();
                    return symbol(1);
                case '=':
                    // Two-character operators are taken whole, so the "==" in `a == 1` cannot pass
                    // for the '=' of a field.
                    return symbol(at(1) == '=' ? 2 : 1);
                case '<':
                    return symbol(at(1) == '=' || at(1) == '<' ? 2 : 1);
                case '>':
                    return symbol(at(1) == '=' || at(1) == '>' ? 2 : 1);
                case '~':
                    return symbol(at(1) == '=' ? 2 : 1);
                case ':':
                    return symbol(at(1) == ':' ? 2 : 1);
                case '/':
                    return symbol(at(1) == '/' ? 2 : 1);
                default:
                    if (isDigit(c)) return readNumber();
                    if (isAlpha(c)) {
                        size_t start = pos_;
                        while (isAlnum(cur())) ++pos_;
                        return finish(Kind::Name, start);
                    }
                    // Braces, commas and any byte not handled above become one-character symbols;
                    // the Reader decides whether they fit.
                    return symbol(1);
            }
        }
    }

private:
    // The cast keeps bytes above 127 from turning negative, where 0xFF would look like kEof.
    // Looking past the end is allowed and gives kEof.
    int at(size_t k) const { return pos_ + k < src_.size() ? static_cast<unsigned char>(src_[pos_ + k]) : kEof; }
    int cur() const { return at(0); }

    // "\n", "\r", "\r\n" and "\n\r" are each one line break.
    void newline() {
        int first = cur();
        ++pos_;
        // Only a different second character joins the first, so "\n\n" still counts as two lines.
        if (isNewline(cur()) && cur() != first) ++pos_;
        ++line_;
    }

    // Expects pos_ to be past the token already, as raw runs from `start` up to it.
    Token finish(Kind kind, size_t start) {
        Token t;
        t.kind = kind;
        t.raw = src_.substr(start, pos_ - start);
        t.line = line_;
        return t;
    }

    Token symbol(size_t length) {
        size_t start = pos_;
        pos_ += length;
        return finish(Kind::Symbol, start);
    }

    std::string quoted(size_t start, size_t end) const { return quote(src_.substr(start, end - start)); }

    // Index of the first character after the '[' and its '=' signs, which may be the end of the
    // text. For "[==[" it is start + 3.
    size_t bracketEnd(size_t start) const {
        size_t i = start + 1;
        while (i < src_.size() && src_[i] == '=') ++i;
        return i;
    }

    // At '[': the level of a long bracket "[==[" and past it; otherwise -1 for a plain '[' and -2 for '['
    // followed by '=' signs only, staying put.
    int openLongBracket() {
        size_t i = bracketEnd(pos_);
        if (i < src_.size() && src_[i] == '[') {
            // For "[==[" i is pos_ + 3, so the level is 2.
            int level = static_cast<int>(i - pos_ - 1);
            pos_ = i + 1;
            return level;
        }
        return i == pos_ + 1 ? -1 : -2;
    }

    void skipComment() {
        pos_ += 2;
        // Only a long bracket right after the dashes opens a block comment. For `--[` or `--[==`
        // alone, openLongBracket stays put and the rest of the line is skipped; the line break is
        // left for next() to count.
        if (cur() == '[') {
            int level = openLongBracket();
            if (level >= 0) {
                readLong(level, nullptr);
                return;
            }
        }
        while (cur() != kEof && !isNewline(cur())) ++pos_;
    }

    // Past the opening bracket; reads up to the matching close. `out` is null for a comment.
    void readLong(int level, std::string* out) {
        // Kept for the error, since line_ has moved on to the end of the text by the time the
        // missing close is noticed.
        Line startLine = line_;
        if (isNewline(cur())) newline();  // a line break right after the opening is not part of the text
        for (;;) {
            int c = cur();
            if (c == kEof) {
                fail(line_,
                     std::string("unfinished long ") + (out ? "string" : "comment") + " (starting at line " +
                         std::to_string(startLine) + ")",
                     "<eof>");
            }
            if (c == ']') {
                // Looks ahead without moving, because a close of another level is ordinary text:
                // "[=[a]]b]=]" gives "a]]b".
                size_t i = pos_ + 1;
                while (i < src_.size() && src_[i] == '=') ++i;
                if (static_cast<int>(i - pos_ - 1) == level && i < src_.size() && src_[i] == ']') {
                    pos_ = i + 1;
                    return;
                }
            }
            if (isNewline(c)) {
                // Any form of line break goes into the text as a single '\n'.
                newline();
                if (out) *out += '\n';
                continue;
            }
            if (out) *out += static_cast<char>(c);
            ++pos_;
        }
    }

    // The offending character is part of what the message quotes, as far as there is one.
    [[noreturn]] void escapeError(size_t start, std::string_view message) const {
        fail(line_, message, quoted(start, pos_ < src_.size() ? pos_ + 1 : pos_));
    }

    // Starts at the opening quote, which `quote` holds, and ends past the matching one. The
    // decoded bytes gather in t.text, while raw keeps the source form with its quotes and escapes.
    Token readString(int quote) {
        size_t start = pos_;
        ++pos_;
        Token t;
        std::string& s = t.text;
        for (;;) {
            int c = cur();
            if (c == quote) {
                ++pos_;
                break;
            }
            if (c == kEof) fail(line_, "unfinished string", "<eof>");
            if (isNewline(c)) fail(line_, "unfinished string", quoted(start, pos_));
            if (c != '\\') {
                // The current character is known to be plain, so the search starts one further on
                // and the whole run up to a quote, backslash or line break is copied at once.
                size_t end = pos_ + 1;
                while (end < src_.size() && src_[end] != quote && src_[end] != '\\' && !isNewline(src_[end])) ++end;
                s.append(src_.substr(pos_, end - pos_));
                pos_ = end;
                continue;
            }
            ++pos_;
            int e = cur();
            // A case that breaks leaves pos_ on the last character of its escape, and the step
            // after the switch moves past it. A case that continues has moved past its escape
            // itself, so mixing the two up would skip a character or read one twice.
            switch (e) {
                case kEof:
                    continue;  // reported as an unfinished string
                case 'a':
                    s += '\a';
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'v':
                    s += '\v';
                    break;
                case '\\':
                case '"':
                case '\'':
                    s += static_cast<char>(e);
                    break;
                case '\n':
                case '\r':
                    newline();
                    s += '\n';
                    continue;
                case 'x': {
                    int value = 0;
                    // Takes exactly two digits and stops on the second: "\x41" gives 4 * 16 + 1 =
                    // 65, the letter A.
                    for (int i = 0; i < 2; ++i) {
                        ++pos_;
                        int h = hexValue(cur());
                        if (h < 0) escapeError(start, "hexadecimal digit expected");
                        value = value * 16 + h;
                    }
                    s += static_cast<char>(value);
                    break;
                }
                case 'z':
                    // Drops all blanks and line breaks that follow; the breaks go through
                    // newline() so that line_ stays right.
                    ++pos_;
                    while (isSpace(cur())) {
                        if (isNewline(cur())) {
                            newline();
                        } else {
                            ++pos_;
                        }
                    }
                    continue;
                case 'u':
                    readUtf8Escape(start, s);
                    continue;
                default: {
                    if (!isDigit(e)) escapeError(start, "invalid escape sequence");
                    int value = 0;
                    // Takes at most three digits, so "\0651" is byte 65 followed by the character
                    // '1'.
                    for (int i = 0; i < 3 && isDigit(cur()); ++i, ++pos_) value = value * 10 + (cur() - '0');
                    if (value > 255) escapeError(start, "decimal escape too large");
                    s += static_cast<char>(value);
                    continue;
                }
            }
            ++pos_;
        }
        t.kind = Kind::String;
        t.raw = src_.substr(start, pos_ - start);
        t.line = line_;
        return t;
    }

    // At the 'u' of "\u{XXX}"; leaves past the '}'.
    void readUtf8Escape(size_t start, std::string& s) {
        ++pos_;
        if (cur() != '{') escapeError(start, "missing '{' in \\u{xxxx}");
        ++pos_;
        int h = hexValue(cur());
        if (h < 0) escapeError(start, "hexadecimal digit expected");
        uint32_t value = static_cast<uint32_t>(h);
        ++pos_;
        while ((h = hexValue(cur())) >= 0) {
            // Tested before the multiplication: a value of at most 0x7FFFFFF, times 16 plus 15, is
            // at most 0x7FFFFFFF, so it can neither pass the limit nor overflow.
            if (value > (kMaxUtf8 >> 4)) escapeError(start, "UTF-8 value too large");
            value = value * 16 + static_cast<uint32_t>(h);
            ++pos_;
        }
        if (cur() != '}') escapeError(start, "missing '}' in \\u{xxxx}");
        ++pos_;
        appendUtf8(s, value);
    }

    // Takes in everything a numeral may be made of, so that "3x" or "1..2" read as one malformed number
    // rather than as two tokens.
    Token readNumber() {
        size_t start = pos_;
        char exp1 = 'e', exp2 = 'E';
        // After 0x the exponent letter is p, because e is a hex digit there: 0x1e+1 ends its
        // numeral before the '+', while 1e+1 is one numeral.
        if (cur() == '0' && (at(1) == 'x' || at(1) == 'X')) {
            pos_ += 2;
            exp1 = 'p';
            exp2 = 'P';
        }
        // Hex letters and repeated dots are taken in decimal numerals too; this loop only finds
        // the extent, and parseNumber decides whether it is a number.
        for (;;) {
            int c = cur();
            if (c == exp1 || c == exp2) {
                ++pos_;
                // A sign belongs to the numeral only right after the exponent letter, so 1e-5 is
                // one token but 1-5 stops at the '-'.
                if (cur() == '+' || cur() == '-') ++pos_;
            } else if (hexValue(c) >= 0 || c == '.') {
                ++pos_;
            } else {
                break;
            }
        }
        if (isAlpha(cur())) ++pos_;
        Token t = finish(Kind::Number, start);
        std::optional<double> n = parseNumber(t.raw);
        if (!n) fail(line_, "malformed number", quoted(start, pos_));
        t.number = *n;
        return t;
    }

    std::string_view src_;
    std::string_view chunk_;
    size_t pos_ = 0;
    Line line_ = 1;
};

// Holds the current token in tok_ and at most one more in ahead_. The methods that parse a value
// or table start with tok_ on its first token and leave it on the first token after it; keep to
// this when adding one, as the callers go on from there.
class Reader {
public:
    Reader(std::string_view text, std::string_view chunk) : lex_(text, chunk) {}

    std::vector<TableRef> chunk() {
        std::vector<TableRef> records;
        advance();
        while (tok_.kind != Kind::Eof) {
            // Semicolons may stand before, between and after the calls, but none is required.
            if (isSymbol(';')) {
                advance();
                continue;
            }
            if (tok_.kind != Kind::Name || tok_.raw != "entry") syntaxError("'entry' expected");
            advance();
            if (isSymbol('{')) {
                records.push_back(table(1));
            } else if (isSymbol('(')) {
                // Kept so that a missing ')' can point back to the line of its '('.
                Line line = tok_.line;
                advance();
                if (!isSymbol('{')) syntaxError("'{' expected");
                records.push_back(table(1));
                closing(')', '(', line);
            } else {
                syntaxError("'{' expected");
            }
        }
        return records;
    }

private:
    static bool isSymbol(const Token& t, char c) {
        return t.kind == Kind::Symbol && t.raw.size() == 1 && t.raw[0] == c;
    }
    bool isSymbol(char c) const { return isSymbol(tok_, c); }

    void advance() {
        // A token already peeked at comes first; asking the lexer instead would lose it.
        if (ahead_) {
            tok_ = std::move(*ahead_);
            ahead_.reset();
        } else {
            tok_ = lex_.next();
        }
    }

    // Shows the token after tok_ without consuming it, which table() needs to tell `name = value`
    // from a list item. The reference holds only until the next advance(). A lexical error in that
    // next token is thrown from here.
    const Token& peek() {
        if (!ahead_) ahead_ = lex_.next();
        return *ahead_;
    }

    // Names the current token and its line, so it has to be called before advancing past the
    // culprit.
    [[noreturn]] void syntaxError(std::string_view message) const { lex_.fail(tok_.line, message, describe(tok_)); }

    void expect(char c) {
        if (!isSymbol(c)) syntaxError(std::string("'") + c + "' expected");
        advance();
    }

    void closing(char what, char opener, Line openLine) {
        if (isSymbol(what)) {
            advance();
            return;
        }
        std::string message = std::string("'") + what + "' expected";
        // The opener is mentioned only when it stands on another line than the token found
        // instead.
        if (openLine != tok_.line)
            message += std::string(" (to close '") + opener + "' at line " + std::to_string(openLine) + ")";
        syntaxError(message);
    }

    // At '{'. Keyed fields are assigned in the order written, so the later of two assignments to a key wins;
    // list items wait for their batch, so `{ 'positional', [1] = 'keyed' }` keeps 'positional'.
    TableRef table(int depth) {
        // The outermost table has depth 1, so 200 nested levels pass and the 201st fails here,
        // before recursing further.
        if (depth > kMaxDepth) lex_.fail(tok_.line, "chunk has too many syntax levels");
        Line openLine = tok_.line;
        advance();
        auto t = Table::make();
        std::vector<Value> pending;
        // Index of the last list item stored. Keyed fields do not move it, so items are numbered
        // by their own order.
        double stored = 0;
        auto flush = [&] {
            // A nil item still takes its index.
            for (auto& item : pending) t->set(Value(++stored), std::move(item));
            pending.clear();
        };
        while (!isSymbol('}')) {
            // Checked before the next field is read, so a full batch is stored ahead of that
            // field. After 50 items a following `[1] = 'x'` replaces the first item; after only 49
            // the item is stored later and replaces 'x'.
            if (pending.size() == kListBatch) flush();
            if (isSymbol('[')) {
                advance();
                // Taken before the key is read, since tok_ is past the '=' when a nil key is
                // noticed.
                Line keyLine = tok_.line;
                // No table is allowed as a key: `[{}] = 1` fails with "constant expected".
                Value key = value(depth, false);
                expect(']');
                expect('=');
                if (key.isNil()) lex_.fail(keyLine, "table index is nil");
                t->set(key, value(depth, true));
            } else if (tok_.kind == Kind::Name && isSymbol(peek(), '=') && !isKeyword(tok_.raw)) {
                // Has to be made before the token is replaced; the two steps then pass the name
                // and the '='.
                Value key(tok_.raw);
                advance();
                advance();
                t->set(key, value(depth, true));
            } else {
                pending.push_back(value(depth, true));
            }
            // A separator may follow the last field, as the loop then sees the '}'. Without one
            // the table has to end here, which closing() checks.
            if (isSymbol(',') || isSymbol(';')) {
                advance();
            } else {
                break;
            }
        }
        closing('}', '{', openLine);
        // Stores the last batch, full or not; without it a table of fewer than 50 items would lose
        // them all.
        flush();
        return t;
    }

    // Tables and negated numbers return at once, because table() and negated() have already moved
    // past them; the other kinds share the advance() at the end. `tableAllowed` is false for a key
    // in brackets.
    Value value(int depth, bool tableAllowed) {
        Value v;
        switch (tok_.kind) {
            case Kind::String:
                // The text can be moved out, as the advance() below replaces the token anyway.
                v = Value(std::move(tok_.text));
                break;
            case Kind::Number:
                v = Value(tok_.number);
                break;
            case Kind::Name:
                if (tok_.raw == "true") {
                    v = Value(true);
                } else if (tok_.raw == "false") {
                    v = Value(false);
                } else if (tok_.raw != "nil") {
                    // Only nil gets past this chain without setting v, which then stays the nil it
                    // started as.
                    syntaxError("unexpected symbol");
                }
                break;
            case Kind::Symbol:
                if (isSymbol('{')) {
                    if (!tableAllowed) syntaxError("constant expected");
                    return Value(table(depth + 1));
                }
                if (isSymbol('-')) return negated();
                syntaxError("unexpected symbol");
            case Kind::Eof:
                syntaxError("unexpected symbol");
        }
        advance();
        return v;
    }

    // Signs cancel in pairs: `- - 5` is 5 and `- - - 5` is -5. The blanks matter, as "--" starts a
    // comment. Only a number may follow, so `-'1'` is refused.
    Value negated() {
        bool negative = false;
        while (isSymbol('-')) {
            negative = !negative;
            advance();
        }
        if (tok_.kind != Kind::Number) syntaxError("number expected");
        Value v(negative ? -tok_.number : tok_.number);
        advance();
        return v;
    }

    Lexer lex_;
    Token tok_;
    // The token after tok_, filled by peek() and emptied by advance().
    std::optional<Token> ahead_;
};

}  // namespace

std::vector<TableRef> readEntryCalls(std::string_view text, std::string_view chunkName) {
    return Reader(text, chunkName).chunk();
}

std::vector<TableRef> readEntryFile(const std::string& path) {
    // Lets the unique_ptr close the file on the way out, the throw after a failed read included.
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ScriptError("cannot open " + path);
    std::string text;
    char buf[1 << 14];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0) text.append(buf, n);
    // A directory opens but does not read.
    if (std::ferror(file.get())) throw ScriptError("cannot open " + path);
    file.reset();

    std::string_view body = text;
    // Has to come before the '#' test, which looks only at the first character left.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (!body.empty() && body[0] == '#') {
        // The line break stays, so that line numbers still count from the top of the file.
        size_t end = body.find_first_of("\r\n");
        // A '#' line with no line break is the whole file; nothing is left then, and the result is
        // an empty list.
        body.remove_prefix(end == std::string_view::npos ? body.size() : end);
    }
    return readEntryCalls(body, path);
}

}  // namespace runtime
