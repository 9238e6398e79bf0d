// What the player sees of exploration, drawn headless at 1920x1080 from the fixture story scene:
// the living room with the character walking and the move and confirm buttons shown, a door
// being passed with the mask half opaque, and the kitchen after it. The pictures are written to
// the build's shots folder, so that a person can look at them too.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Renderer.h"
#include "game/UITitlePanel.h"
#include "story/SceneCommands.h"
#include "story/StoryCommands.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/explore/ExploreGameWorld.h"

#ifndef NOVELS_SHOTS_DIR
#define NOVELS_SHOTS_DIR "build/shots"
#endif

namespace exploretest {
namespace {

using stage::test::Picture;

class ExploreShotsTest : public ExploreGameWorld {
protected:
    void SetUp() override {
        ExploreGameWorld::SetUp();
        Boot(/*story=*/false);
        Frames(1);
        std::filesystem::create_directories(NOVELS_SHOTS_DIR);
    }
    void Run(const INovelsSet& command) {
        stage::RoutineHandle handle = Runner().StartRoutine(command.Run());
        FramesUntil([&] { return !handle.IsRunning(); });
    }
    Picture Shot(const char* name) {
        std::filesystem::path file = std::filesystem::path(NOVELS_SHOTS_DIR) / name;
        EXPECT_TRUE(stage::Renderer::Of(*scene)->SaveScreenshot(file));
        return Picture::Load(file);
    }
};

bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance = 6) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

TEST_F(ExploreShotsTest, WalkingThroughTheLivingRoomAndIntoTheKitchen) {
    // The story's part: out of the title, the scene, its first room behind a black fade, the
    // player's turn.
    LeaveTitle leave;
    leave.Speed = 100;
    Run(leave);
    LoadScene load;
    load.SceneId = "Test";
    Run(load);
    SetSceneStage stage;
    stage.IsBlackFade = true;
    stage.FadeTime = 0.25f;
    stage.Stage = ESceneType::LiveRoom;
    Run(stage);
    CharaExploreActive explore;
    explore.IsActive = true;
    Run(explore);
    CharacterControl& character = *CharacterControl::Instance();

    // Walking right, half way to the door.
    Panel().CurrentButtonState = UINovelsPanel::InputButtonState::Right;
    Seconds(1.2);
    Picture walking = Shot("explore_walking.png");
    ASSERT_EQ(walking.Width, 1920);
    EXPECT_TRUE(Near(walking.At(100, 1000), 0xd8, 0xc7, 0xa4)) << "the living room's wall";
    EXPECT_TRUE(Panel().PresenterPanel->ActiveSelf());
    // The character's blue coat, right of the keeper (at -3, facing left), 100 pixels to a unit
    // from the centre, facing right.
    const float x = character.GetTransform().Position().x;
    int coat = 0;
    double sum = 0;
    for (int px = 1000; px < 1920; ++px)
        for (int py = 400; py < 700; ++py)
            if (Near(walking.At(px, py), 0x3a, 0x6e, 0xa5)) {
                ++coat;
                sum += px;
            }
    ASSERT_GT(coat, 500);
    EXPECT_NEAR(sum / coat, 960 + 100 * x, 25);

    // At the door, confirmed: a shot while the mask is half way in.
    FramesUntil([&] {
        return character.TouchSceneObjects().size() == 1 &&
               character.TouchSceneObjects()[0].Type == ESceneObjectType::Link;
    });
    Panel().CurrentButtonState = UINovelsPanel::InputButtonState::None;
    character.OnConfire();
    FramesUntil([&] { return SceneSwitchManager::Instance()->Mask->Alpha() >= 0.5f; });
    Picture passing = Shot("explore_door_passing.png");
    const uint8_t* wall = passing.At(100, 1000);
    EXPECT_LT(wall[0], 0xd8 * 0.6) << "darkened by the mask";
    EXPECT_GT(wall[0], 0xd8 * 0.3) << "but not hidden yet";

    // In the kitchen the view stays within the kitchen, whose left edge is at x = 20.
    FramesUntil([&] {
        return character.State == CharacterControl::EState::Move &&
               SceneSwitchManager::Instance()->Mask->Alpha() == 0;
    });
    Frames(2);
    Picture kitchen = Shot("explore_kitchen.png");
    EXPECT_TRUE(Near(kitchen.At(0, 1000), 0xb9, 0xd4, 0xc8)) << "the kitchen's wall, no gap";
    EXPECT_TRUE(Near(kitchen.At(1919, 1000), 0xb9, 0xd4, 0xc8));
    EXPECT_TRUE(problems.Lines().empty()) << problems.All();
}

}  // namespace
}  // namespace exploretest
