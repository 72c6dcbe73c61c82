/*
 * Edits the current script state's module search path as one string of templates, and scans that
 * string for script files of one name in different directories. The setters build a block of
 * templates and hand it to prepend, which puts it in front and gives back the path as it was; the
 * tree walk does this once per directory. The duplicate check takes the path apart again with
 * split, so it depends on the template form written here. Whatever touches the path needs a
 * current script state and throws ScriptError without one.
 */
#include "util/requirePath.h"

#include <filesystem>
#include <map>

#include "host/modules/Directories.h"
#include "runtime/Bind.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/Pattern.h"
#include "runtime/ScriptError.h"
#include "util/globalsBase.h"
#include "util/mystring.h"

namespace orvo::requirePath {

using runtime::Args;
using runtime::ScriptError;
using runtime::ScriptState;
using runtime::Value;

namespace {

// Bounds the recursion of walk, whose root is depth 0: a directory at depth 64 still goes on the
// path, but its children are not listed.
constexpr int kMaxWalkDepth = 64;

ScriptState& currentState() {
    auto* state = ScriptState::current();
    if (!state) throw ScriptError("requirePath: no script state");
    return *state;
}

std::shared_ptr<host::Directories> directories(ScriptState& state) { return state.bind<host::Directories>(); }

std::string templates(const std::string& dir) { return dir + "/?;" + dir + "/?." + kExtension + ";"; }

// The block must end in ";" because it is joined straight onto the old path.
std::string prepend(const std::string& block) {
    ScriptState& state = currentState();
    std::string previous = state.searchPath();
    state.setSearchPath(block + previous);
    return previous;
}

// A directory goes on the path before its children do, so later ones end up ahead: for "/a"
// holding "b" and "c" the path starts with /a/c, then /a/b, then /a.
void walk(ScriptState& state, const std::string& dir, int depth) {
    setPathAbsolute({dir});
    auto listing = directories(state);
    if (!listing || depth >= kMaxWalkDepth) return;
    std::string prefix = !dir.empty() && dir.back() == '/' ? dir : dir + "/";
    for (const auto& sub : listing->listDirectories(dir)) walk(state, prefix + sub, depth + 1);
}

// The directories given to a script function: up to the first absent one.
std::vector<std::string> dirsOf(Args args, const char* function) {
    std::vector<std::string> dirs;
    for (const auto& arg : args) {
        if (arg.isNil()) break;
        if (!arg.isString() && !arg.isNumber())
            throw ScriptError(std::string("bad argument to '") + function + "' (string expected, got " +
                              std::string(runtime::typeName(arg)) + ")");
        dirs.push_back(runtime::toText(arg));
    }
    return dirs;
}

std::string programPath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace

std::string trim(const std::string& text) { return mystring::trim(text); }

Value getPath(const std::string& text, const std::optional<std::string>& separator) {
    return mystring::getPath(text, separator);
}

std::string setPathAbsolute(const std::vector<std::string>& dirs) {
    std::string block;
    for (const auto& dir : dirs) block += templates(trim(dir));
    return prepend(block);
}

// With main script "/opt/app/main" and the directory "lib", the folder is "/opt/app/" and the
// block runs "/opt/app/?;/opt/app/?.lua;/opt/app/lib/?;/opt/app/lib/?.lua;".
std::string setPathFrom(const std::string& mainScript, const std::vector<std::string>& dirs) {
    Value folderValue = getPath(mainScript);
    std::string folder = folderValue.isString() ? folderValue.asString() : std::string();
    std::string block = folder + "?;" + folder + "?." + kExtension + ";";
    for (const auto& dir : dirs) block += templates(folder + trim(dir));
    return prepend(block);
}

std::string setPath(const std::vector<std::string>& dirs) { return setPathFrom(programPath(), dirs); }

void setAllSubDirsAbsolutePath(const std::string& dir) { walk(currentState(), dir, 0); }

// Splitting ",a,,b" at "," gives "a", "" and "b": the empty match at position 1 is dropped, the
// later one kept, and "b" is the rest after the last match.
std::vector<std::string> split(const std::string& text, const std::string& pattern) {
    std::vector<std::string> pieces;
    std::string piecePattern = "(.-)" + pattern;
    long lastEnd = 1;
    auto match = runtime::pattern::find(text, piecePattern, 1);
    while (match) {
        std::string piece = match->captures.empty() ? std::string() : match->captures.front().text;
        if (match->start != 1 || !piece.empty()) pieces.push_back(piece);
        lastEnd = match->end + 1;
        // A pattern that matches nothing at all would never move on.
        if (match->end < match->start) break;
        match = runtime::pattern::find(text, piecePattern, lastEnd);
    }
    // Match positions are 1-based and substr counts from 0, hence the minus one.
    if (lastEnd <= static_cast<long>(text.size())) pieces.push_back(text.substr(lastEnd - 1));
    return pieces;
}

void checkDuplicatePath() {
    ScriptState& state = currentState();
    auto listing = directories(state);
    std::string ext = kExtension;
    std::map<std::string, std::string> recorded;  // file name -> the directory it was last found in
    std::string report;
    // For "/a/?;/a/?.lua;" the piece is "/a/?;/a/", and cutting it at "?;" leaves "/a/" as the
    // directory.
    for (const auto& piece : split(state.searchPath(), "?." + ext + ";")) {
        auto head = split(piece, "?;");
        if (head.empty()) continue;
        auto dirs = split(head.front(), "?");
        if (dirs.empty() || dirs.front().empty()) continue;
        std::string dir = dirs.front();
        if (dir.back() != '/') dir += '/';
        if (!listing) continue;
        for (const auto& file : listing->listFiles(dir, ext)) {
            std::string name = file.substr(file.rfind('/') + 1);
            auto it = recorded.find(name);
            if (it != recorded.end() && runtime::normalisePath(it->second) != runtime::normalisePath(dir))
                report += it->second + name + "\n" + dir + name + "\n";
            // The latest directory replaces the earlier one, so a name in a, b and c is reported
            // as a with b and b with c.
            recorded[name] = dir;
        }
    }
    if (report.empty()) return;
    logAlert("requirePath.checkDuplicatePath - there are identical files in different paths:\n" + report,
             "Duplicate Files");
}

Value loadRequirePath(ScriptState&, const std::string&) {
    auto module = runtime::Table::make();
    using runtime::define;
    define(module, "trim", &trim);
    define(module, "getPath", &getPath);
    define(module, "setPathAbsolute", [](Args a) { return setPathAbsolute(dirsOf(a, "setPathAbsolute")); });
    define(module, "setPath", [](Args a) { return setPath(dirsOf(a, "setPath")); });
    define(module, "setAllSubDirsAbsolutePath", &setAllSubDirsAbsolutePath);
    define(module, "split", &split);
    define(module, "checkDuplicatePath", &checkDuplicatePath);
    return Value(module);
}

}  // namespace orvo::requirePath
