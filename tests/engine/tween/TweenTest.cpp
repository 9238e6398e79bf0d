/*
 * Tests the tween system through scene frames: easing, completion, killing, delays, loops, clocks
 * and errors, and at the end the easing curves by themselves. Most tests take a definition from
 * the fixture's Def, which animates the fixture's value, change the fields they are about, hand it
 * to Tween::To and advance the scene by 0.1 s steps. Several also fix the order of work within a
 * frame, such as tweens against waiting routines, or tweens made while others are being advanced.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "tests/support/LogCapture.h"

namespace stage {
namespace {

// Ten of these added up in doubles fall just short of 1, so values along the way are compared with
// tolerances.
constexpr double kDt = 0.1;

// A value with a getter and a setter, owned by a behaviour so tweens can target it.
class Dial : public Behaviour {
    STAGE_BEHAVIOUR(Dial, Behaviour)
public:
    float Value = 0;
};

class TweenTest : public ::testing::Test {
protected:
    // Leaves From unset, so the tween starts from what Getter returns, and Target unset, so it
    // belongs to no object. Both lambdas refer to the fixture, and tests replace the parts they
    // need to differ.
    TweenDef Def(float to, float duration) {
        TweenDef def;
        def.Getter = [this] { return value; };
        def.Setter = [this](float v) { value = v; };
        def.To = to;
        def.Duration = duration;
        return def;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }

    Scene scene;
    float value = 0;
};

TEST_F(TweenTest, ValueAtHalfTimeFollowsTheEasing) {
    struct Case {
        Ease easing;
        float atHalf;
    };
    // Halfway, OutQuad gives 1 - 0.5 * 0.5 = 0.75 and InQuad 0.5 * 0.5 = 0.25, each times 10.
    const Case cases[] = {{Ease::Linear, 5}, {Ease::OutQuad, 7.5f}, {Ease::InQuad, 2.5f}};
    for (const Case& c : cases) {
        // The start is read from value, which the case before left at 10.
        value = 0;
        TweenDef def = Def(10, 1);
        def.Easing = c.easing;
        Tween::To(std::move(def));
        Frames(5);
        EXPECT_NEAR(value, c.atHalf, 1e-4) << int(c.easing);
        Frames(5);
        EXPECT_FLOAT_EQ(value, 10);
    }
}

TEST_F(TweenTest, TheDefaultEasingIsEaseOut) {
    EXPECT_EQ(TweenDef{}.Easing, Ease::OutQuad);
}

TEST_F(TweenTest, CompletionRunsOnceAfterTheFinalValue) {
    std::vector<float> seenAtCompletion;
    TweenDef def = Def(1, 0.3f);
    // Stores the value and not just a flag: a single entry of 1 shows both that the action ran
    // once and that the final value was set before it.
    def.OnComplete = [&] { seenAtCompletion.push_back(value); };
    TweenHandle handle = Tween::To(std::move(def));
    Frames(2);
    EXPECT_TRUE(seenAtCompletion.empty());
    EXPECT_TRUE(handle.IsActive());
    Frames(5);
    EXPECT_EQ(seenAtCompletion, (std::vector<float>{1}));
    EXPECT_FALSE(handle.IsActive());
    EXPECT_EQ(TweenSystem::Of(scene).ActiveCount(), 0u);
}

TEST_F(TweenTest, KillStopsWhereItStandsWithoutCompleting) {
    bool completed = false;
    TweenDef def = Def(10, 1);
    def.Easing = Ease::Linear;
    def.OnComplete = [&] { completed = true; };
    TweenHandle handle = Tween::To(std::move(def));
    // A linear 0.3 s of 1 s gives 3. The ten frames after the kill would have been enough to
    // finish the tween.
    Frames(3);
    handle.Kill();
    float stopped = value;
    Frames(10);
    EXPECT_FALSE(completed);
    EXPECT_FLOAT_EQ(value, stopped);
    EXPECT_NEAR(stopped, 3, 1e-4);
    handle.Kill();  // a second kill does nothing
}

TEST_F(TweenTest, KillTweensOfAnObjectTakesItsBehavioursTweensAndNoOthers) {
    SceneObject& object = scene.CreateObject("Fader");
    Dial& dial = object.AddBehaviour<Dial>();
    TweenDef onDial = Def(10, 1);
    onDial.Target = &dial;
    onDial.Setter = [&dial](float v) { dial.Value = v; };
    TweenDef other = Def(10, 1);
    Tween::To(std::move(onDial));
    TweenHandle kept = Tween::To(std::move(other));

    // The tween's target is the dial, yet it is found through the dial's object. The other tween
    // has no target and is left alone; the result counts the tweens killed.
    EXPECT_EQ(Tween::KillTweensOf(object), 1);
    Frames(2);
    EXPECT_FLOAT_EQ(dial.Value, 0);
    EXPECT_TRUE(kept.IsActive());
    EXPECT_GT(value, 0);
}

TEST_F(TweenTest, ATimeScaleOfZeroHoldsScaledTweensButNotUnscaledOnes) {
    float unscaled = 0;
    TweenDef scaledDef = Def(1, 0.5f);
    TweenDef unscaledDef = Def(1, 0.5f);
    unscaledDef.Getter = [&] { return unscaled; };
    unscaledDef.Setter = [&](float v) { unscaled = v; };
    unscaledDef.Clock = TweenClock::Unscaled;
    Tween::To(std::move(scaledDef));
    Tween::To(std::move(unscaledDef));

    scene.GetTime().SetTimeScale(0);
    // A whole second, twice what the unscaled tween needs.
    Frames(10);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_FLOAT_EQ(unscaled, 1);

    scene.GetTime().SetTimeScale(1);
    // The scaled tween still needs its full 0.5 s, as the frames at scale 0 did not count.
    Frames(5);
    EXPECT_FLOAT_EQ(value, 1);
}

TEST_F(TweenTest, ATweenOfADestroyedTargetEndsWithoutCompleting) {
    SceneObject& object = scene.CreateObject("Gone");
    Dial& dial = object.AddBehaviour<Dial>();
    bool completed = false;
    TweenDef def = Def(1, 0.5f);
    def.Target = &dial;
    def.Setter = [ref = Ref<Dial>(dial)](float v) { ref->Value = v; };
    def.OnComplete = [&] { completed = true; };
    TweenHandle handle = Tween::To(std::move(def));
    // Only 0.1 s of 0.5 s, so the tween is still running when its target goes.
    Frames(1);
    scene.Destroy(object);
    Frames(10);  // the setter would dereference a dead Ref if it ran
    EXPECT_FALSE(completed);
    EXPECT_FALSE(handle.IsActive());
}

// A routine that starts a fade of d and then waits d must find the fade finished when it
// resumes: otherwise a value it sets next is overwritten by the fade's last step.
class FadeThenSet : public Behaviour {
    STAGE_BEHAVIOUR(FadeThenSet, Behaviour)
public:
    float Alpha = 1;
    std::vector<float> SeenOnWake;

    Routine Run() {
        TweenDef def;
        def.Getter = [this] { return Alpha; };
        def.Setter = [this](float v) { Alpha = v; };
        def.To = 0;
        def.Duration = 0.3f;
        def.Target = this;
        Tween::To(std::move(def));
        // The fade's 0.3f is a little longer than this 0.3 (about 0.30000001), so the two lengths
        // differ by rounding and the fade must still be done first.
        co_await Seconds(0.3);
        SeenOnWake.push_back(Alpha);
        Alpha = 1;
    }

protected:
    void Start() override { StartRoutine(Run()); }
};

TEST_F(TweenTest, AFadeHasFinishedWhenAWaitOfItsLengthEnds) {
    auto& host = scene.CreateObject("Host").AddBehaviour<FadeThenSet>();
    // More frames than the wait needs, so that a late step of the fade would show as a changed
    // Alpha.
    Frames(8);
    EXPECT_EQ(host.SeenOnWake, (std::vector<float>{0}));
    EXPECT_FLOAT_EQ(host.Alpha, 1);
}

TEST_F(TweenTest, DelayedTweensReadTheirStartWhenTheDelayEnds) {
    TweenDef def = Def(10, 0.4f);
    def.Delay = 0.2f;
    def.Easing = Ease::Linear;
    Tween::To(std::move(def));
    value = 6;  // set after the tween was made, before its delay ended
    Frames(2);
    EXPECT_FLOAT_EQ(value, 6);
    // Half of the 0.4 s after the delay: 6 + (10 - 6) / 2 = 8. A start read when the tween was
    // made would give 5.
    Frames(2);
    EXPECT_NEAR(value, 8, 1e-4);
}

TEST_F(TweenTest, YoyoLoopsEndWhereTheyStarted) {
    TweenDef def = Def(10, 0.2f);
    def.Easing = Ease::Linear;
    // Counts single passes of 0.2 s each: up to 10 at 0.2 s, back through 5 at 0.3 s and at 0 by
    // 0.4 s. Completion comes once, after the last pass.
    def.Loops = 2;
    def.Looping = LoopMode::Yoyo;
    int completions = 0;
    def.OnComplete = [&] { ++completions; };
    Tween::To(std::move(def));
    Frames(2);
    EXPECT_NEAR(value, 10, 1e-4);
    Frames(1);
    EXPECT_NEAR(value, 5, 1e-4);
    Frames(3);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_EQ(completions, 1);
}

// Completion actions that chain the next fade, or kill other tweens, change the list being
// advanced.
TEST_F(TweenTest, CompletionActionsCanStartAndKillTweens) {
    float second = 0;
    // Runs for 5 s, so within this test only the kill can end it.
    TweenHandle victim = Tween::To(Def(100, 5));
    TweenDef first = Def(1, 0.1f);
    first.Setter = [](float) {};
    first.OnComplete = [&] {
        victim.Kill();
        for (int i = 0; i < 50; ++i) {  // enough to move a vector's storage
            TweenDef next;
            // These have no getter, so the start must be given.
            next.From = 0;
            next.Setter = [&second](float v) { second = v; };
            next.To = 1;
            next.Duration = 0.2f;
            Tween::To(std::move(next));
        }
    };
    Tween::To(std::move(first));
    Frames(1);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_FLOAT_EQ(second, 0);  // the new tweens join from the next frame
    Frames(2);
    EXPECT_FLOAT_EQ(second, 1);
}

TEST_F(TweenTest, AThrowingSetterEndsItsTweenAndAThrowingActionIsLogged) {
    testsupport::LogCapture log;
    TweenDef def = Def(1, 1);
    def.Setter = [](float) { throw std::runtime_error("broken"); };
    TweenHandle handle = Tween::To(std::move(def));
    TweenHandle fine = Tween::To(Def(1, 1));
    // Whatever a completion action throws, the tweens after it still advance.
    TweenDef action = Def(1, 0.1f);
    // The target supplies the object's name in the logged message. The throwing setter's tween has
    // none, and its message names no object.
    action.Target = &scene.CreateObject("Lamp");
    // An int, to cover exceptions that are not derived from std::exception and carry no text.
    action.OnComplete = [] { throw 3; };
    Tween::To(std::move(action));
    float after = 0;
    TweenDef later = Def(1, 1);
    later.Setter = [&after](float v) { after = v; };
    Tween::To(std::move(later));
    Frames(2);
    EXPECT_EQ(log.Messages({LogKind::Exception}),
              (std::vector<std::string>{
                  "a tween's getter or setter threw: broken",
                  "a tween's completion action on 'Lamp' threw an exception that is "
                  "not a std::exception"}));
    EXPECT_FALSE(handle.IsActive());
    EXPECT_TRUE(fine.IsActive());
    EXPECT_GT(after, 0);
}

TEST(EaseTest, EveryCurveRunsFromZeroToOne) {
    // Walks the enum by number, so it relies on Linear being first, OutBack last and no gaps
    // between. A curve added after OutBack is not covered until this bound moves.
    for (int e = int(Ease::Linear); e <= int(Ease::OutBack); ++e) {
        EXPECT_NEAR(Evaluate(Ease(e), 0), 0, 1e-6) << e;
        EXPECT_NEAR(Evaluate(Ease(e), 1), 1, 1e-6) << e;
    }
}

}  // namespace
}  // namespace stage
