// The line that tells the player the chase plays by itself: shown only while a chase runs, at
// full strength at first and after a press of the chase's keys or a tap, settled otherwise, and
// gone once the finish is reached or the chase is stopped.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/GroupAlpha.h"
#include "minigame/UIChaseHint.h"
#include "tests/minigame/ChaseWorld.h"

namespace chasetest {
namespace {

class ChaseHintTest : public ChaseWorld {
protected:
    void SetUp() override {
        ChaseWorld::SetUp();
        WriteTuning(Tuning());
        Build();
        stage::SceneObject& holder = scene->CreateObject("ChaseHint");
        stage::SceneObject& plate = scene->CreateObject("Plate", &holder);
        plate.AddBehaviour<stage::GroupAlpha>();
        hint = &holder.AddBehaviour<UIChaseHint>();
        hint->Group = plate.Get<stage::GroupAlpha>();
        Frames(1);  // the manager's first frame
    }
    void Seconds(double seconds) { Frames(int(seconds / kDt + 0.5)); }
    bool Shown() const { return hint->Group->Object().ActiveSelf(); }

    UIChaseHint* hint = nullptr;
};

TEST_F(ChaseHintTest, ShowsWhileTheChaseRunsAndAnswersItsKeysAndTapsWithFullStrength) {
    Seconds(1);
    EXPECT_FALSE(Shown()) << "no chase yet";
    EXPECT_EQ(hint->ShownAlpha(), 0);

    manager->Run();
    Seconds(hint->FadeSeconds + 0.1);
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(hint->ShownAlpha(), 1);
    Seconds(hint->StaySeconds);
    EXPECT_FLOAT_EQ(hint->ShownAlpha(), hint->SettledAlpha) << "settled after its stay";

    struct Case {
        const char* what;
        std::function<void()> press;
        bool answers;
    };
    auto key = [this](const char* name) {
        return [this, name] {
            input->Feed(stage::InputEvent::KeyDown(stage::Key::FromName(name)));
            input->Feed(stage::InputEvent::KeyUp(stage::Key::FromName(name)));
        };
    };
    const Case cases[] = {
        {"Left", key("Left"), true},
        {"Right", key("Right"), true},
        {"A", key("A"), true},
        {"D", key("D"), true},
        {"Up", key("Up"), true},
        {"a tap",
         [this] {
             input->Feed(stage::InputEvent::TouchDown(7, {100, 100}));
             input->Feed(stage::InputEvent::TouchUp(7, {100, 100}));
         },
         true},
        {"Space, no key of the chase", key("Space"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.press();
        Seconds(hint->FadeSeconds + 0.1);
        EXPECT_FLOAT_EQ(hint->ShownAlpha(), c.answers ? 1.0f : hint->SettledAlpha);
        Seconds(hint->StaySeconds);
        EXPECT_FLOAT_EQ(hint->ShownAlpha(), hint->SettledAlpha);
    }

    // The finish: the chase keeps running until the story hides it, the hint goes at once.
    Place(*second, 1000, 0);
    Frames(2);
    ASSERT_TRUE(MiniGameConfigData::GameEnd);
    Seconds(hint->FadeSeconds + 0.1);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(hint->ShownAlpha(), 0);
}

TEST_F(ChaseHintTest, AChaseStoppedBeforeItsFinishTakesTheHintAwayAndTheNextStartsItAfresh) {
    manager->Run();
    Seconds(hint->StaySeconds + 1);
    ASSERT_FLOAT_EQ(hint->ShownAlpha(), hint->SettledAlpha);
    manager->ResetGame();
    Seconds(hint->FadeSeconds + 0.1);
    EXPECT_FALSE(Shown());

    manager->Run();
    Seconds(hint->FadeSeconds + 0.1);
    EXPECT_FLOAT_EQ(hint->ShownAlpha(), 1) << "a new chase starts at full strength";
}

}  // namespace
}  // namespace chasetest
