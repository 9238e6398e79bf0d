#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/Config.h"
#include "tests/game/GameTestSupport.h"

namespace {

using GlobalConfigTest = gametest::SaveFixture;

TEST_F(GlobalConfigTest, GlobalConfigLoadsACopyWithItsPlacementsAndCommands) {
    GlobalConfig* config = GlobalConfig::Instance();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->NovelsCharas.size(), 2u);
    EXPECT_EQ(config->NovelsCharas[0].Sprites[0].Express, Novels::EExpressionType::Happy);
    EXPECT_EQ(config->NovelsCharas[0].Sprites[0].TextureSize, (stage::Vec2{600, 900}));
    EXPECT_FLOAT_EQ(config->SFX_TextAppear.Volume, 0.5f);
    EXPECT_TRUE(config->SFX_TextAppear.AudioClip.Empty());

    const ShowCharaSet& guide = config->CharaMap.at("GuideRight");
    EXPECT_EQ(guide.PosType, CharaShowData::EPosType::Right);
    EXPECT_TRUE(guide.IsFlipX);
    EXPECT_EQ(guide.State, CharaShowData::EEffType::Dark);
    // Fields left out keep the constructor's values.
    const ShowCharaSet& hero = config->CharaMap.at("HeroLeft");
    EXPECT_EQ(hero.State, CharaShowData::EEffType::Show);
    EXPECT_FALSE(hero.IsFlipX);
    ASSERT_NE(dynamic_cast<ShowCharaSet*>(config->EventMap.at("ShowHero").get()), nullptr);

    // The game's copy is its own: the authored asset does not change with it.
    config->CharSpeed = 9;
    config->CharaMap.clear();
    auto authored = stage::ConfigAssets::Load<GlobalConfig>(GlobalConfig::Path);
    EXPECT_FLOAT_EQ(authored->CharSpeed, 0.251f);
    EXPECT_EQ(authored->CharaMap.size(), 2u);
}

TEST_F(GlobalConfigTest, GlobalConfigThatDoesNotLoadIsTriedAgainOnTheNextAccess) {
    {
        testsupport::ScopedResourceRoot empty("tests/game/fixtures/empty");
        EXPECT_EQ(GlobalConfig::Instance(), nullptr);
    }
    testsupport::ScopedResourceRoot content("tests/game/fixtures/content");
    EXPECT_NE(GlobalConfig::Instance(), nullptr);
}

// The placements' key lists are live views: made while the configuration itself loads (which
// would otherwise load it again from inside its own load), read later, following changes.
TEST_F(GlobalConfigTest, PlacementKeysFollowTheCharactersOfTheLoadedConfig) {
    GlobalConfig* config = GlobalConfig::Instance();
    ASSERT_NE(config, nullptr);
    const ShowCharaSet& hero = config->CharaMap.at("HeroLeft");
    EXPECT_THAT(hero.DropItems().Items(), testing::ElementsAre("Hero", "Guide"));
    GlobalConfig::NovelsCharaData cat;
    cat.Key = "Cat";
    config->NovelsCharas.push_back(cat);
    EXPECT_THAT(hero.DropItems().Items(), testing::ElementsAre("Hero", "Guide", "Cat"));
}

}  // namespace
