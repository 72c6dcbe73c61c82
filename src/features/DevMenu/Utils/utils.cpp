/*
 * Turns names and ids into display and analytics texts, working byte by byte, and offers the name
 * formatting and the table log to scripts.
 */
#include "features/DevMenu/Utils/utils.h"

#include "popupUtils.h"
#include "runtime/Bind.h"
#include "runtime/Table.h"
#include "runtime/Text.h"

namespace orvo::devmenu::utils {

std::string formatName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (i == 0) {
            out += runtime::toUpper(c);
            continue;
        }
        // Reads the raw name, where an underscore is not yet a space: "add_Coins" gets one space,
        // from the underscore, and "add_coins" reads "Add coins".
        char previous = name[i - 1];
        if (c == '_') c = ' ';
        if (previous == ' ') {
            c = runtime::toUpper(c);
        } else if (c != ' ' && runtime::toUpper(c) == c && runtime::toUpper(previous) != previous) {
            // Only the first character of a run gets a space: "userID" reads "User ID", since the
            // D follows an upper-case I.
            out += ' ';
        }
        out += c;
    }
    return out;
}

std::string clip(std::string_view text) {
    constexpr size_t kMax = 30;
    // A text of 30 bytes stays whole; one of 31 comes out as 33.
    if (text.size() <= kMax) return std::string(text);
    return std::string(text.substr(0, kMax)) + "...";
}

std::string analyticsContext(std::string_view id) {
    std::string out;
    bool inSpace = false;
    for (char c : id) {
        bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        if (space && !inSpace) out += '_';
        if (!space) out += c;
        inSpace = space;
    }
    return out;
}

void printTable(const runtime::Value& t) { popupUtils::printTable(t); }

runtime::Value loadUtils(runtime::ScriptState&, const std::string&) {
    auto m = runtime::Table::make();
    runtime::define(m, "formatName", [](const std::string& name) { return formatName(name); });
    runtime::define(m, "printTable", [](const runtime::Value& t) { printTable(t); });
    return runtime::Value(m);
}

}  // namespace orvo::devmenu::utils
