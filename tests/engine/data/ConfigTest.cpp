/*
 * Checks that configs load from JSON files into typed records, either as one cached, read-only
 * asset or as private copies that may be changed. Failure has two forms: a file that does not
 * exist quietly gives null, while a file of the wrong class gives null and reports an error.
 */
#include <gtest/gtest.h>

#include "engine/data/Config.h"
#include "tests/engine/data/TestRecords.h"
#include "tests/support/TempFolder.h"

using namespace datatest;

namespace {

class ConfigTest : public testing::Test {
protected:
    // Points resource lookup at the fixtures, so "Config/Game" means Config/Game.json below this
    // folder. The path is relative, so the tests depend on the working directory.
    testsupport::ScopedResourceRoot _root{"tests/engine/data/fixtures/content"};
};

TEST_F(ConfigTest, InstantiatedCopiesAreIndependentOfTheAssetAndOfEachOther) {
    std::shared_ptr<const AllKinds> authored = stage::ConfigAssets::Load<AllKinds>("Config/Game");
    ASSERT_NE(authored, nullptr);
    EXPECT_EQ(authored->Count, 12);
    EXPECT_EQ(authored->Speed, 0.02f) << "a key the file leaves out keeps the default";
    EXPECT_EQ(stage::ConfigAssets::Load<AllKinds>("Config/Game"), authored) << "cached";

    std::shared_ptr<AllKinds> a = stage::ConfigAssets::Instantiate<AllKinds>("Config/Game");
    std::shared_ptr<AllKinds> b = stage::ConfigAssets::Instantiate<AllKinds>("Config/Game");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->Count = 1;
    // The edits reach into a map entry, a list element and a nested list, because a shallow copy
    // would still share those with the asset.
    static_cast<ShoutLine&>(*a->Events.at("open")).Volume = 0;
    static_cast<DialogueLine&>(*a->Contents[0]).Str = "changed";
    a->Characters[0].Sprites.clear();

    // The second copy is cast to const so that both list elements have the same pointer type.
    for (const AllKinds* untouched : {authored.get(), static_cast<const AllKinds*>(b.get())}) {
        EXPECT_EQ(untouched->Count, 12);
        EXPECT_EQ(static_cast<const ShoutLine&>(*untouched->Events.at("open")).Volume, 5);
        EXPECT_EQ(untouched->Contents[0]->GetStr(), "hi");
        EXPECT_EQ(untouched->Characters[0].Sprites.size(), 1u);
    }
}

TEST_F(ConfigTest, AnAssetReferenceToAConfigResolvesThroughTheSameLoader) {
    static_assert(stage::AssetRef<AllKinds>::Kind() == "config");
    stage::AssetRef<AllKinds> reference("Config/Game");
    ASSERT_TRUE(reference);
    // Comparing addresses shows that the reference yields the cached asset itself and not another
    // copy.
    EXPECT_EQ(reference.get(), stage::ConfigAssets::Load<AllKinds>("Config/Game").get());
    EXPECT_FALSE(stage::AssetRef<AllKinds>("Config/Missing"));
}

TEST_F(ConfigTest, AFileOfAnotherClassOrNoFileLoadsNone) {
    stage::DataErrorCollector collector;
    EXPECT_EQ(stage::ConfigAssets::Load<AllKinds>("Config/Missing"), nullptr);
    EXPECT_EQ(stage::ConfigAssets::Instantiate<AllKinds>("Config/Missing"), nullptr);
    EXPECT_EQ(collector.Joined(), "");

    // The file exists but its $type names AllKinds, which is not a Portrait; the report gives the
    // file, the place within it and both types.
    EXPECT_EQ(stage::ConfigAssets::Load<Portrait>("Config/Game"), nullptr);
    EXPECT_EQ(collector.Joined(),
              "tests/engine/data/fixtures/content/Config/Game.json at /$type: \"$type\" "
              "\"AllKinds\" is not a kind of Portrait\n");
}

}  // namespace
