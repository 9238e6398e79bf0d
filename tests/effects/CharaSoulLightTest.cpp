#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/CharaSoulLightControl.h"
#include "effects/CharaSoulLightMove.h"
#include "effects/FXEmissionAbsorb.h"
#include "effects/Heading.h"
#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "tests/effects/EffectsWorld.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Two lights that name each other as partners (Prefabs/Effects/SoulLights): A hovers at
// (-1, 2), B at (1, 2), their lower anchors 4 units below.

class CharaSoulLightMoveTest : public EffectsWorld {
protected:
    struct Pair {
        CharaSoulLightMove* A = nullptr;
        CharaSoulLightMove* B = nullptr;
    };

    // A new pair; the one before is destroyed.
    Pair Spawn() {
        if (stage::SceneObject* old = _root.get()) scene.Destroy(*old);
        _root = Instantiate("Prefabs/Effects/SoulLights");
        Pair pair{Find("SoulLights/Light_A").Get<CharaSoulLightMove>(),
                  Find("SoulLights/Light_B").Get<CharaSoulLightMove>()};
        EXPECT_TRUE(pair.A && pair.B);
        return pair;
    }

    static int Show(const CharaSoulLightMove& light) { return light.LightAnim->GetInteger("Show"); }
    static stage::Vec3 Position(const CharaSoulLightMove& light) {
        return light.GetTransform().Position();
    }
    static void Place(CharaSoulLightMove& light, stage::Vec3 at) {
        light.GetTransform().SetPosition(at);
    }
    // The number of the first frame (from 1) after which the light is dark, or 0.
    int FirstDarkFrame(const CharaSoulLightMove& light, int limit, double dt) {
        for (int frame = 1; frame <= limit; ++frame) {
            scene.Frame(dt);
            if (!light.IsLight) return frame;
        }
        return 0;
    }

private:
    stage::Ref<stage::SceneObject> _root;
};

TEST_F(CharaSoulLightMoveTest, LitPartnersFlyToEachOtherBeyondFiveUnitsAndHoverWithin) {
    struct Case {
        float Apart;
        bool ToPartner;
    };
    for (const Case& c : {Case{6, true}, Case{5, false}, Case{2, false}}) {
        SCOPED_TRACE(testing::Message() << c.Apart << " units apart");
        Pair pair = Spawn();
        Place(*pair.A, {0, 0, 0});
        Place(*pair.B, {c.Apart, 0, 0});
        stage::Vec3 start = Position(*pair.A);
        scene.Frame(0.1);

        const auto& element = pair.A->Element();
        if (c.ToPartner) {
            EXPECT_EQ(element.Target.get(), &pair.B->Object());
            EXPECT_EQ(element.Data, pair.A->FollowData);
        } else {
            EXPECT_EQ(element.Target.get(), pair.A->UpTarget.get());
            EXPECT_EQ(element.Data, pair.A->UpData);
        }
        EXPECT_NE(Position(*pair.A), start);
    }
}

TEST_F(CharaSoulLightMoveTest, ALightGoesDarkInTheFirstFrameBeyondItsLitTimeLimit) {
    // A limit drawn as 6.2 s, in frames of 0.25 s: more than 6.2 s have passed after frame 25.
    Pair pair = Spawn();
    pair.A->RandomDisappearTime = pair.B->RandomDisappearTime = {6.2f, 6.2f};
    ASSERT_EQ(FirstDarkFrame(*pair.A, 40, 0.25), 25);
    EXPECT_FLOAT_EQ(pair.A->CacheRandom(), 6.2f);

    // The dark light sinks to its lower anchor and its partner flies to it, not counting.
    EXPECT_EQ(Show(*pair.A), 0);
    EXPECT_FALSE(pair.A->FX_Trail->ActiveSelf());
    EXPECT_EQ(pair.A->Element().Target.get(), pair.A->DownTarget.get());
    EXPECT_EQ(pair.A->Element().Data, pair.A->DownData);
    EXPECT_EQ(pair.B->Element().Target.get(), &pair.A->Object());
    EXPECT_EQ(pair.B->Element().Data, pair.B->FollowData);
    EXPECT_TRUE(pair.B->IsLight);
    EXPECT_EQ(pair.B->CacheTime(), 0);

    // The count starts again from 0 whenever either light is dark, even for a frame.
    pair = Spawn();
    pair.A->RandomDisappearTime = pair.B->RandomDisappearTime = {6.2f, 6.2f};
    ASSERT_EQ(FirstDarkFrame(*pair.A, 10, 0.25), 0);
    pair.B->SetLightState(false);
    scene.Frame(0.25);
    EXPECT_EQ(pair.A->CacheTime(), 0);
    pair.B->SetLightState(true);
    EXPECT_EQ(FirstDarkFrame(*pair.A, 40, 0.25), 25);
}

TEST_F(CharaSoulLightMoveTest, TheRescueLightsTheDarkPartnerAtOnceAndEndsTwoSecondsLater) {
    Pair pair = Spawn();
    FXEmissionAbsorb& burst = *pair.B->Emission;
    scene.Frame(0.25);
    pair.A->SetLightState(false);
    Place(*pair.B, Position(*pair.A) + stage::Vec3{0.2f, 0, 0});

    // B, within Distance of its dark partner, fires its burst and lights the partner.
    scene.Frame(0.25);
    EXPECT_TRUE(pair.B->IsWaitUp());
    EXPECT_TRUE(pair.A->IsLight);
    EXPECT_EQ(Show(*pair.A), 1);
    EXPECT_TRUE(pair.A->FX_Trail->ActiveSelf());
    EXPECT_FALSE(burst.CacheList().empty());

    // A second on, the partner is sent up; a second after that the rescue is over.
    std::vector<bool> waiting;
    for (int frame = 3; frame <= 11; ++frame) {
        scene.Frame(0.25);
        waiting.push_back(pair.B->IsWaitUp());
    }
    EXPECT_THAT(waiting,
                testing::ElementsAre(true, true, true, true, true, true, true, false, false));
    EXPECT_EQ(pair.B->Element().Target.get(), pair.B->UpTarget.get());
}

TEST_F(CharaSoulLightMoveTest, ARescueDoesNotStartAgainWhileOneRuns) {
    // Three elements a burst, to a target so far that none arrives: the list counts bursts.
    Pair pair = Spawn();
    FXEmissionAbsorb& burst = *pair.B->Emission;
    burst.NumRange = {3, 4};
    burst.RandomInterval = {0, 0};
    stage::SceneObject& far = scene.CreateObject("Far");
    far.GetTransform().SetPosition({900, 0, 0});
    burst.Target = far;
    pair.B->Distance = 5;
    scene.Frame(0.25);

    pair.A->SetLightState(false);
    scene.Frame(0.25);
    ASSERT_TRUE(pair.B->IsWaitUp());
    ASSERT_EQ(burst.CacheList().size(), 3u);

    // Dark again and close while the rescue runs (frames 3 to 10): nothing starts.
    pair.A->SetLightState(false);
    for (int frame = 3; frame <= 10; ++frame) {
        scene.Frame(0.25);
        EXPECT_EQ(burst.CacheList().size(), 3u) << "frame " << frame;
        EXPECT_FALSE(pair.A->IsLight) << "frame " << frame;
    }
    EXPECT_FALSE(pair.B->IsWaitUp());
    scene.Frame(0.25);
    EXPECT_EQ(burst.CacheList().size(), 6u);
    EXPECT_TRUE(pair.A->IsLight);
}

TEST_F(CharaSoulLightMoveTest, AfterADeactivationTheLightFliesOnAndACutRescueNoLongerBlocks) {
    Pair pair = Spawn();
    pair.B->Distance = 2;
    scene.Frame(0.25);
    pair.A->SetLightState(false);
    Place(*pair.B, Position(*pair.A) + stage::Vec3{0.2f, 0, 0});
    scene.Frame(0.25);
    ASSERT_TRUE(pair.B->IsWaitUp());

    // The deactivation ends the rescue half way, and the flight with it.
    pair.B->Object().SetActive(false);
    scene.Frame(0.25);
    stage::Vec3 before = Position(*pair.B);
    pair.B->Object().SetActive(true);
    EXPECT_FALSE(pair.B->IsWaitUp());
    EXPECT_NE(Position(*pair.B), before) << "the flight up goes on from the call";
    EXPECT_EQ(pair.B->Element().Target.get(), pair.B->UpTarget.get());

    pair.A->SetLightState(false);
    scene.Frame(0.25);
    EXPECT_TRUE(pair.B->IsWaitUp()) << "a new rescue";
    EXPECT_TRUE(pair.A->IsLight);
}

TEST_F(CharaSoulLightMoveTest, AFollowCallMovesTheLightOneStepWithinTheCall) {
    Pair pair = Spawn();
    scene.Frame(0.25);
    stage::Vec3 before = Position(*pair.A);
    pair.A->FollowDown();
    // A new flight: OrginSpeed 0.5 plus AddSpeed 0.2 for 0.25 s, for 0.25 s.
    EXPECT_NEAR(stage::Vec3::Distance(Position(*pair.A), before), 0.55f * 0.25f, 1e-5);
    EXPECT_EQ(pair.A->Element().Target.get(), pair.A->DownTarget.get());
    EXPECT_EQ(pair.A->Element().Data, pair.A->DownData);
}

TEST_F(CharaSoulLightMoveTest, SetLightStateDrivesShowAndTheTrail) {
    Pair pair = Spawn();
    scene.Frame(0.1);
    for (bool lit : {false, true}) {
        pair.A->SetLightState(lit);
        EXPECT_EQ(pair.A->IsLight, lit);
        EXPECT_EQ(Show(*pair.A), lit ? 1 : 0);
        EXPECT_EQ(pair.A->FX_Trail->ActiveSelf(), lit);
    }
}

TEST_F(CharaSoulLightMoveTest, TheVisualPartFacesTheWayTheCameraDoes) {
    // The light heads left and keeps its heading (no turn), so nothing turns the visual part
    // after it has been turned to the camera in the frame.
    Pair pair = Spawn();
    pair.A->UpData->NavAbility = pair.A->FollowData->NavAbility = 0;
    SetForward(pair.A->GetTransform(), {-1, 0, 0});
    for (stage::Vec3 angles : {stage::Vec3{0, 0, 0}, stage::Vec3{0, 40, 0}}) {
        pair.A->Camera->GetTransform().SetEulerAngles(angles);
        Frames(3, 0.1);
        stage::Vec3 camera = Forward(pair.A->Camera->GetTransform());
        EXPECT_GT(stage::Vec3::Dot(Forward(pair.A->Self->GetTransform()), camera), 0.99999f);
        // While the light itself heads where it flies.
        EXPECT_LT(stage::Vec3::Dot(Forward(pair.A->GetTransform()), camera), 0.999f);
    }
}

TEST_F(CharaSoulLightMoveTest, ALightWithoutItsReferencesSaysWhichOnceAndGoesOn) {
    stage::SceneObject& lonely = scene.CreateObject("Lonely");
    auto& light = lonely.AddBehaviour<CharaSoulLightMove>();
    Frames(10, 0.25);
    EXPECT_THAT(log.Errors(),
                testing::ElementsAre(testing::AllOf(
                    testing::HasSubstr("CharaSoulLightMove on 'Lonely'"),
                    testing::HasSubstr("LightAnim, Emission, UpTarget, DownTarget, MainTarget, "
                                       "Self, Camera"))));
    EXPECT_TRUE(light.IsLight);
    EXPECT_EQ(light.GetTransform().Position(), (stage::Vec3{0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// A light that stays in place (Prefabs/Effects/StillLight): shown after 1 s, one element a
// burst, to a lamp moved out of reach so that the list counts the bursts.

class CharaSoulLightControlTest : public EffectsWorld {
protected:
    void SetUp() override {
        Instantiate("Prefabs/Effects/StillLight");
        control = Find("StillLight/Soul").Get<CharaSoulLightControl>();
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->LightAnim && control->Emission);
        Find("StillLight/Lamp").GetTransform().SetPosition({900, 0, 0});
    }
    bool Shown() const { return control->LightAnim->Object().ActiveSelf(); }
    size_t Bursts() const { return control->Emission->CacheList().size(); }

    CharaSoulLightControl* control = nullptr;
};

TEST_F(CharaSoulLightControlTest, RunEmitHidesTheLightForItsDelayThenBurstsForAsLongAsItLives) {
    control->RandomTime = {0.5f, 0.5f};
    // Started in frame 1 (0.25 s): shown at 1.25 s with the first burst, then one every 0.5 s.
    for (int frame = 1; frame <= 40; ++frame) {
        scene.Frame(0.25);
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        EXPECT_EQ(Shown(), frame >= 5);
        EXPECT_EQ(Bursts(), frame < 5 ? 0u : size_t((frame - 5) / 2 + 1));
    }
    EXPECT_THAT(log.Errors(), testing::IsEmpty());
}

TEST_F(CharaSoulLightControlTest, ThePauseBetweenBurstsIsDrawnFromRandomTime) {
    // 0.8 to 1.4 s in frames of 0.1 s: each pause ends 8 to 14 frames after its burst.
    std::vector<int> burstFrames;
    size_t bursts = 0;
    for (int frame = 1; frame <= 600; ++frame) {
        scene.Frame(0.1);
        if (Bursts() > bursts) burstFrames.push_back(frame);
        bursts = Bursts();
    }
    ASSERT_GT(burstFrames.size(), 40u);
    std::vector<int> gaps;
    for (size_t i = 1; i < burstFrames.size(); ++i)
        gaps.push_back(burstFrames[i] - burstFrames[i - 1]);
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 8);
    EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), 15);
    // Drawn, not fixed.
    EXPECT_LE(*std::min_element(gaps.begin(), gaps.end()), 9);
    EXPECT_GE(*std::max_element(gaps.begin(), gaps.end()), 13);
}

TEST_F(CharaSoulLightControlTest, AfterADeactivationTheLightStartsOverWithItsDelay) {
    control->RandomTime = {0.5f, 0.5f};
    Frames(8, 0.25);
    size_t before = Bursts();
    ASSERT_GT(before, 0u);
    control->Object().SetActive(false);
    Frames(4, 0.25);
    control->Object().SetActive(true);
    // Hidden again for a second of frames, then bursting again.
    for (int frame = 1; frame <= 4; ++frame) {
        EXPECT_FALSE(Shown()) << "frame " << frame;
        scene.Frame(0.25);
    }
    EXPECT_TRUE(Shown());
    EXPECT_GT(Bursts(), before);
}

TEST_F(CharaSoulLightControlTest, ALightAnimThatHoldsTheLightItselfIsNotHiddenAndSaysSo) {
    auto& own = control->Object().AddBehaviour<stage::Animator>();
    control->LightAnim = own;
    Frames(8, 0.25);
    EXPECT_TRUE(control->Object().ActiveSelf());
    EXPECT_GT(Bursts(), 0u);
    EXPECT_THAT(log.Errors(),
                testing::ElementsAre(testing::HasSubstr("hiding it would end the light")));
}

}  // namespace
