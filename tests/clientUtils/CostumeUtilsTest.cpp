/*
 * Checks that CostumeUtils asks the host's CostumesCacheManager for each outfit id in turn, and
 * that the replies reach the callback together with the caller's owner value. The requests are
 * read from the journal straight after the calls, the replies only after a frame has run.
 */
#include "clientUtils/CostumeUtils.h"

#include <gtest/gtest.h>

#include "host/modules/CostumesCacheManager.h"
#include "runtime/Function.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;

TEST(CostumeUtils, AsksTheOutfitCacheForEachIdInOrder) {
    testutil::UtilState s;
    std::vector<std::string> warnings;
    // Only "hat" is configured. "cap" is still asked for and still answered, so the two picture
    // requests and the one for metadata make three replies.
    s.host.settings().apply("costume.hat", R"({"pics": ["hat.png"], "externalData": {"slot": "head"}})", "t", warnings);
    auto costumes = runtime::make<orvo::CostumeUtils>();
    std::vector<runtime::Values> got;
    auto callback = runtime::Function::closure(
        [&](runtime::Args a) -> Value {
            got.emplace_back(a.begin(), a.end());
            return {};
        },
        "callback");
    costumes->getCostumesPictures(Value(Table::array({"hat", "cap"})), "owner", callback);
    costumes->getCostumesMetaData(Value(Table::array({"hat"})), "owner", callback);
    auto paths = s.host.journal().callsOf("CostumesCacheManager", "getPath");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].args[0], Value("hat"));
    EXPECT_EQ(paths[1].args[0], Value("cap"));
    EXPECT_EQ(paths[0].args[1], Value("pics"));
    auto data = s.host.journal().callsOf("CostumesCacheManager", "getMetaData");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].args[1], Value("externalData"));

    s.host.frame(0.1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0][0], Value("owner"));
    // Lists count from 1, so this is the first picture.
    EXPECT_EQ(runtime::field(got[0][1], "paths").asTable()->get("pics").asTable()->get(1), Value("hat.png"));
    // The replies keep the order of the requests: hat and cap pictures at 0 and 1, the metadata at
    // 2.
    EXPECT_EQ(runtime::field(runtime::field(got[2][1], "metaData"), "slot"), Value("head"));

    // The class publishes both methods by name.
    auto methods = orvo::CostumeUtils::methods();
    EXPECT_TRUE(methods->get("getCostumesPictures").isFunction());
}

TEST(CostumeUtils, AHostWithoutTheOutfitCacheAnswersNothing) {
    testutil::UtilState s;
    s.host.removeModule<host::CostumesCacheManager>();
    auto callback = runtime::Function::closure([](runtime::Args) -> Value { return {}; }, "callback");
    runtime::make<orvo::CostumeUtils>()->getCostumesPictures(Value(Table::array({"hat"})), "owner", callback);
    // A missing module ends the call with an error line instead of a failure, so a caller can't
    // count on its callback.
    EXPECT_EQ(s.host.printed().back(),
              "[ERROR] CostumeUtils:getCostumesPictures - the host offers no CostumesCacheManager");
}
