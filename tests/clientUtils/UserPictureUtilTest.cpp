#include "clientUtils/UserPictureUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopDownloadManager.h"
#include "host/modules/GameScene.h"
#include "host/scene/FrameGameScene.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;
namespace upu = orvo::UserPictureUtil;
namespace fs = std::filesystem;

namespace {

const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes";
constexpr const char* kUrl = "https://cdn.test/users/42/big.png";
constexpr const char* kBigUrl = "https://cdn.test/users/me/big.png";

// The userPicture scene on the device (RUNNING_IN_WEXO false), with the download cache able to hold pictures.
struct UserPictures : ::testing::Test, testutil::UtilState {
    UserPictures() {
        scenes = host.module<host::FrameGameScene>();
        scenes->setAssetRoot(kScenes);
        downloads = host.module<host::DesktopDownloadManager>();
        scene = scenes->createFromFile("userPicture.json", "");
        avatar = scene->get("avatar");
        pic = scene->get("m_pic");
        state.setGlobal("RUNNING_IN_WEXO", false);
        scenes->setUserPicture("42", "pics/user42.png");
        host.journal().clear();
    }
    ~UserPictures() override { scene->release(); }

    // Puts the picture of the URL in the download cache, as the big profile picture cache would.
    void download(const std::string& url) {
        auto bundle = downloads->hashResourceURL(url);
        ASSERT_TRUE(bundle);
        auto folder = *downloads->cacheRoot() / "BIG_PROFILES" / *bundle / "1";
        fs::create_directories(folder);
        std::ofstream(folder / *bundle) << "png";
    }
    std::string shown(const std::shared_ptr<host::Entity>& e) const { return runtime::toText(e->getPicture()); }
    std::string cached(const std::string& url) {
        auto bundle = *downloads->hashResourceURL(url);
        return fs::weakly_canonical(*downloads->cacheRoot() / "BIG_PROFILES" / bundle / "1" / bundle).string();
    }
    std::string user42() const { return fs::weakly_canonical(kScenes + "/pics/user42.png").string(); }

    std::shared_ptr<host::FrameGameScene> scenes;
    std::shared_ptr<host::DesktopDownloadManager> downloads;
    std::shared_ptr<host::Scene> scene;
    std::shared_ptr<host::Entity> avatar, pic;
};

}  // namespace

TEST_F(UserPictures, TheDeviceTakesTheFirstFallbackThatWorks) {
    host.module<host::DesktopAppConfig>()->set("userBigImageUrl", kBigUrl);
    host.settings().myVindelId = "42";
    // Nothing downloaded: the local player's big picture is not cached either, so the low-resolution one.
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, kUrl, 42));
    EXPECT_EQ(shown(pic), user42());

    download(kBigUrl);  // the big picture of the local player
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, kUrl, "42"));
    EXPECT_EQ(shown(pic), cached(kBigUrl));

    download(kUrl);  // the URL's own picture wins
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, kUrl, 42));
    EXPECT_EQ(shown(pic), cached(kUrl));

    // A texture holder wins over them all, while the host offers setPicHolderFromPicHolder.
    upu::PicHolderTable holders;
    upu::getPicPlaceHolder(kBigUrl, 7, holders);
    ASSERT_TRUE(holders.get("7"));
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, kUrl, 42, holders.get(7)));
    EXPECT_EQ(shown(pic), cached(kBigUrl));
    host.withholdMember("GameScene.setPicHolderFromPicHolder");
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, kUrl, 42, holders.get(7)));
    EXPECT_EQ(shown(pic), cached(kUrl));

    // Another player without a URL: only the low-resolution picture; none at all without a user id.
    host.settings().myVindelId = "1";
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, {}, 42));
    EXPECT_EQ(shown(pic), user42());
    EXPECT_FALSE(upu::setPicWithPicHolder(avatar, {}, {}));
    EXPECT_TRUE(pic->getPicture().isNil());
    EXPECT_FALSE(upu::setPicWithPicHolder(nullptr, kUrl, 42));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(UserPictures, ACustomChildIsTheOneClearedAndFilled) {
    auto card = scene->get("card");
    auto custom = card->get("p_pic");
    auto standard = card->get("m_pic");
    standard->setPicture("pics/badge.png");
    EXPECT_TRUE(upu::setPicWithPicHolder(card, {}, 42, nullptr, "p_pic"));
    EXPECT_EQ(shown(custom), user42());
    EXPECT_FALSE(standard->getPicture().isNil());
    EXPECT_FALSE(host.journal().callsOf("Entity", "removePicture").empty());
}

TEST_F(UserPictures, AHolderWithoutItsChildAlertsOnTheDevice) {
    EXPECT_FALSE(upu::setPicWithPicHolder(scene->get("bare"), kUrl, 42));
    auto shownAlerts = alerts();
    ASSERT_EQ(shownAlerts.size(), 2u);
    EXPECT_EQ(shownAlerts[0][0], "Graphic Error");
    EXPECT_EQ(shownAlerts[0][1], "m_pic is missing from the placeHolder:bare");
    EXPECT_EQ(shownAlerts[1][0], "ALERT");
    EXPECT_EQ(shownAlerts[1][1].rfind("no m_pic: ", 0), 0u);
    EXPECT_NE(shownAlerts[1][1].find("UserPictureUtilTest.cpp"), std::string::npos);
}

TEST_F(UserPictures, TheDesktopRunnerShowsThePictureItKnowsElseTheUrl) {
    state.setGlobal("RUNNING_IN_WEXO", true);
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, kUrl, 42));
    EXPECT_EQ(shown(pic), user42());
    EXPECT_TRUE(upu::setPicWithPicHolder(avatar, kUrl, 5));  // unknown player: the address
    EXPECT_TRUE(pic->getPicture().isNil());
    EXPECT_EQ(host.journal().callsOf("Entity", "setImageUrl").size(), 1u);
    EXPECT_FALSE(upu::setPicWithPicHolder(avatar, {}, 5));
    // No alert for a missing child under the runner: it asks the holder.
    EXPECT_FALSE(upu::setPicWithPicHolder(scene->get("bare"), {}, 42));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(UserPictures, TextureHoldersAreMadeOncePerUserAndReleasedWithTheTable) {
    download(kUrl);
    std::weak_ptr<host::Entity> made;
    {
        upu::PicHolderTable holders;
        upu::getPicPlaceHolder(kUrl, 42, holders);
        upu::getPicPlaceHolder("https://cdn.test/other.png", 42, holders);  // already has one
        upu::getPicPlaceHolder("https://cdn.test/notLoaded.png", 5, holders);
        upu::getPicPlaceHolder({}, 6, holders);
        EXPECT_EQ(holders.size(), 1u);
        EXPECT_EQ(host.journal().callsOf("GameScene", "createPicHolder").size(), 1u);
        ASSERT_TRUE(holders.get("42"));
        EXPECT_EQ(shown(holders.get(42)), cached(kUrl));
        made = holders.get(42);
        EXPECT_TRUE(holders.get(42)->isValid());
    }
    EXPECT_TRUE(made.expired());  // released with the table, and gone

    // The script form fills the caller's table; without createPicHolder nothing is made.
    auto table = Table::make();
    upu::getPicPlaceHolder(kUrl, 42, table);
    ASSERT_TRUE(table->get(42).isObject());
    table->get(42).as<host::Entity>()->release();
    host.withholdMember("GameScene.createPicHolder");
    upu::PicHolderTable none;
    upu::getPicPlaceHolder(kUrl, 42, none);
    EXPECT_EQ(none.size(), 0u);
}
