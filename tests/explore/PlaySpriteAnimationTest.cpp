/*
 * Steps PlaySpriteAnimation through a bare scene at 1/64 s a frame and checks which sprite the
 * display ends up with. The fixture holds animations of known length; a test calls Play, runs
 * frames, and compares the run of frame indices with a list worked out from 0.2 s per frame at
 * speed 1. Sprites are recognised by pointer, so no picture is drawn or read back. Where a key or
 * an animation cannot be played, the captured log is checked as well.
 */
#include "explore/PlaySpriteAnimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "explore/PlayerAnim.h"
#include "tests/explore/ExploreWorld.h"
#include "tests/support/LogCapture.h"

namespace exploretest {
namespace {

// A one-pixel sprite per frame; which one shows says which frame is shown.
stage::AssetRef<stage::Sprite> Frame(int index) {
    const uint8_t pixel[4] = {uint8_t(index), 0, 0, 255};
    return stage::AssetRef<stage::Sprite>(
        stage::Sprite::FromRgba(1, 1, pixel, "Frame" + std::to_string(index)));
}

// The speed here belongs to the animation and is separate from the one given to Play; doubling
// either one halves the 0.2 s a frame lasts.
SpriteAnimationData Animation(std::string key, int frames, float speed = 1) {
    SpriteAnimationData data;
    data.Key = std::move(key);
    data.Speed = speed;
    for (int i = 0; i < frames; ++i)
        data.Sprites.push_back(Frame(i));
    return data;
}

class PlaySpriteAnimationTest : public testing::Test {
protected:
    PlaySpriteAnimationTest() {
        object = &scene.CreateObject("Chara");
        // The display goes on before the animation, which then uses it; an object without one
        // would get a display of the animation's own adding.
        display = &object->AddBehaviour<stage::SpriteDisplay>();
        anim = &object->AddBehaviour<PlaySpriteAnimation>();
        anim->Animations.push_back(Animation("three", 3));
        anim->Animations.push_back(Animation("four", 4));
        anim->Animations.push_back(Animation("fast", 3, 2));
    }

    // The frame on the display, or -1 for another sprite (or none).
    int Shown() const {
        const stage::Sprite* sprite = display->GetSprite().get();
        if (!sprite) return -1;
        // The search covers every animation, so the index alone does not say which one is playing:
        // frame 1 of "three" and of "four" both give 1.
        for (const SpriteAnimationData& data : anim->Animations)
            for (size_t i = 0; i < data.Sprites.size(); ++i)
                if (data.Sprites[i].get() == sprite) return int(i);
        return -1;
    }
    // The frames shown over `seconds`, each change once.
    std::vector<int> ShownOver(double seconds) {
        // Sampling starts after the first step, so a sprite shown before the call appears only if
        // that step keeps it. For 1.3 s it runs 83 frames, 1.297 s: six changes at 0.2 s each, and
        // so seven entries.
        std::vector<int> shown;
        for (int i = 0; i < FramesOf(seconds); ++i) {
            scene.Frame(kDt);
            if (shown.empty() || shown.back() != Shown()) shown.push_back(Shown());
        }
        return shown;
    }

    stage::Scene scene;
    stage::SceneObject* object = nullptr;
    stage::SpriteDisplay* display = nullptr;
    PlaySpriteAnimation* anim = nullptr;
};

TEST_F(PlaySpriteAnimationTest, StepsForwardBackwardLoopingOrHolding) {
    struct Case {
        const char* what;
        const char* key;
        bool loop;
        float speed;
        double seconds;
        std::vector<int> shown;
    };
    // At Speed 1 a frame lasts 0.2 s.
    const Case cases[] = {
        {"looping forwards", "three", true, 1, 1.3, {0, 1, 2, 0, 1, 2, 0}},
        {"looping backwards from frame 0", "three", true, -1, 0.9, {0, 2, 1, 0, 2}},
        {"once, holding the last frame", "four", false, 1, 2, {0, 1, 2, 3}},
        {"once backwards, holding the first", "four", false, -1, 1, {0}},
        {"at play speed 2", "three", true, 2, 0.65, {0, 1, 2, 0, 1, 2, 0}},
    };
    // Playing the unknown key "none" clears the current animation; without that the second case
    // would be ignored as a repeat of "three". The capture takes the log line this causes.
    testsupport::LogCapture forgetting;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        anim->Play("none", false, 1);  // forget the last play
        anim->Play(c.key, c.loop, c.speed);
        EXPECT_EQ(ShownOver(c.seconds), c.shown);
    }
}

TEST_F(PlaySpriteAnimationTest, TheFirstFrameShowsAtTheNextStepAndSpeedTwoIsTenFramesASecond) {
    // This sprite belongs to none of the animations, so an untouched display cannot be mistaken
    // for frame 0.
    display->SetSprite(Frame(9));
    anim->Play("fast", true, 1);
    EXPECT_EQ(display->GetSprite().get()->Name(), "Frame9") << "not at once";
    scene.Frame(kDt);
    EXPECT_EQ(Shown(), 0);

    int changes = 0;
    // The loop header refreshes `last` after each step, so each comparison is with the step
    // before. 128 frames are 2 s, which at 0.1 s a frame makes 20 changes, give or take one at the
    // ends.
    for (int i = 0, last = Shown(); i < FramesOf(2); ++i, last = Shown()) {
        scene.Frame(kDt);
        changes += Shown() != last;
    }
    EXPECT_NEAR(changes, 20, 1) << "Speed 2: ten frame changes a second";

    // A time scale of 0 holds it.
    scene.GetTime().SetTimeScale(0);
    // All 64 frames still run; a single entry means that none of them changed the sprite.
    EXPECT_EQ(ShownOver(1).size(), 1u);
}

TEST_F(PlaySpriteAnimationTest, PlayingTheSameKeyChangesNothingAnotherKeyRestarts) {
    anim->Play("three", true, 1);
    // 19 frames, or 0.297 s, end about half way through frame 1, so a restart would show up as a
    // return to 0.
    ShownOver(0.3);
    ASSERT_EQ(anim->FrameIndex(), 1);
    // Neither the loop flag nor the speed of the play changes: it still loops at speed 1.
    anim->Play("three", false, 2);
    // 77 more frames reach 1.5 s in all, with changes at 0.4, 0.6, 0.8, 1.0, 1.2 and 1.4 s. Speed
    // 2 would give about twice as many, and a cleared loop flag would stop the list at 2.
    EXPECT_EQ(ShownOver(1.2), (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));

    // Another key, then the first again: from frame 0 with the new loop flag and speed.
    anim->Play("four", true, 1);
    // No frame runs between the two calls: the change of key alone is enough to make "three" start
    // over.
    anim->Play("three", false, 2);
    EXPECT_EQ(ShownOver(1), (std::vector<int>{0, 1, 2}));
}

TEST_F(PlaySpriteAnimationTest, AnUnknownKeyStopsOnTheSpriteShownAndIsLoggedOnce) {
    testsupport::LogCapture problems;
    anim->Play("three", true, 1);
    ShownOver(0.3);
    ASSERT_EQ(Shown(), 1);
    for (int i = 0; i < 30; ++i) {
        anim->Play("jump", true, 1);  // as a timeline clip does, every frame
        scene.Frame(kDt);
    }
    EXPECT_EQ(anim->CurrentAnimation(), nullptr);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(problems.Mentioning("\"jump\""), 1);
}

TEST_F(PlaySpriteAnimationTest, APauseFreezesTheFrameAndThePhase) {
    anim->Play("three", true, 1);
    scene.Frame(kDt);
    ShownOver(0.15);  // three quarters into frame 0
    anim->IsStop(true);
    EXPECT_EQ(ShownOver(2), std::vector<int>{0});
    anim->IsStop(false);
    // The phase goes on from where it was: the change comes after the last quarter.
    int frames = 0;
    // The limit of 64 frames makes an animation that never resumes fail the check below instead of
    // hanging the test.
    while (Shown() == 0 && frames < 64) {
        scene.Frame(kDt);
        ++frames;
    }
    // A pause that reset the phase would need the whole 0.2 s here, about 13 frames, well outside
    // the tolerance of two.
    EXPECT_NEAR(frames * kDt, 0.05, 2 * kDt);
}

TEST_F(PlaySpriteAnimationTest, AwakePlayRestartsTheDefaultAtEveryEnable) {
    anim->DefaultName = "four";
    anim->IsLoop = false;
    anim->IsAwakePlay = true;
    // The object was already active when the fields were set, so it is switched off and on to get
    // an enable that sees them.
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_EQ(ShownOver(1), (std::vector<int>{0, 1, 2, 3}));
    object->SetActive(false);
    object->SetActive(true);
    // Checked before any frame runs: the enable itself rewinds from the held frame 3, unlike Play,
    // which ignores the key already playing.
    EXPECT_EQ(anim->FrameIndex(), 0) << "from its first frame, though it was the one playing";
    EXPECT_EQ(ShownOver(0.3), (std::vector<int>{0, 1}));
}

TEST_F(PlaySpriteAnimationTest, AnAnimationWithoutSpritesShowsNothingNewAndIsLoggedOnce) {
    testsupport::LogCapture problems;
    anim->Animations.push_back(Animation("empty", 0));
    anim->Play("three", true, 1);
    scene.Frame(kDt);
    anim->Play("empty", true, 1);
    // The last sprite of "three" stays up for the whole second, and the 64 steps add no further
    // log lines.
    EXPECT_EQ(ShownOver(1), std::vector<int>{0});
    EXPECT_EQ(problems.Mentioning("\"empty\" has no sprites"), 1);
}

TEST_F(PlaySpriteAnimationTest, PlayerAnimStartsItsAnimationOnItsFirstFrame) {
    auto& player = object->AddBehaviour<PlayerAnim>();
    player.SpriteAnim = anim;
    player.AnimName = "four";
    player.IsLoop = false;
    // Adding the component starts nothing yet, which leaves room to fill in its fields before the
    // first frame.
    EXPECT_EQ(anim->CurrentAnimation(), nullptr);
    EXPECT_EQ(ShownOver(1), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PlaySpriteAnimationTest, ADisplayIsAddedWhenTheObjectHasNone) {
    stage::SceneObject& bare = scene.CreateObject("Bare");
    auto& added = bare.AddBehaviour<PlaySpriteAnimation>();
    ASSERT_NE(added.Render(), nullptr);
    EXPECT_EQ(added.Render(), bare.Get<stage::SpriteDisplay>());
}

}  // namespace
}  // namespace exploretest
