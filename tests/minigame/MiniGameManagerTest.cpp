#include "minigame/MiniGameManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/data/Assets.h"
#include "minigame/SinCurve.h"
#include "tests/minigame/ChaseWorld.h"

namespace chasetest {
namespace {

TEST(SinCurveTest, StartsAtTheMiddleRisesFirstAndCoversOnePeriod) {
    SinCurve curve(2, -3, 3);
    EXPECT_EQ(curve.lifeTime, 2);
    EXPECT_EQ(curve.MinPos, -3);
    EXPECT_EQ(curve.MaxPos, 3);
    const struct { float X, Expected; } cases[] = {{0, 0}, {0.5f, 3}, {1, 0}, {1.5f, -3}, {2, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(curve.GetSinValue(c.X), c.Expected, 1e-5f) << "x = " << c.X;

    // Set again: a range off the middle keeps its own middle.
    curve.SetSinCurvy(4, 1, 5);
    EXPECT_FLOAT_EQ(curve.GetSinValue(0), 3);
    EXPECT_FLOAT_EQ(curve.GetSinValue(1), 5);
}

class MiniGameManagerTest : public ChaseWorld {
protected:
    void Start(const stage::Json& tuning = Tuning()) {
        WriteTuning(tuning);
        Build();
        Frames(1);  // the manager's first frame
        manager->Run();
    }
};

// With UprisingTime 2 the timer (at 0.4 x game time) passes it after 5 s; all that time the two
// actors share one vertical speed, rising by 0.5 a second up to 2, and sway at the same speed in
// opposite directions, the main actor to the right first; the physics moves them by what they
// are given.
TEST_F(MiniGameManagerTest, ARisingPhaseOfUprisingTimeTwoLastsFiveSecondsWithMirroredSway) {
    Start();
    ASSERT_TRUE(manager->InMiniGame());
    EXPECT_TRUE(Find("Main").ActiveSelf());
    EXPECT_TRUE(Find("Second").ActiveSelf());
    EXPECT_TRUE(controller->Active);
    EXPECT_EQ(main->PlayerVelocity(), stage::Vec2(0, 1)) << "the starting speed, not moved yet";
    EXPECT_EQ(main->PlayerPos(), stage::Vec2(1, 0));

    int frames = 0;
    float expectedVy = 1, mainX = 1;
    bool swayedRight = false, swayedLeft = false;
    while (manager->State() == GameState::Uprising && frames < 1000) {
        const stage::Vec2 before = main->PlayerVelocity();
        Frames(1);
        ++frames;
        if (manager->State() != GameState::Uprising) break;
        // The step before moved the body by the velocity it left.
        mainX += before.x * float(kDt);
        ASSERT_NEAR(main->PlayerPos().x, mainX, 1e-4f) << "frame " << frames;

        expectedVy = std::min(expectedVy + float(kDt) * 0.5f, 2.0f);
        const stage::Vec2 a = main->PlayerVelocity(), b = second->PlayerVelocity();
        ASSERT_NEAR(a.y, expectedVy, 1e-4f) << "frame " << frames;
        ASSERT_EQ(a.y, b.y) << "frame " << frames;
        ASSERT_EQ(a.x, -b.x) << "frame " << frames;
        ASSERT_FLOAT_EQ(a.x, manager->Curve().GetSinValue(manager->UprisingTimer()));
        if (!swayedLeft && a.x > 2.9f) swayedRight = true;
        if (swayedRight && a.x < -2.9f) swayedLeft = true;
    }
    EXPECT_NEAR(frames * kDt, 5.0, 2 * kDt);
    EXPECT_TRUE(swayedRight && swayedLeft) << "one whole period: right, back, left, back";
    EXPECT_EQ(log.Mentioning("change to MainPlayerDown----------------------"), 1);
}

// The frame that finds the timer past UprisingTime only switches the state; the next frame is the
// chase's first step, which changes the vertical speeds and keeps the sway's last sideways ones.
TEST_F(MiniGameManagerTest, TheStepPastTheTimerOnlySwitchesTheState) {
    Start();
    FramesUntil([&] { return manager->UprisingTimer() > 2; });
    ASSERT_EQ(manager->State(), GameState::Uprising);
    const stage::Vec2 mainBefore = main->PlayerVelocity(), secondBefore = second->PlayerVelocity();
    const float timer = manager->UprisingTimer();

    Frames(1);
    EXPECT_EQ(manager->State(), GameState::MainPlayerDown);
    EXPECT_EQ(main->PlayerVelocity(), mainBefore);
    EXPECT_EQ(second->PlayerVelocity(), secondBefore);
    EXPECT_EQ(manager->UprisingTimer(), timer);

    Frames(1);
    EXPECT_FLOAT_EQ(second->PlayerVelocity().y, secondBefore.y - 2 * float(kDt));
    EXPECT_FLOAT_EQ(main->PlayerVelocity().y, mainBefore.y - 1 * float(kDt));
    EXPECT_EQ(main->PlayerVelocity().x, mainBefore.x);
    EXPECT_EQ(second->PlayerVelocity().x, secondBefore.x);
}

// Caught up only when the chaser is strictly below the falling actor, within
// SpeedYSetSameDistance (1), and both move down; then the two rise again from the falling
// actor's speed and a fresh timer.
TEST_F(MiniGameManagerTest, TheChaserCatchesUpOnlyStrictlyBelowCloseAndBothMovingDown) {
    const struct {
        const char* Case;
        float ChaserY, ChaserVy, FallingY, FallingVy;
        bool CaughtUp;
    } cases[] = {
        {"below, close, both down", 10, -1, 10.5f, -1, true},
        {"at the edge of the distance", 10, -1, 11, -1, true},
        {"equal heights", 10, -1, 10, -1, false},
        {"above", 10.5f, -1, 10, -1, false},
        {"too far below", 10, -1, 11.5f, -1, false},
        {"the chaser moving up", 10, 1, 10.5f, -1, false},
        {"the falling actor moving up", 10, -1, 10.5f, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Start();
        FramesUntil([&] { return manager->State() == GameState::MainPlayerDown; });
        // Both speeds equal for the step, so that the heights it finds are the ones placed
        // (moved alike by the step).
        Place(*main, c.ChaserY - c.ChaserVy * float(kDt), c.ChaserVy);
        Place(*second, c.FallingY - c.FallingVy * float(kDt), c.FallingVy);
        Frames(1);
        EXPECT_EQ(manager->State() == GameState::Uprising, c.CaughtUp);
        const float fallen = c.FallingVy - 2 * float(kDt);
        EXPECT_FLOAT_EQ(second->PlayerVelocity().y, std::max(fallen, -3.0f));
        if (c.CaughtUp) {
            EXPECT_EQ(manager->UprisingTimer(), 0);
            EXPECT_EQ(main->PlayerVelocity().y, second->PlayerVelocity().y);
        } else {
            EXPECT_FLOAT_EQ(main->PlayerVelocity().y, c.ChaserVy - 1 * float(kDt));
        }
    }
}

// The falling speeds stop at their bounds: MaxFallDownSpeed for the falling actor, MaxChaseSpeed
// for the chaser.
TEST_F(MiniGameManagerTest, FallingSpeedsStopAtTheirBounds) {
    Start();
    FramesUntil([&] { return manager->State() == GameState::MainPlayerDown; });
    Place(*main, -100, -3.99f);
    Place(*second, 100, -2.99f);
    Frames(1);
    EXPECT_EQ(second->PlayerVelocity().y, -3);
    EXPECT_EQ(main->PlayerVelocity().y, -4);
}

// At or above the finish height the frame only raises GameEnd (again each frame): no state step,
// so the timer and the velocities stay; just below it the rising step runs.
TEST_F(MiniGameManagerTest, AtTheFinishHeightNoStateStepRuns) {
    const struct {
        float SecondY;
        bool Ends;
    } cases[] = {{20, true}, {25, true}, {19.99f, false}};
    stage::Json tuning = Tuning();
    tuning["GameFinishHeightY"] = 20;
    tuning["MainPlayerInitSpeed"] = {0, 0};
    tuning["ChasePlayerInitSpeed"] = {0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SecondY);
        MiniGameConfigData::GameEnd = false;
        Start(tuning);
        Place(*second, c.SecondY, 0);
        Frames(3);
        EXPECT_EQ(MiniGameConfigData::GameEnd, c.Ends);
        EXPECT_EQ(manager->UprisingTimer() == 0, c.Ends);
        EXPECT_EQ(main->PlayerVelocity() == stage::Vec2(0, 0), c.Ends);
        if (!c.Ends) continue;
        MiniGameConfigData::GameEnd = false;
        Frames(1);
        EXPECT_TRUE(MiniGameConfigData::GameEnd) << "raised again while it holds";
        EXPECT_TRUE(manager->InMiniGame()) << "the end stops nothing";
    }
}

// ResetGame hides the actors and stops the controller but keeps the state and the timer; a
// second Run goes on from them.
TEST_F(MiniGameManagerTest, ASecondRunAfterResetGameContinuesFromTheSavedState) {
    Start();
    FramesUntil([&] { return manager->State() == GameState::MainPlayerDown; });
    Frames(10);
    const float timer = manager->UprisingTimer();
    manager->ResetGame();
    EXPECT_FALSE(manager->InMiniGame());
    EXPECT_FALSE(Find("Main").ActiveSelf());
    EXPECT_FALSE(Find("Second").ActiveSelf());
    EXPECT_FALSE(controller->Active);
    Frames(30);
    EXPECT_EQ(manager->State(), GameState::MainPlayerDown);
    EXPECT_EQ(manager->UprisingTimer(), timer);

    manager->Run();
    EXPECT_TRUE(manager->InMiniGame());
    EXPECT_TRUE(Find("Main").ActiveSelf());
    EXPECT_EQ(main->PlayerVelocity(), stage::Vec2(0, 1));
    Frames(1);
    EXPECT_EQ(manager->State(), GameState::MainPlayerDown);
    EXPECT_EQ(manager->UprisingTimer(), timer);
    EXPECT_FLOAT_EQ(second->PlayerVelocity().y, 1 - 2 * float(kDt)) << "the chase step ran";
}

// Run in the step that built the scene, before the manager's first frame: the tuning is loaded
// there. Without the tuning nothing starts, and the error names the asset.
TEST_F(MiniGameManagerTest, RunBeforeTheFirstFrameLoadsTheTuningOrSaysWhyItCannotStart) {
    WriteTuning(Tuning());
    Build();
    manager->Run();
    EXPECT_TRUE(manager->InMiniGame());
    EXPECT_EQ(main->PlayerVelocity(), stage::Vec2(0, 1));
    Frames(2);
    EXPECT_EQ(manager->State(), GameState::Uprising);
    EXPECT_GT(manager->UprisingTimer(), 0);
    EXPECT_TRUE(log.Errors().empty()) << log.All();

    // A run whose content has no tuning.
    std::filesystem::remove(files / "MiniGame/MiniGameData.json");
    stage::Assets::ClearCache();
    log.Clear();
    Build();
    manager->Run();
    EXPECT_FALSE(manager->InMiniGame());
    EXPECT_FALSE(Find("Main").ActiveSelf());
    EXPECT_FALSE(controller->Active);
    EXPECT_EQ(log.Mentioning(stage::LogKind::Error,
                             "\"MiniGame/MiniGameData\" does not load as a MiniGameData: the "
                             "chase does not start"),
              1)
        << log.All();
    Frames(2);
    EXPECT_FALSE(manager->InMiniGame());
}

// Held keys raise the controller's events while it is active, the first match winning; nothing
// raises OnStopInput, and an inactive controller raises nothing.
TEST_F(MiniGameManagerTest, TheControllerRaisesItsEventsForTheKeysHeld) {
    WriteTuning(Tuning());
    Build();
    std::vector<std::string> heard;
    controller->OnHorizontalInputChanged.AddListener(
        [&](stage::Vec2 v) { heard.push_back("horizontal " + std::to_string(int(v.x))); });
    controller->OnVerticalInputChanged.AddListener(
        [&](stage::Vec2 v) { heard.push_back("vertical " + std::to_string(int(v.y))); });
    controller->OnStopInput.AddListener([&] { heard.push_back("stop"); });
    const struct {
        std::vector<const char*> Keys;
        const char* Heard;
    } cases[] = {{{"Left"}, "horizontal -1"},
                 {{"A"}, "horizontal -1"},
                 {{"Right"}, "horizontal 1"},
                 {{"D"}, "horizontal 1"},
                 {{"Up"}, "vertical 1"},
                 {{"Up", "Right"}, "horizontal 1"},
                 {{"Left", "Right"}, "horizontal -1"},
                 {{"Down"}, nullptr},
                 {{"Space"}, nullptr}};
    for (bool active : {false, true}) {
        manager->Init();
        controller->Active = active;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Keys.front());
            heard.clear();
            for (const char* key : c.Keys)
                input->Feed(stage::InputEvent::KeyDown(stage::Key::FromName(key)));
            Frames(1);
            for (const char* key : c.Keys)
                input->Feed(stage::InputEvent::KeyUp(stage::Key::FromName(key)));
            Frames(1);
            if (active && c.Heard)
                EXPECT_EQ(heard, std::vector<std::string>{c.Heard}) << "once: held for a frame";
            else
                EXPECT_TRUE(heard.empty());
        }
    }
}

}  // namespace
}  // namespace chasetest
