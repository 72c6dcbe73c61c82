/*
 * Checks which picture files an entity may show and how clipping, masks and scrolling decide what
 * is seen and touched. The fixture writes a small download cache to disk, adds a stub download
 * module that knows one bundle, and puts the list scene on the manager so that touches reach it.
 * Picture calls return whether they took effect, and a refused one leaves the picture as it was.
 * The touch tests send presses and drags through the scene manager and count the button callbacks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "host/modules/DownloadManager.h"
#include "host/scene/SceneFixture.h"

using runtime::Table;
using runtime::Value;
using scenetest::Calls;

namespace {

namespace fs = std::filesystem;

// A download cache holding one picture, "pic-1", for the address "https://cdn/pic.png".
class OnePictureCache : public host::DownloadManager {
public:
    OnePictureCache(host::Journal& journal, fs::path folder) : DownloadManager(journal), folder_(std::move(folder)) {}
    // Only the one address has a bundle id; for others there is nothing to look up.
    std::optional<std::string> doHashResourceURL(const std::string& url) override {
        return url == "https://cdn/pic.png" ? std::optional<std::string>("pic-1") : std::nullopt;
    }
    // Starts nothing and calls nobody back, so a picture set by address stays in its loading
    // state.
    void doLoadSimpleResource(const std::string&, const std::string&, const std::string&, const std::string&,
                              const Value&, const runtime::FunctionRef&, const Value&, const Value&, const Value&,
                              const Value&) override {}
    // Says no even for "pic-1", so the calls below that do find the picture cannot depend on this
    // answer.
    bool doExistsInCache(const std::string&, const std::string&, const std::string&) override { return false; }
    void doDeleteBundleAndCache(const std::string&, const std::string&, const std::string&) override {}
    // An unknown bundle gives an empty table, not null. For "pic-1" the path ends in a slash, so
    // path and file name join to the file written by the fixture.
    runtime::TableRef doGetBundleDetails(const std::string& bundleId) override {
        if (bundleId != "pic-1") return Table::make();
        return Table::record({{"isLoaded", true}, {"path", folder_.string() + "/"}, {"targetFileName", "pic-1"}});
    }

private:
    fs::path folder_;
};

struct Pictures : scenetest::SceneFixture {
    Pictures() : scene(load("list.json")) {
        // The process id keeps test processes running at the same time out of each other's folder,
        // which the destructor deletes.
        cache = fs::temp_directory_path() / ("scene-pictures-" + std::to_string(::getpid()));
        fs::create_directories(cache);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is looked for.
        std::ofstream(cache / "pic-1") << "png";
        host.addModule(std::make_shared<OnePictureCache>(host.journal(), cache));
        scenes->addToManager(scene);
        holder = scene->get("picHolder");
        pic = scene->get("m_pic");
    }
    ~Pictures() override { fs::remove_all(cache); }

    std::string shown() const { return runtime::toText(pic->getPicture()); }
    // Resolves ".." and links even when the end of the path does not exist, so that different
    // spellings compare equal.
    static std::string canonical(const fs::path& p) { return fs::weakly_canonical(p).string(); }
    double scrolled() { return scene->get("rows")->getScrollOffset()->get("y").asNumber(); }
    // A press or a drag, in screen pixels (the scene is shown at its own size).
    bool tap(double x, double y) {
        scenes->touchDown(x, y);
        // Lets go two pixels lower than it pressed, a movement small enough to remain a press. The
        // result tells whether something was pressed.
        return scenes->touchUp(x, y + 2);
    }

    fs::path cache;
    std::shared_ptr<host::FrameScene> scene;
    std::shared_ptr<host::Entity> holder, pic;
};

}  // namespace

TEST_F(Pictures, APictureIsAFileOfTheAppOrOfTheDownloadCache) {
    const std::string badge = canonical(scenetest::kScenes + "/pics/badge.png");
    EXPECT_EQ(shown(), badge);  // from the file
    EXPECT_TRUE(holder->isPicHolder());

    struct Case {
        const char* path;
        bool shown;
    } cases[] = {
        {"pics/badge.png", true},
        {"pics/../pics/badge.png", true},
        {"../mvc/anim/viewConfig.lua", false},  // climbs out of the app's files
        {"/etc/passwd", false},
        {"pics/none.png", false},
        {"pics", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Puts a known picture in place before each case, so a refused path can be seen to leave
        // it there.
        pic->setPicture("pics/user42.png");
        const std::string before = shown();
        EXPECT_EQ(pic->setPicture(c.path), c.shown) << c.path;
        if (!c.shown) {
            EXPECT_EQ(shown(), before) << c.path;
        }
    }
    EXPECT_TRUE(printedPart("is neither the app's nor in the download cache"));
    EXPECT_TRUE(printedPart("no picture file"));

    // The download cache, by bundle id, by address, or by the file's own path.
    EXPECT_TRUE(pic->attachUserImageByBundleId("pic-1", 42));
    EXPECT_EQ(shown(), (cache / "pic-1").string());
    pic->removePicture();
    EXPECT_TRUE(pic->getPicture().isNil());
    // This address has no bundle id, and "pic-2" below has one without details; both are refused.
    EXPECT_FALSE(pic->attachUserImageFromCacheByUrl("https://cdn/other.png"));
    EXPECT_TRUE(pic->attachUserImageFromCacheByUrl("https://cdn/pic.png"));
    EXPECT_FALSE(pic->attachUserImageByBundleId("pic-2"));
    EXPECT_TRUE(pic->createFromCache((cache / "pic-1").string(), false));
    std::ofstream(cache / "pic-2") << "png";  // in the folder, but no bundle names it
    EXPECT_FALSE(pic->createFromCache((cache / "pic-2").string()));
}

TEST_F(Pictures, HoldersUsersAndAddresses) {
    auto texture = scenes->createPicHolder("pics/user42.png");
    ASSERT_TRUE(texture);
    // Takes over the picture of the standalone holder. Once that holder is released, the same call
    // returns false.
    EXPECT_TRUE(pic->setPicHolderFromPicHolder(texture));
    EXPECT_EQ(shown(), canonical(scenetest::kScenes + "/pics/user42.png"));
    texture->release();
    EXPECT_FALSE(texture->isValid());
    EXPECT_FALSE(pic->setPicHolderFromPicHolder(texture));
    EXPECT_EQ(scenes->createPicHolder("../menu.json"), nullptr);
    EXPECT_TRUE(printedPart("GameScene.createPicHolder: "));

    scenes->setUserPicture("42", "pics/user42.png");
    scenes->setUserPicture("42", "/etc/hostname", true);
    pic->removePicture();
    // The number 42 finds the picture stored under the text "42".
    EXPECT_TRUE(holder->setPicHolderUserImage("m_pic", 42));
    EXPECT_EQ(shown(), canonical(scenetest::kScenes + "/pics/user42.png"));
    EXPECT_FALSE(holder->setPicHolderUserImage("m_pic", 42, true));  // a flag outside the app's files
    EXPECT_FALSE(holder->setPicHolderUserImage("m_pic", "7"));
    EXPECT_TRUE(printedPart("no picture of the user \"7\""));
    EXPECT_FALSE(holder->setPicHolderUserImage("nothing", "42"));

    // Accepted at once although nothing is loaded: getPicture() is nil and the address waits in
    // the entity's properties.
    EXPECT_TRUE(scene->setImageUrl("m_pic", "https://cdn/pic.png"));
    EXPECT_TRUE(pic->getPicture().isNil());  // loading from the address
    EXPECT_EQ(scenetest::frameOf(pic)->props().pictureUrl, std::optional<std::string>("https://cdn/pic.png"));
    EXPECT_FALSE(holder->setImageUrl("m_pic", "file:///etc/passwd"));
    EXPECT_TRUE(printedPart("\"file:///etc/passwd\" is not an http or https address"));
}

TEST_F(Pictures, ClippingAndMasksLimitWhatShowsAndTakesTouches) {
    auto wide = scenetest::frameOf(scene->get("wide"));
    auto area = wide->visibleArea();
    ASSERT_TRUE(area);
    EXPECT_EQ(area->x, 550);
    // The strip that shows runs from 550 to 600, which is why the press at 560 lands and the one
    // at 620 does not.
    EXPECT_EQ(area->w, 50);  // of 200, inside its window
    Calls pressed;
    scene->addEventListener("wide", Value(), pressed.fn);
    scene->addEventListener("masked", Value(), pressed.fn);
    EXPECT_TRUE(tap(560, 10));
    EXPECT_FALSE(tap(620, 10));  // wide reaches there, clipped by its window
    EXPECT_TRUE(tap(720, 10));   // inside the peephole
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed.field(1, "dispatcherId"), Value("masked"));

    scene->get("window")->setClipping(false);
    EXPECT_EQ(wide->visibleArea()->w, 200);
    auto masked = scene->get("masked");
    EXPECT_EQ(masked->getMask(), scene->get("peephole"));
    masked->setMask(Value());
    // Only the removal of the mask can explain this press: wide reaches 750 at most, even without
    // clipping.
    EXPECT_TRUE(tap(800, 150));
    EXPECT_EQ(pressed.size(), 3u);
}

TEST_F(Pictures, ScrollContentMovesByItsOffsetAndByDrags) {
    auto rows = scene->get("rows");
    EXPECT_EQ(rows->getContentSize()->get("h"), Value(400));
    // The content is 400 high in a frame of 300, so 500 is cut to 100, and x stays 0 because the
    // list scrolls only up and down. row2, 100 down in the content, then sits at 0.
    rows->setScrollOffset(30, 500);  // held within the content; "y" only
    EXPECT_EQ(rows->getScrollOffset()->get("x"), Value(0));
    EXPECT_EQ(scrolled(), 100);
    EXPECT_EQ(scene->get("row2")->getAbsolutePosition()->get("y"), Value(0));
    rows->setScrollOffset(0, 0);

    Calls pressed;
    for (const char* row : {"row1", "row2", "row3"}) scene->get(row)->addEventListener("rowBtn", Value(), pressed.fn);
    scenes->touchDown(200, 250);
    scenes->touchMove(200, 245);  // not yet a drag
    EXPECT_EQ(scrolled(), 0);
    scenes->touchMove(200, 190);
    // The whole way from the press at 250 counts, including the first 5 pixels that did not yet
    // scroll.
    EXPECT_EQ(scrolled(), 60);
    EXPECT_FALSE(scenes->touchUp(200, 190));  // a drag presses nothing
    EXPECT_EQ(pressed.size(), 0u);

    // The rows have moved up 60 points under the frame that clips them.
    EXPECT_TRUE(tap(200, 50));
    EXPECT_TRUE(tap(200, 20));
    EXPECT_FALSE(tap(200, 320));  // row 4 lies below the frame
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed.field(0, "parentId"), Value("row2"));
    EXPECT_EQ(pressed.field(1, "parentId"), Value("row1"));

    scenes->touchDown(200, 10);
    // The drag goes 390 down from an offset of 60, which would give -330.
    scenes->touchMove(200, 400);  // dragged past the top: held at 0
    scenes->touchUp(200, 400);
    EXPECT_EQ(scrolled(), 0);
    scene->get("window")->setScrollOffset(1, 1);
    EXPECT_TRUE(printedPart("Entity.setScrollOffset on \"window\": the entity does not scroll"));
}
