/*
 * Checks the story's content records as data: their default values, how a section reads them from
 * the fixture records, how close flags map to positions and how new contents are put into a node.
 * The fixture points resource lookup at its own records for the length of a test. A test that just
 * reads takes the section as const through Scene(), while the one that inserts loads a mutable
 * section itself. The last two tests cover a node run without playback and the keys that records
 * offer from the global configuration.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/data/Config.h"
#include "story/NovelsConfig.h"
#include "story/NovelsContent.h"
#include "story/NovelsManager.h"
#include "story/NovelsNodeData.h"
#include "tests/game/GameTestSupport.h"

namespace {

using namespace Novels;
using EPosType = CharaShowData::EPosType;

class NovelsContentTest : public gametest::SaveFixture {
protected:
    void TearDown() override {
        // The instance is static and would outlive the test, so it is dropped here, before the
        // base class takes its own part down.
        NovelsConfig::SetInstance(nullptr);
        SaveFixture::TearDown();
    }

    std::shared_ptr<const NovelsSectionData> Scene() {
        return stage::ConfigAssets::Load<NovelsSectionData>("Story/Scene");
    }

    // As a member of the derived fixture it is constructed after the SaveFixture part and
    // destroyed before it, so it stays in force through SetUp and TearDown.
    testsupport::ScopedResourceRoot records{"tests/story/fixtures/records"};
};

TEST_F(NovelsContentTest, FreshRecordsHoldTheirAuthoringDefaults) {
    const DialogueContent line;
    EXPECT_EQ(line.GetType(), EContentType::Dialog);
    EXPECT_EQ(line.TextEffect, ETextEffect::Step);
    EXPECT_EQ(line.Expression, DialogueContent::EExpressionType::Normal);
    EXPECT_EQ(line.Close, EClose::None);
    // A failure here tells that one of the three flags is off, not which one.
    EXPECT_TRUE(line.IsNextLine && line.IsNeedClick && line.IsClearCache);
    EXPECT_FALSE(line.IsCloseDialog || line.IsCloseBlack);
    EXPECT_EQ(line.EffectTime, 0.0f);
    EXPECT_EQ(line.LeaveWait, 0.0f);
    // A fresh line has no keys set. The last test calls FreshItem before it reads a line's items,
    // while it reads an event's straight away.
    EXPECT_FALSE(line.DropItems().IsSet());

    const BlackScreenContent black;
    EXPECT_EQ(black.GetType(), EContentType::Black);
    EXPECT_TRUE(black.IsNeedClick);
    EXPECT_FALSE(black.IsClose);
    EXPECT_EQ(black.TextEffect, ETextEffect::Fade);
    EXPECT_FLOAT_EQ(black.EnterFade, 0.5f);
    EXPECT_FLOAT_EQ(black.StayTime, 1.0f);
    EXPECT_FLOAT_EQ(black.LeaveFade, 0.5f);
    EXPECT_FLOAT_EQ(black.EffectTime, 0.5f);

    const SEAudioContent sound;
    EXPECT_EQ(sound.GetType(), EContentType::Audio);
    EXPECT_EQ(sound.GetStr(), "");
    EXPECT_FLOAT_EQ(sound.Data.Volume, 1.0f);
    EXPECT_EQ(PopupContent().GetType(), EContentType::Popup);
}

TEST_F(NovelsContentTest, ASectionReadsEveryContentKindByType) {
    auto section = Scene();
    ASSERT_NE(section, nullptr);
    // The pointer form of the cast gives null for another type of node, so the assertion stops the
    // test before Contents is read.
    auto* node = dynamic_cast<const NovelsNodeData*>(section->EventNodes[0].get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Contents.size(), 6u);

    std::vector<EContentType> kinds;
    // The last of the six slots is null and is passed over, so five kinds are collected;
    // ElementsAre then checks both their order and their number.
    for (const auto& content : node->Contents)
        if (content) kinds.push_back(content->GetType());
    EXPECT_THAT(kinds,
                testing::ElementsAre(EContentType::Black, EContentType::Dialog, EContentType::Event,
                                     EContentType::Audio, EContentType::Popup));
    EXPECT_EQ(node->Contents[5], nullptr);

    // The reference form of the cast throws on a wrong type, which fails the test. The indexes
    // follow the order of kinds checked above.
    auto& black = dynamic_cast<const BlackScreenContent&>(*node->Contents[0]);
    EXPECT_EQ(black.GetStr(), "Night.");
    EXPECT_EQ(black.BGType, EBlackType::Alpha);
    auto& line = dynamic_cast<const DialogueContent&>(*node->Contents[1]);
    EXPECT_EQ(line.Expression, EExpressionType::Happy);
    // The order of the list counts as well: Left comes before Right, as for the value 6 in the
    // next test.
    EXPECT_EQ(ClosedPositions(line.Close),
              (std::vector<EPosType>{EPosType::Left, EPosType::Right}));
    auto& sound = dynamic_cast<const SEAudioContent&>(*node->Contents[3]);
    EXPECT_TRUE(sound.IsWait);
    EXPECT_FLOAT_EQ(sound.Data.Volume, 0.5f);
    auto& popup = dynamic_cast<const PopupContent&>(*node->Contents[4]);
    EXPECT_EQ(popup.Data.Type, EPopupType::Act);
    EXPECT_EQ(popup.Data.OffsetPos, (stage::Vec3{10, 20, 0}));
    EXPECT_EQ(popup.Data.Size, (stage::Vec2{300, 200}));
}

TEST_F(NovelsContentTest, CloseFlagsNameThePositionsInClosingOrder) {
    struct Case {
        int Value;
        std::vector<EPosType> Closed;
    };
    // Bit 2 closes Left, 4 closes Right and 8 closes Center, so 6 = 2 + 4 gives two positions and
    // 14 = 2 + 4 + 8 gives three, in that order.
    const Case cases[] = {
        {0, {}},
        {2, {EPosType::Left}},
        {6, {EPosType::Left, EPosType::Right}},
        {8, {EPosType::Center}},
        {14, {EPosType::Left, EPosType::Right, EPosType::Center}},
        // The unused bit closes nothing.
        {1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClosedPositions(EClose(c.Value)), c.Closed) << c.Value;
}

TEST_F(NovelsContentTest, AddNewContentInsertsDirectlyBefore) {
    NovelsNodeData node;
    auto a = std::make_shared<DialogueContent>();
    auto b = std::make_shared<BlackScreenContent>();
    node.Contents = {a, b};
    auto c = std::make_shared<EventContent>();
    // The place is found by the content's address: c goes in before b, giving a, c, b.
    ASSERT_TRUE(node.AddNewContent(b.get(), c));
    // A null content is accepted too and takes a slot of its own, here in front of a.
    ASSERT_TRUE(node.AddNewContent(a.get(), nullptr));
    EXPECT_THAT(node.Contents, testing::ElementsAre(nullptr, a, c, b));

    SEAudioContent stranger;
    // A content that is not in the node gives no place to insert at, so the call returns false and
    // the four slots stay as they are.
    EXPECT_FALSE(node.AddNewContent(&stranger, std::make_shared<PopupContent>()));
    EXPECT_EQ(node.Contents.size(), 4u);
}

TEST_F(NovelsContentTest, EventAddNewContentCopiesItselfInThePlaceItIsFound) {
    // Scene() returns a pointer to const, but the event has to change the node that holds it,
    // hence the mutable load.
    auto section = stage::Assets::Load<NovelsSectionData>("Story/Scene");
    ASSERT_NE(section, nullptr);
    auto& second = dynamic_cast<NovelsNodeData&>(*section->EventNodes[1]);
    auto& event = dynamic_cast<EventContent&>(*second.Contents[0]);

    EXPECT_EQ(event.AddNewContent(), "Story/Scene");
    ASSERT_EQ(second.Contents.size(), 2u);
    // The copy takes slot 0 and pushes the original to slot 1. The reference stays good because
    // the slots hold shared pointers, so the event itself does not move.
    EXPECT_EQ(second.Contents[1].get(), &event);
    auto* copy = dynamic_cast<EventContent*>(second.Contents[0].get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Str, "Pose");
    // The first node, which holds another event with the same key, is left alone.
    EXPECT_EQ(dynamic_cast<NovelsNodeData&>(*section->EventNodes[0]).Contents.size(), 6u);

    EventContent elsewhere;
    EXPECT_EQ(elsewhere.AddNewContent(), "");
}

// This program links the story's model without its playback: a content node has nothing to play
// it, says so once and ends at once rather than hold the story.
TEST_F(NovelsContentTest, AContentNodeWithoutPlaybackInTheProgramSaysSoAndEnds) {
    stage::Scene scene;
    NovelsManager& runner = scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
    NovelsNodeData node;
    node.Contents.push_back(std::make_shared<DialogueContent>());
    EXPECT_FALSE(runner.StartRoutine(node.Run()).IsRunning());
    // Run a second time so that the one-element match below fails if the message is logged again.
    EXPECT_FALSE(runner.StartRoutine(node.Run()).IsRunning());
    EXPECT_THAT(Logged(), testing::ElementsAre(
                              testing::StartsWith("NovelsNodeData needs the content playback")));
}

// The offered keys are live views of the loaded global configuration; making a record that
// offers them loads nothing.
TEST_F(NovelsContentTest, OfferedKeysFollowTheGlobalConfiguration) {
    EventContent event;
    // Has to come before any items are read, since those are taken from the configuration.
    EXPECT_FALSE(GlobalConfig::HasInstance());
    DialogueContent line;
    line.FreshItem();
    EXPECT_THAT(event.DropItems().Items(), testing::ElementsAre("Pose"));
    EXPECT_THAT(line.DropItems().Items(), testing::ElementsAre("HeroLeft"));

    // Neither record is touched while the maps change, so the new answers must come from reading
    // the maps again.
    GlobalConfig::Instance()->EventMap["Wave"] = std::make_shared<ShowCharaSet>();
    GlobalConfig::Instance()->CharaMap.erase("HeroLeft");
    EXPECT_THAT(event.DropItems().Items(), testing::ElementsAre("Pose", "Wave"));
    EXPECT_THAT(line.DropItems().Items(), testing::IsEmpty());
}

}  // namespace
