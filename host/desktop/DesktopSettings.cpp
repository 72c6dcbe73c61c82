/*
 * Settings text from files and command-line arguments ends up as typed values in one
 * DesktopSettings. parseCommandLine sorts the arguments first, then runs the settings files
 * through readSettingsFile and readSettingsText, and the options last, so a later value overwrites
 * an earlier one. Each setting goes through DesktopSettings::apply, which tries exact keys, then
 * key prefixes, then the lobby, scene and sales groups. Problems are collected as warning lines
 * and do not stop the reading. The other methods derive answers from the stored fields, such as
 * the data directory and the display scale.
 */
#include "host/desktop/DesktopSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/core/Json.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "runtime/Text.h"

namespace host {

namespace {

using runtime::toLower;
using runtime::trimSpace;

// An infinite or NaN result counts as a bad value, so the number fields set through here can be
// compared and divided.
std::optional<double> parseFinite(std::string_view text) {
    auto n = runtime::parseNumber(text);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

// Zero is refused too, since the results serve as sizes, scales and limits, and displayScaleFor
// divides by the form factor's numbers.
std::optional<double> parsePositive(std::string_view text) {
    auto n = parseFinite(text);
    if (!n || *n <= 0) return std::nullopt;
    return n;
}

// "S" for both axes or "SX,SY".
std::optional<DesktopSettings::Scale> parseScale(std::string_view text) {
    // "2" gives 2 on both axes and "2,1.5" gives 2 and 1.5. One bad half refuses the whole value.
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        auto s = parsePositive(text);
        if (!s) return std::nullopt;
        return DesktopSettings::Scale{*s, *s};
    }
    auto x = parsePositive(text.substr(0, comma));
    auto y = parsePositive(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return DesktopSettings::Scale{*x, *y};
}

// "A,B": two numbers of 0 or more.
std::optional<std::pair<double, double>> parseInsets(std::string_view text) {
    // A single number is not spread over both edges as it is for a scale: "44,0" is taken and "44"
    // is refused.
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto a = parseFinite(trimSpace(text.substr(0, comma)));
    auto b = parseFinite(trimSpace(text.substr(comma + 1)));
    if (!a || !b || *a < 0 || *b < 0) return std::nullopt;
    return std::make_pair(*a, *b);
}

// Splits at the first underscore, so "1136_640" gives x 1136 and y 640. Scale carries a width and
// a height here, not factors.
std::optional<DesktopSettings::Scale> parseFormFactor(std::string_view text) {
    size_t sep = text.find('_');
    if (sep == std::string_view::npos) return std::nullopt;
    auto w = parsePositive(text.substr(0, sep));
    auto h = parsePositive(text.substr(sep + 1));
    if (!w || !h) return std::nullopt;
    return DesktopSettings::Scale{*w, *h};
}

// App configuration values keep a kind: true/false are booleans, numbers are numbers, a text in double quotes
// stays a text even when it looks like a number, anything else is a text.
runtime::Value configValue(std::string_view text) {
    // The length check keeps a lone quote character from counting as both the opening and the
    // closing quote; it stays a text of one character.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    if (text == "true") return true;
    if (text == "false") return false;
    // Tried after the quotes, so 42 becomes a number while "42" in quotes has already been
    // returned as a text.
    if (auto n = runtime::parseNumber(text)) return *n;
    return text;
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

// The key is the bare sub-domain, without the "url." prefix that apply strips before it stores the
// address.
std::optional<std::string> DesktopSettings::baseUrl(std::string_view key) const {
    auto it = baseUrls.find(key);
    if (it == baseUrls.end()) return std::nullopt;
    return it->second;
}

std::optional<std::filesystem::path> DesktopSettings::resolvedDataDir() const {
    // Taken as written, so a relative directory depends on the process's working directory.
    if (!dataDir.empty()) return std::filesystem::path(dataDir);
    return defaultDataDir();
}

std::optional<DesktopSettings::Scale> DesktopSettings::formFactorSize() const { return parseFormFactor(formFactor); }

DesktopSettings::Scale DesktopSettings::displayScaleFor(std::optional<Scale> target) const {
    if (!target && displayScale) return *displayScale;
    if (!target) target = formFactorSize();
    // A screen 2272 wide over a form factor 1136 wide gives 2. The fields are public and a caller
    // may pass any target, so a zero, negative or non-finite ratio has to be caught here.
    auto axis = [](double screen, double authored) {
        double s = screen / authored;
        return std::isfinite(s) && s > 0 ? s : 1.0;
    };
    if (!target) return {1, 1};
    return {axis(screenWidth, target->x), axis(screenHeight, target->y)};
}

bool DesktopSettings::apply(std::string_view key, std::string_view value, std::string_view where,
                            std::vector<std::string>& warnings) {
    // Trimmed once at the top, so the setters, the prefixed keys, the groups and the warnings all
    // see the same text.
    value = trimSpace(value);
    // Gives false so that a setter can refuse in one return statement. Call it before the field is
    // changed, because the warning quotes the value that stays.
    auto bad = [&](std::string_view expected, const std::string& current) {
        warnings.push_back("[WARN] " + std::string(where) + ": bad value " + inQuotes(value) + " for " +
                           std::string(key) + ", expected " + std::string(expected) + "; keeping " + current);
        return false;
    };
    auto flag = [&](bool& field) {
        auto b = parseSettingBool(value);
        if (!b) return bad("true or false", field ? "true" : "false");
        field = *b;
        return true;
    };
    auto number = [&](double& field, bool positive) {
        auto n = positive ? parsePositive(value) : parseFinite(value);
        if (!n) return bad(positive ? "a positive number" : "a number", runtime::numberText(field));
        field = *n;
        return true;
    };
    auto seconds = [&](double& field) {
        auto n = parseFinite(value);
        // Zero passes here, unlike in the positive case of number, because the timeouts use it for
        // no limit.
        if (!n || *n < 0) return bad("0 or more seconds", runtime::numberText(field));
        field = *n;
        return true;
    };
    auto text = [&](std::string& field, bool nonEmpty) {
        // With nonEmpty set, an empty value is refused instead of clearing the field. An empty
        // dataDir setting therefore does not bring back the default directory.
        if (nonEmpty && value.empty()) return bad("a text", inQuotes(field));
        field = value;
        return true;
    };
    auto insets = [&](std::pair<double, double>& field) {
        auto pair = parseInsets(value);
        if (!pair)
            return bad("A,B, two numbers of 0 or more",
                       runtime::numberText(field.first) + "," + runtime::numberText(field.second));
        field = *pair;
        return true;
    };
    // A comma-separated list; empty items are dropped.
    auto names = [&](std::vector<std::string>& field) {
        // The list is replaced, not extended, so an empty value clears it.
        field.clear();
        size_t at = 0;
        // For "a,,b" the items start at 0, 2 and 3; the one at 2 is empty and dropped. After the
        // last item the position is 5, past the size of 4, which ends the loop.
        while (at <= value.size()) {
            auto end = std::min(value.find(',', at), value.size());
            auto name = trimSpace(value.substr(at, end - at));
            if (!name.empty()) field.emplace_back(name);
            at = end + 1;
        }
        return true;
    };
    using Setter = std::function<bool()>;
    // The setters refer to this call's value and local helpers, so the map must be built anew for
    // each call; a static one would keep references to a call that has ended. Nothing is changed
    // until the lookup below runs one setter.
    const std::map<std::string_view, Setter> setters = {
        {"developVersion", [&] { return flag(developVersion); }},
        {"echoAlerts", [&] { return flag(echoAlerts); }},
        {"persistent", [&] { return flag(persistent); }},
        {"dataDir", [&] { return text(dataDir, true); }},
        {"formFactor",
         [&] {
             // The text is stored once it has proved readable, not the parsed pair; formFactorSize
             // parses it again when asked.
             if (!parseFormFactor(value)) return bad("W_H", inQuotes(formFactor));
             formFactor = value;
             return true;
         }},
        {"screenWidth", [&] { return number(screenWidth, true); }},
        {"screenHeight", [&] { return number(screenHeight, true); }},
        {"displayScale",
         [&] {
             // Accepted in any letter case. Dropping the fixed scale makes displayScaleFor go back
             // to the form factor.
             if (toLower(value) == "auto") {
                 displayScale.reset();
                 return true;
             }
             auto s = parseScale(value);
             if (!s) {
                 std::string current =
                     displayScale ? runtime::numberText(displayScale->x) + "," + runtime::numberText(displayScale->y)
                                  : "auto";
                 return bad("auto, S or SX,SY", current);
             }
             displayScale = s;
             return true;
         }},
        {"insets.horizontal", [&] { return insets(horizontalInsets); }},
        {"insets.vertical", [&] { return insets(verticalInsets); }},
        {"appVersion", [&] { return text(appVersion, true); }},
        {"hardCodedAppVersion", [&] { return number(hardCodedAppVersion, false); }},
        {"platformType", [&] { return text(platformType, true); }},
        {"httpTimeout", [&] { return seconds(httpTimeout); }},
        {"serverTime",
         [&] {
             // Matched exactly, unlike "auto" above, so "System" is tried as a number and refused.
             if (value == "system") {
                 serverTime.reset();
                 return true;
             }
             auto n = parseFinite(value);
             if (!n || *n < 0)
                 return bad("system or epoch milliseconds", serverTime ? runtime::numberText(*serverTime) : "system");
             // The clock keeps whole milliseconds: 1500.9 is stored as 1500.
             serverTime = std::floor(*n);
             return true;
         }},
        {"appScheme", [&] { return text(appScheme, true); }},
        {"links.open", [&] { return flag(openLinks); }},
        {"downloadTimeout", [&] { return seconds(downloadTimeout); }},
        {"downloadMaxBytes", [&] { return number(downloadMaxBytes, true); }},
        {"users.myVindelId", [&] { return text(myVindelId, true); }},
        {"portal.shown", [&] { return flag(portalShown); }},
        {"portal.casinoDisplayName", [&] { return text(casinoDisplayName, false); }},
        {"venue.world3D", [&] { return flag(venueWorld3D); }},
        {"gamesMenu.venues",
         [&] {
             auto parsed = parseJson(value);
             // A table with a length above 0 holds list items, so [1,2] is refused as no object.
             // The check comes before the assignment, which keeps the old venues on bad input.
             if (!parsed || !parsed->isTable() || parsed->asTable()->length() > 0)
                 return bad("a JSON object of venues by display name", "the venues as they were");
             venues = *parsed;
             return true;
         }},
        {"users.firebase", [&] { return flag(firebaseLogin); }},
        {"appleLoginSupported", [&] { return flag(appleLoginSupported); }},
        {"scene.displayScale", [&] { return flag(scenes.sceneDisplayScale); }},
        {"venue.room", [&] { return text(venueRoom, false); }},
        {"venue.showUserProfile", [&] { return flag(showUserProfile); }},
        {"gamesMenu.folder", [&] { return text(gamesMenuFolder, false); }},
        {"withoutModules", [&] { return names(withoutModules); }},
        {"withoutMembers", [&] { return names(withoutMembers); }},
        {"app.name", [&] { return text(app.name, false); }},
        {"app.invitesFAQId", [&] { return text(app.invitesFAQId, false); }},
        {"app.tosLink", [&] { return text(app.tosLink, false); }},
        {"app.privacyLink", [&] { return text(app.privacyLink, false); }},
        {"app.storeLink", [&] { return text(app.storeLink, false); }},
        {"analytics.xp", [&] { return number(analytics.xp, false); }},
        {"analytics.balance", [&] { return number(analytics.balance, false); }},
        {"analytics.casinoLevel", [&] { return number(analytics.casinoLevel, false); }},
        {"analytics.storeLevel", [&] { return number(analytics.storeLevel, false); }},
        {"analytics.lpBalance", [&] { return number(analytics.lpBalance, false); }},
        {"analytics.gameBrand", [&] { return text(analytics.gameBrand, false); }},
        {"analytics.deviceType", [&] { return text(analytics.deviceType, false); }},
        {"analytics.networkType", [&] { return text(analytics.networkType, false); }},
    };
    // Exact keys are looked up first, so neither a prefix nor a settings group can take over one
    // of the names above.
    if (auto it = setters.find(key); it != setters.end()) return it->second();

    constexpr std::string_view urlPrefix = "url.";
    constexpr std::string_view configPrefix = "config.";
    // A bare "url." names no sub-domain to store under, so it falls through to the checks below.
    if (key.starts_with(urlPrefix) && key.size() > urlPrefix.size()) {
        // An empty value cannot remove a base URL; the warning shows the address that stays, or
        // none.
        if (value.empty()) {
            auto current = baseUrl(key.substr(urlPrefix.size()));
            return bad("a URL", current ? inQuotes(*current) : "none");
        }
        baseUrls[std::string(key.substr(urlPrefix.size()))] = std::string(value);
        return true;
    }
    constexpr std::string_view costumePrefix = "costume.";
    if (key.starts_with(costumePrefix) && key.size() > costumePrefix.size()) {
        auto outfit = parseJson(value);
        // Checked before the map is indexed, so a bad outfit neither replaces a costume nor leaves
        // an empty one under its id.
        if (!outfit || !outfit->isTable() || outfit->asTable()->length() > 0)
            return bad("a JSON object", "the outfit as it was");
        costumes[std::string(key.substr(costumePrefix.size()))] = *outfit;
        return true;
    }
    if (key.starts_with(configPrefix)) {
        // configValue has a result for every text, so this branch has no bad value to report.
        appConfig[std::string(key.substr(configPrefix.size()))] = configValue(value);
        return true;
    }
    // An empty answer means the key is not the group's, and the next group is asked. False is an
    // answer as well, for a known key with a bad value, so the test is on the optional and not on
    // the bool; otherwise the unknown-setting warning would follow.
    if (auto handled = lobby.apply(key, value, where, warnings)) return *handled;
    if (auto handled = scenes.apply(key, value, where, warnings)) return *handled;
    if (auto handled = sales.apply(key, value, where, warnings)) return *handled;
    warnings.push_back("[WARN] " + std::string(where) + ": unknown setting " + inQuotes(key) + ", ignored");
    return false;
}

std::optional<std::filesystem::path> defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG base directory rules call for an absolute path, so a relative value is passed over
    // like an unset or empty one, and HOME is tried.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "orvo";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "orvo";
    return std::nullopt;
}

void readSettingsText(std::string_view text, std::string_view source, DesktopSettings& settings,
                      std::vector<std::string>& warnings) {
    // A UTF-8 byte order mark left in place would become part of the first key and make it
    // unknown.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t lineNo = 0;
    size_t pos = 0;
    // The comparison includes the end, so a last line without a newline is still read. For "a=1"
    // plus a newline, size 4, the second round starts at 4, finds an empty line and moves on to 5,
    // which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trimSpace(text.substr(pos, end - pos));
        pos = end + 1;
        // Counted before blank lines and remarks are skipped, so the number in a warning is the
        // line's place in the text.
        ++lineNo;
        if (line.empty() || line.front() == '#') continue;
        std::string where = std::string(source) + ":" + std::to_string(lineNo);
        size_t eq = line.find('=');
        // The first equals sign divides the line, so "config.q = a=b" gives the key "config.q" and
        // the value "a=b". A missing sign and a missing key both leave the key empty and share one
        // warning.
        std::string_view key = eq == std::string_view::npos ? std::string_view{} : trimSpace(line.substr(0, eq));
        if (key.empty()) {
            warnings.push_back("[WARN] " + where + ": expected \"key = value\", ignored");
            continue;
        }
        // The result is not needed: a refused setting has added its own warning, and the next line
        // is read all the same.
        settings.apply(key, line.substr(eq + 1), where, warnings);
    }
}

void readSettingsFile(const std::filesystem::path& file, DesktopSettings& settings,
                      std::vector<std::string>& warnings) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // On some platforms a stream opens a directory without an error, so directories are ruled out
    // separately. The error_code form keeps that check from throwing.
    if (!in || std::filesystem::is_directory(file, ec)) {
        warnings.push_back("[WARN] settings file " + file.string() + " cannot be read, ignored");
        return;
    }
    std::ostringstream text;
    // An empty file sets the fail bit on the text stream, but str() still returns an empty text
    // and no setting changes.
    text << in.rdbuf();
    readSettingsText(text.str(), file.string(), settings, warnings);
}

SettingsLoad parseCommandLine(const std::vector<std::string>& args, DesktopSettings base) {
    SettingsLoad out{std::move(base), {}, {}};
    struct Option {
        std::string name;
        std::string value;
    };
    // Both lists are filled first and applied after the loop. With --set appVersion=2 placed
    // before --settings FILE, appVersion still ends as 2 whatever the file says.
    std::vector<std::string> files;
    std::vector<Option> options;
    const std::vector<std::string> known = {"--settings", "--set", "--data-dir", "--server"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // The extra 1 leaves out the "--" itself; what follows is passed on even if it looks
            // like a settings option.
            out.rest.insert(out.rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        // Cut at the first equals sign: "--set=appVersion=2" gives the name "--set" and leaves
        // "appVersion=2" as the value. Without a sign the name is the whole argument.
        std::string name = arg.substr(0, arg.find('='));
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            out.rest.push_back(arg);
            continue;
        }
        std::string value;
        // A shorter name means an equals sign was there, so "--data-dir=" has an empty value and
        // does not take the next argument.
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so a "--" right after "--set" is
            // its value and does not end the options.
            value = args[++i];
        } else {
            out.warnings.push_back("[WARN] " + name + " needs a value, ignored");
            continue;
        }
        if (name == "--settings") {
            files.push_back(value);
        } else {
            options.push_back({name, value});
        }
    }
    for (const auto& file : files) readSettingsFile(file, out.settings, out.warnings);
    for (const auto& [name, value] : options) {
        if (name == "--data-dir") {
            // Handled before the split below, so a directory name may contain an equals sign.
            out.settings.apply("dataDir", value, name, out.warnings);
            continue;
        }
        size_t eq = value.find('=');
        std::string_view key =
            eq == std::string::npos ? std::string_view{} : trimSpace(std::string_view(value).substr(0, eq));
        if (key.empty()) {
            out.warnings.push_back("[WARN] " + name + " " + inQuotes(value) + ": expected KEY=VALUE, ignored");
            continue;
        }
        std::string_view rest = std::string_view(value).substr(eq + 1);
        if (name == "--server") {
            // Turns "--server api=ADDRESS" into the setting "url.api", so it follows the same
            // rules as that key in a file.
            out.settings.apply("url." + std::string(key), rest, name, out.warnings);
        } else {
            out.settings.apply(key, rest, name, out.warnings);
        }
    }
    return out;
}

SettingsLoad parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name. A null pointer becomes an empty argument, as a
    // string cannot be built from null.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return parseCommandLine(args);
}

}  // namespace host
