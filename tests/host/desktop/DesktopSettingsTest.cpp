/*
 * Checks how desktop settings are read from single values, from a settings text and from the
 * command line, and what is derived from them. All three ways share one rule: a bad entry adds a
 * warning and leaves the former value in place, and reading goes on. The tests therefore look at
 * both the resulting settings and the list of warnings. The last tests cover the display scale and
 * the data directory, which are computed from several inputs on request.
 */
#include "host/desktop/DesktopSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "host/desktop/TempDir.h"

using host::DesktopSettings;
using runtime::Value;

namespace {

// Puts the warnings one per line, to be shown when a count does not match.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace

TEST(DesktopSettings, DefaultsNeedNothing) {
    DesktopSettings s;
    EXPECT_TRUE(s.developVersion);
    EXPECT_TRUE(s.persistent);
    EXPECT_EQ(s.formFactor, "1136_640");
    // The default screen of 1136 by 640 over the default form factor "1136_640" gives 1 both ways.
    auto scale = s.displayScaleFor();
    EXPECT_EQ(scale.x, 1);
    EXPECT_EQ(scale.y, 1);
    EXPECT_FALSE(s.baseUrl("login"));
}

// One key and text, whether apply() takes it, and a check of the settings afterwards. For a
// refused value the check expects the default, which proves that nothing was half applied.
struct ApplyCase {
    std::string key;
    std::string value;
    bool accepted;
    std::function<bool(const DesktopSettings&)> check;
};

// Keys are compared exactly, so "screenwidth" is unknown. Numbers may have blanks around them or
// be hexadecimal: 0x3C0 is 3*256 + 12*16 = 960. The limits differ by key: httpTimeout takes 0 but
// not -1, downloadMaxBytes does not take 0, and an empty text suits analytics.gameBrand but not
// appVersion.
TEST(DesktopSettings, ApplyTakesGoodValuesAndKeepsTheOldOneOnABadValue) {
    // Values under "config." get their type from the text: true becomes a boolean, 12 a number,
    // and anything else, like Ann Lee, stays text. Quotes force text, which keeps the leading
    // zeros of "0012". An empty name is taken after "config." but refused after "url.".
    const std::vector<ApplyCase> cases = {
        {"developVersion", "false", true, [](auto& s) { return !s.developVersion; }},
        {"developVersion", "OFF", true, [](auto& s) { return !s.developVersion; }},
        {"developVersion", "maybe", false, [](auto& s) { return s.developVersion; }},
        {"screenWidth", " 2436 ", true, [](auto& s) { return s.screenWidth == 2436; }},
        {"screenWidth", "abc", false, [](auto& s) { return s.screenWidth == 1136; }},
        {"screenWidth", "-5", false, [](auto& s) { return s.screenWidth == 1136; }},
        {"screenHeight", "0x3C0", true, [](auto& s) { return s.screenHeight == 960; }},
        {"screenHeight", "inf", false, [](auto& s) { return s.screenHeight == 640; }},
        {"formFactor", "960_640", true, [](auto& s) { return s.formFactor == "960_640"; }},
        {"formFactor", "960x640", false, [](auto& s) { return s.formFactor == "1136_640"; }},
        {"formFactor", "960_", false, [](auto& s) { return s.formFactor == "1136_640"; }},
        {"displayScale", "2", true, [](auto& s) { return s.displayScale && s.displayScale->y == 2; }},
        {"displayScale", "1.5,2", true,
         [](auto& s) { return s.displayScale && s.displayScale->x == 1.5 && s.displayScale->y == 2; }},
        {"displayScale", "0", false, [](auto& s) { return !s.displayScale; }},
        {"appVersion", "", false, [](auto& s) { return s.appVersion == "1.0.0"; }},
        {"hardCodedAppVersion", "111", true, [](auto& s) { return s.hardCodedAppVersion == 111; }},
        {"platformType", "GooglePlay", true, [](auto& s) { return s.platformType == "GooglePlay"; }},
        {"app.name", "Orvo Casino", true, [](auto& s) { return s.app.name == "Orvo Casino"; }},
        {"app.tosLink", "https://example.com/t", true,
         [](auto& s) { return s.app.tosLink == "https://example.com/t"; }},
        {"analytics.balance", "1e6", true, [](auto& s) { return s.analytics.balance == 1e6; }},
        {"analytics.xp", "lots", false, [](auto& s) { return s.analytics.xp == 0; }},
        {"analytics.gameBrand", "", true, [](auto& s) { return s.analytics.gameBrand.empty(); }},
        {"url.login", "http://127.0.0.1:8080/", true,
         [](auto& s) { return s.baseUrl("login") == "http://127.0.0.1:8080/"; }},
        {"url.api", "", false, [](auto& s) { return !s.baseUrl("api"); }},
        {"httpTimeout", "0.5", true, [](auto& s) { return s.httpTimeout == 0.5; }},
        {"httpTimeout", "0", true, [](auto& s) { return s.httpTimeout == 0; }},
        {"httpTimeout", "-1", false, [](auto& s) { return s.httpTimeout == 30; }},
        {"downloadTimeout", "soon", false, [](auto& s) { return s.downloadTimeout == 300; }},
        {"downloadMaxBytes", "1024", true, [](auto& s) { return s.downloadMaxBytes == 1024; }},
        {"downloadMaxBytes", "0", false, [](auto& s) { return s.downloadMaxBytes == 64 * 1024 * 1024; }},
        {"config.isGuideActive", "true", true, [](auto& s) { return s.appConfig.at("isGuideActive") == Value(true); }},
        {"config.joinFriendLevel", "12", true, [](auto& s) { return s.appConfig.at("joinFriendLevel") == Value(12); }},
        {"config.acsId", "\"0012\"", true, [](auto& s) { return s.appConfig.at("acsId") == Value("0012"); }},
        {"config.userFirstName", "Ann Lee", true,
         [](auto& s) { return s.appConfig.at("userFirstName") == Value("Ann Lee"); }},
        {"config.", "5", true, [](auto& s) { return s.appConfig.at("") == Value(5); }},
        {"screenwidth", "100", false, [](auto& s) { return s.screenWidth == 1136; }},
        {"url.", "http://x/", false, [](auto& s) { return s.baseUrls.empty(); }},
    };
    for (const auto& c : cases) {
        // New settings for every case, so a refused value is compared with the default and not
        // with the result of an earlier case.
        DesktopSettings s;
        std::vector<std::string> warnings;
        EXPECT_EQ(s.apply(c.key, c.value, "here", warnings), c.accepted) << c.key << " = " << c.value;
        EXPECT_TRUE(c.check(s)) << c.key << " = " << c.value;
        // Exactly one warning for a refusal and none for success; the return value and the list
        // must agree.
        ASSERT_EQ(warnings.size(), c.accepted ? 0u : 1u) << c.key << " = " << c.value;
        if (!c.accepted) {
            EXPECT_TRUE(warnings[0].starts_with("[WARN] here: ")) << warnings[0];
        }
    }
}

TEST(DesktopSettings, WarningsSayWhatWasWrongAndWhatIsKept) {
    DesktopSettings s;
    std::vector<std::string> warnings;
    s.apply("screenWidth", "abc", "--set", warnings);
    s.apply("colour", "red", "--set", warnings);
    // The third argument of apply() is only a label for the source, put in front of each message.
    // A bad value names what is kept, while an unknown key has nothing to keep.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "[WARN] --set: bad value \"abc\" for screenWidth, expected a positive number; keeping 1136",
                            "[WARN] --set: unknown setting \"colour\", ignored"}));
}

TEST(DesktopSettings, SettingsTextSkipsCommentsAndNamesTheLineOfEachWarning) {
    DesktopSettings s;
    std::vector<std::string> warnings;
    // The text begins with a byte order mark and mixes both kinds of line ends, none of which may
    // end up in a key or value. The last line has no line end and is still read.
    host::readSettingsText(
        "\xEF\xBB\xBF# desktop\r\n"
        "\n"
        "screenWidth = 2436\r\n"
        "  url.login = http://h/a=b#frag  \n"
        "no equals sign\n"
        "= value\n"
        "screenHeight = tall\n"
        "mystery = 1",
        "my.conf", s, warnings);
    EXPECT_EQ(s.screenWidth, 2436);
    EXPECT_EQ(s.screenHeight, 640);
    // Only the first "=" separates key and value, and "#" starts a comment only at the beginning
    // of a line, so both survive inside a link.
    EXPECT_EQ(s.baseUrl("login"), "http://h/a=b#frag");
    ASSERT_EQ(warnings.size(), 4u) << joined(warnings);
    EXPECT_TRUE(warnings[0].starts_with("[WARN] my.conf:5: expected \"key = value\"")) << warnings[0];
    EXPECT_TRUE(warnings[1].starts_with("[WARN] my.conf:6: ")) << warnings[1];
    EXPECT_TRUE(warnings[2].starts_with("[WARN] my.conf:7: bad value \"tall\"")) << warnings[2];
    EXPECT_TRUE(warnings[3].starts_with("[WARN] my.conf:8: unknown setting \"mystery\"")) << warnings[3];
}

TEST(DesktopSettings, CommandLineReadsFilesFirstSoTheOtherOptionsWin) {
    testutil::TempDir dir;
    auto file = dir.write("a.conf", "screenWidth = 100\nscreenHeight = 200\ndataDir = /from/file\n");
    // "--set" stands before "--settings" here and still wins, because all files are read before
    // the other options are applied. Options may take their value as the next argument or after
    // "=".
    auto load = host::parseCommandLine({"--set", "screenWidth=300", "--settings", file.string(), "--data-dir=/cli",
                                        "--server", "login=http://x/", "--frames", "10", "--", "--set", "a=b"});
    EXPECT_EQ(load.settings.screenWidth, 300);
    // The command line says nothing about the height, so the file's value stays.
    EXPECT_EQ(load.settings.screenHeight, 200);
    EXPECT_EQ(load.settings.dataDir, "/cli");
    EXPECT_EQ(load.settings.baseUrl("login"), "http://x/");
    // Unknown arguments are passed on in order. The "--" itself is dropped, and what follows is no
    // longer read as an option, so the second "--set" ends up here.
    EXPECT_EQ(load.rest, (std::vector<std::string>{"--frames", "10", "--set", "a=b"}));
    EXPECT_TRUE(load.warnings.empty()) << joined(load.warnings);
}

TEST(DesktopSettings, CommandLineProblemsAreWarningsNotFailures) {
    testutil::TempDir dir;
    // Holds six mistakes: a missing file, a directory in place of a file, a pair without "=", a
    // value out of range, an empty key, and an option at the very end with no value.
    auto load =
        host::parseCommandLine({"--settings", (dir.path() / "none.conf").string(), "--settings", dir.path().string(),
                                "--set", "screenWidth", "--set=screenHeight=-1", "--server", "=http://x/", "--set"});
    EXPECT_EQ(load.settings.screenHeight, 640);
    EXPECT_TRUE(load.settings.baseUrls.empty());
    ASSERT_EQ(load.warnings.size(), 6u) << joined(load.warnings);
    // The last mistake is reported first, since missing values are noticed while the arguments are
    // split up. The files come next, then the remaining options in their order.
    EXPECT_EQ(load.warnings[0], "[WARN] --set needs a value, ignored");
    EXPECT_TRUE(load.warnings[1].find("none.conf cannot be read") != std::string::npos) << load.warnings[1];
    EXPECT_TRUE(load.warnings[2].find("cannot be read") != std::string::npos) << load.warnings[2];
    EXPECT_EQ(load.warnings[3], "[WARN] --set \"screenWidth\": expected KEY=VALUE, ignored");
    // "--set=screenHeight=-1" is split at the first "=" for the option and at the next for the
    // pair, so the value judged is "-1".
    EXPECT_TRUE(load.warnings[4].starts_with("[WARN] --set: bad value \"-1\" for screenHeight")) << load.warnings[4];
    EXPECT_EQ(load.warnings[5], "[WARN] --server \"=http://x/\": expected KEY=VALUE, ignored");
}

TEST(DesktopSettings, ArgvSkipsTheProgramName) {
    const char* argv[] = {"orvo-desktop", "--set", "platformType=GooglePlay", "lobby"};
    // The count of 4 includes the program name, which must not turn up in `rest`.
    auto load = host::parseCommandLine(4, argv);
    EXPECT_EQ(load.settings.platformType, "GooglePlay");
    EXPECT_EQ(load.rest, (std::vector<std::string>{"lobby"}));
}

TEST(DesktopSettings, DisplayScaleIsTheScreenOverTheTargetUnlessSet) {
    DesktopSettings s;
    s.screenWidth = 2272;
    s.screenHeight = 960;
    auto forFormFactor = s.displayScaleFor();
    // 2272 / 1136 = 2 across and 960 / 640 = 1.5 down, the target being the form factor
    // "1136_640". The explicit target below changes only the height: 960 / 480 = 2.
    EXPECT_EQ(forFormFactor.x, 2);
    EXPECT_EQ(forFormFactor.y, 1.5);
    auto forTarget = s.displayScaleFor(DesktopSettings::Scale{1136, 480});
    EXPECT_EQ(forTarget.x, 2);
    EXPECT_EQ(forTarget.y, 2);
    s.displayScale = DesktopSettings::Scale{3, 3};
    // A fixed scale replaces the computed one only when the caller names no target.
    EXPECT_EQ(s.displayScaleFor().x, 3);
    EXPECT_EQ(s.displayScaleFor(DesktopSettings::Scale{1136, 480}).y, 2);  // a target is always computed
    s.formFactor = "broken";
    s.displayScale.reset();
    // With no fixed scale and a form factor that cannot be read, there is nothing to divide by,
    // and the scale falls back to 1.
    EXPECT_EQ(s.displayScaleFor().x, 1);
}

TEST(DesktopSettings, DataDirectoryFollowsXdgThenHome) {
    // Remembers one environment variable and puts it back when the test ends, even if a check
    // fails, since the environment is shared by all tests in the process.
    struct Env {
        std::string name;
        std::optional<std::string> saved;
        explicit Env(std::string n) : name(std::move(n)) {
            // The text is copied, because the pointer from getenv may no longer be valid after a
            // later setenv. An empty `saved` means the variable was not set.
            if (const char* v = std::getenv(name.c_str())) saved = v;
        }
        // A variable that was unset has to be removed again; setting it to an empty text would not
        // be the same.
        ~Env() { saved ? setenv(name.c_str(), saved->c_str(), 1) : unsetenv(name.c_str()); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    setenv("HOME", "/home/dev", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    // XDG_DATA_HOME wins over HOME when both are set, and the application's own folder is added to
    // it.
    EXPECT_EQ(host::defaultDataDir(), std::filesystem::path("/data/orvo"));
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(host::defaultDataDir(), std::filesystem::path("/home/dev/.local/share/orvo"));
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable there is no default at all, so callers must handle an empty result.
    EXPECT_FALSE(host::defaultDataDir());

    DesktopSettings s;
    // Both variables are still unset here, so the result can only come from the setting, and it is
    // used as it is, without an added folder.
    s.dataDir = "/given";
    EXPECT_EQ(s.resolvedDataDir(), std::filesystem::path("/given"));
}
