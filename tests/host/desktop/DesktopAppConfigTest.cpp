/*
 * Checks how the desktop app settings are stored, read back and journalled. Values enter through
 * set, setProperty or setValue and are read through the typed getters, or raw through value and
 * values. The getters do not convert freely: a kind that does not fit gives false or no value. The
 * host supplies the journal and the printed lines that the later tests compare.
 */
#include "host/desktop/DesktopAppConfig.h"

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

using runtime::Value;

namespace {

struct AppConfigs : ::testing::Test {
    // Declared before config, because config's initializer asks this host for the module.
    host::TestHost host;
    std::shared_ptr<host::DesktopAppConfig> config = host.module<host::DesktopAppConfig>();
};

}  // namespace

TEST_F(AppConfigs, TypedGettersReadEachKindAndTellAbsentFromEmpty) {
    config->set("on", true);
    config->set("off", false);
    config->set("level", 12.5);
    // The number getter accepts surrounding blanks and hexadecimal, so this reads as 1 * 16 + 0 =
    // 16, while the string getter returns the text with its blanks kept.
    config->set("numericText", " 0x10 ");
    config->set("empty", "");
    config->set("textTrue", "true");
    config->set("", "the empty key");
    struct Case {
        std::string key;
        bool boolean;
        std::optional<double> number;
        std::optional<std::string> text;
    };
    // The columns are key, boolean, number and text. "missing" and "empty" differ only in the last
    // one: no value against an empty string.
    const std::vector<Case> cases = {
        {"missing", false, std::nullopt, std::nullopt}, {"on", true, std::nullopt, "true"},
        {"off", false, std::nullopt, "false"},          {"level", false, 12.5, "12.5"},
        {"numericText", false, 16, " 0x10 "},           {"empty", false, std::nullopt, ""},
        {"textTrue", false, std::nullopt, "true"},  // only a boolean reads true
        {"", false, std::nullopt, "the empty key"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config->getBoolean(c.key), c.boolean) << c.key;
        EXPECT_EQ(config->getNumber(c.key), c.number) << c.key;
        EXPECT_EQ(config->getString(c.key), c.text) << c.key;
    }
}

TEST_F(AppConfigs, BothSettersStoreAndNilRemoves) {
    config->setProperty("inviteDeepLink", "https://link");
    config->setValue("isGuideActive", true);
    EXPECT_EQ(config->getString("inviteDeepLink"), "https://link");
    EXPECT_TRUE(config->getBoolean("isGuideActive"));
    // Writing nil erases the entry itself, so values() has no such key afterwards, not a key that
    // holds nil.
    config->setValue("isGuideActive", Value());
    EXPECT_EQ(config->value("isGuideActive"), Value());
    EXPECT_EQ(config->values().count("isGuideActive"), 0u);
}

TEST_F(AppConfigs, EveryCallIsJournalledWithItsArguments) {
    // Drops what was journalled earlier, so that the indexes below start at the first call of this
    // test.
    host.journal().clear();
    config->setProperty("tosReaccept", false);
    config->setValue("isGuideActive", true);
    config->getBoolean("tosReaccept");
    config->getNumber("envRequestId");
    config->getString("acsId");
    const auto& calls = host.journal().calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].module, "AppConfig");
    EXPECT_EQ(calls[0].call, "setProperty");
    EXPECT_EQ(calls[0].args, (runtime::Values{"tosReaccept", false}));
    EXPECT_EQ(calls[1].call, "setValue");
    EXPECT_EQ(calls[1].args, (runtime::Values{"isGuideActive", true}));
    EXPECT_EQ(calls[2].call, "getBoolean");
    EXPECT_EQ(calls[3].call, "getNumber");
    EXPECT_EQ(calls[4].call, "getString");
    EXPECT_EQ(calls[4].args, (runtime::Values{"acsId"}));
}

TEST_F(AppConfigs, ValuesThatAreNoSettingAreRefusedWithALogLineAndTheOldValueStays) {
    config->set("k", 1);
    // Both setters refuse in turn, so the number 1 must survive two attempts, and each log line
    // names the setter that was called.
    config->setProperty("k", runtime::Table::make());
    config->setValue("k", Value(runtime::Function::closure([](runtime::Args) { return Value(); })));
    EXPECT_EQ(config->value("k"), Value(1));
    EXPECT_EQ(host.printed(),
              (std::vector<std::string>{"[WARN] AppConfig.setProperty: cannot store a table under \"k\", ignored",
                                        "[WARN] AppConfig.setValue: cannot store a function under \"k\", ignored"}));
}
