/*
 * Tests the homing flight of a single element, then whole bursts of the effect that emits such
 * elements. The flight tests start an element's routine on a host and count frames until its
 * callback; the burst tests call Emit and watch CacheList, which holds the elements that are out
 * and loses each one when it arrives. Both depend on the delta of the frame before: a flight takes
 * its first step inside the starting call, so a frame must have run first if that step is to cover
 * any distance. One test between the two groups covers reading and writing Vec2Int as JSON.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effects/FXEmissionAbsorb.h"
#include "effects/Heading.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteDisplay.h"
#include "tests/effects/EffectsWorld.h"

namespace {

using EmissionData = FXEmissionAbsorb::EmissionData;
using EmissionElement = FXEmissionAbsorb::EmissionElement;

// Hosts the flights that the tests start by hand.
class FlightHost : public stage::Behaviour {
    STAGE_BEHAVIOUR(FlightHost, stage::Behaviour)
};

// Expects a heading of unit length and two different points. The limit allows an angle of about a
// quarter of a degree, which leaves room for float rounding but not for a partial turn.
bool PointsAt(stage::Vec3 heading, stage::Vec3 from, stage::Vec3 to) {
    return stage::Vec3::Dot(heading, (to - from).Normalized()) > 0.99999f;
}

// ---------------------------------------------------------------------------------------------
// The homing flight of one element, started by hand on a host, with its heading set.

class EmissionElementTest : public EffectsWorld {
protected:
    // A flight of `Obj` from `from`, heading along `heading`, to a target at `to`. The frame
    // before sets the delta the first step takes.
    void Launch(stage::Vec3 from, stage::Vec3 heading, stage::Vec3 to, const EmissionData& data,
                double dt) {
        // Runs before the objects exist and outside the fixture's own Frame, so it does not add to
        // the count of frames.
        scene.Frame(dt);
        stage::SceneObject& obj = scene.CreateObject("Spark");
        obj.GetTransform().SetPosition(from);
        SetForward(obj.GetTransform(), heading);
        stage::SceneObject& target = scene.CreateObject("Target");
        target.GetTransform().SetPosition(to);
        element.Obj = obj;
        element.Target = target;
        element.Data = std::make_shared<EmissionData>(data);
        // The routine runs up to its first wait inside this call, so Position() already shows the
        // first step when Launch returns. The callback stores the number of the frame it is called
        // in.
        element.Cor = host.StartRoutine(element.Run([this] { arrivedAt = frames; }));
    }
    // Counts before running the scene, so a callback during the first frame after Launch reads 1,
    // not 0.
    void Frame(double dt) {
        ++frames;
        scene.Frame(dt);
    }
    stage::Vec3 Position() const { return element.Obj->GetTransform().Position(); }

    // The scene belongs to the base class, so it is already built when this initializer runs.
    FlightHost& host = scene.CreateObject("Host").AddBehaviour<FlightHost>();
    EmissionElement element;
    int frames = 0;
    // Stays at -1 until the callback has run. The loops that wait for an arrival test for this, so
    // a test that launches more than once must reset it.
    int arrivedAt = -1;
};

// Each step first adds AddSpeed * dt to the speed and then limits it. With the defaults that is
// 0.03 a step: 0.6 + 0.03 = 0.63 in step 1, 0.9 in step 10 and 1.2 in step 20, where the limit
// holds it. The start at 3 becomes 3.03 and is cut to 1.2 at once.
TEST_F(EmissionElementTest, SpeedGrowsByAddSpeedWithinItsLimits) {
    struct Case {
        const char* Name;
        float OrginSpeed, AddSpeed;
        stage::Vec2 SpeedLimit;
        // The speed of the n-th step (the first is taken when the flight starts).
        std::vector<std::pair<int, float>> Expected;
    };
    const Case cases[] = {
        {"the defaults reach the upper limit after 2 s",
         0.6f,
         0.3f,
         {0.6f, 1.2f},
         {{1, 0.63f}, {10, 0.9f}, {20, 1.2f}, {30, 1.2f}}},
        {"a negative AddSpeed never goes below the lower limit",
         0.6f,
         -0.3f,
         {0.6f, 1.2f},
         {{1, 0.6f}, {30, 0.6f}}},
        {"a start above the upper limit is limited in the first step",
         3.0f,
         0.3f,
         {0.6f, 1.2f},
         {{1, 1.2f}, {5, 1.2f}}},
    };
    constexpr double dt = 0.1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // No turn (NavAbility 0), towards a target far ahead: each step is the speed times dt.
        EmissionData data;
        data.OrginSpeed = c.OrginSpeed;
        data.AddSpeed = c.AddSpeed;
        data.SpeedLimit = c.SpeedLimit;
        // Without a turn the element keeps to the x axis, so the change in x is the whole length
        // of the step.
        data.NavAbility = 0;
        Launch({0, 0, 0}, {1, 0, 0}, {1000, 0, 0}, data, dt);
        // Launch has already made step 1 from x = 0, so the position itself gives its speed. The
        // loop below adds the other 29.
        std::vector<float> speeds{Position().x / float(dt)};
        while (speeds.size() < 30) {
            float before = Position().x;
            Frame(dt);
            speeds.push_back((Position().x - before) / float(dt));
        }
        // Steps count from 1 and the vector from 0.
        for (auto [step, speed] : c.Expected)
            EXPECT_NEAR(speeds[step - 1], speed, 1e-4) << "step " << step;
        // The next case launches the same element again, so this flight must not go on beside the
        // new one.
        element.Cor.Stop();
    }
}

// What decides the cases is NavAbility * Dt, the share of the turn made in one step. 0.25 * 4 = 1
// and 0.5 * 4 = 2 turn all the way without overshooting, 0.1 * 4 = 0.4 stops on the way, and 0.1 *
// 10 = 1 shows that short frames can do it too.
TEST_F(EmissionElementTest, ATurnOfAWholeFrameOrMorePointsStraightAtTheTarget) {
    struct Case {
        const char* Name;
        double Dt;
        float NavAbility;
        bool Straight;
    };
    const Case cases[] = {
        {"0.25 s frames at the default 4", 0.25, 4, true},
        {"0.5 s frames at the default 4", 0.5, 4, true},
        {"a quarter turn on short frames at the default 4", 0.1, 4, false},
        {"a full turn on short frames at 10", 0.1, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Heading across a near target, whose offset is short: a partial turn stays partial.
        EmissionData data;
        data.NavAbility = c.NavAbility;
        // At a right angle to the first heading, and farther off than one step reaches. The
        // longest step, at 0.5 s, is (0.6 + 0.3 * 0.5) * 0.5 = 0.375, so the element is still
        // short of the target when its heading is compared.
        stage::Vec3 target{0, 0.5f, 0};
        Launch({0, 0, 0}, {1, 0, 0}, target, data, c.Dt);
        EXPECT_EQ(PointsAt(Forward(element.Obj->GetTransform()), Position(), target), c.Straight);
        element.Cor.Stop();
    }
}

TEST_F(EmissionElementTest, ArrivalIsCalledOneFrameAfterTheStepThatComesWithinCheckDis) {
    struct Case {
        const char* Name;
        float StartDistance;
        double Dt;
        int CalledAt;  // frames after the start
    };
    const Case cases[] = {
        // Steps of 0.06: 0.24 at the start, 0.18, 0.12, 0.06, and within 0.05 in frame 4.
        {"from 0.3 at 0.6 a second", 0.3f, 0.1, 5},
        // The first step, 0.03 off the target, is within 0.05.
        {"from the target itself", 0.0f, 0.05, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture lives through all the cases, so the count and the mark of the last flight
        // have to be cleared.
        frames = 0;
        arrivedAt = -1;
        EmissionData data;
        // Equal limits pin the speed, so AddSpeed has no effect and each step is 0.6 * Dt long.
        data.SpeedLimit = {0.6f, 0.6f};
        stage::Vec3 start{-c.StartDistance, 0, 0};
        Launch(start, {1, 0, 0}, {0, 0, 0}, data, c.Dt);
        // Even a flight that starts on its target makes its step.
        EXPECT_NE(Position(), start);
        // The bound ends the loop for a flight that never arrives; arrivedAt is then still -1 and
        // the check below fails.
        while (arrivedAt < 0 && frames < 20)
            Frame(c.Dt);
        EXPECT_EQ(arrivedAt, c.CalledAt);
        EXPECT_FALSE(element.Cor.IsRunning());
    }
}

TEST_F(EmissionElementTest, TheTargetIsFollowedWhereverItGoes) {
    Launch({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, EmissionData(), 1.0 / 30);
    stage::Transform& target = element.Target->GetTransform();
    while (arrivedAt < 0 && frames < 600) {
        // The target moves while the element is still far from its first place: the 11 steps made
        // by then cover at most 11 * 1.2 / 30 = 0.44 of the 2 units. An element that kept to the
        // old place would end about 3 units away from the new one.
        if (frames == 10) target.SetPosition({0, 3, 0});
        Frame(1.0 / 30);
    }
    ASSERT_GE(arrivedAt, 0) << "never arrived";
    // Wider than the 0.05 within which a flight arrives, so the check does not hang on the last
    // step.
    EXPECT_LT(stage::Vec3::Distance(Position(), {0, 3, 0}), 0.1f);
}

// The callback has to come although nothing arrived, because whoever started the flight learns of
// its end only through it. The object is destroyed after frame 1, and the flight notices in frame
// 2.
TEST_F(EmissionElementTest, AFlightWhoseObjectOrTargetIsDestroyedEndsWithItsCallback) {
    for (bool destroyTarget : {true, false}) {
        SCOPED_TRACE(destroyTarget ? "target destroyed" : "object destroyed");
        frames = 0;
        arrivedAt = -1;
        Launch({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, EmissionData(), 0.1);
        Frame(0.1);
        scene.Destroy(destroyTarget ? *element.Target : *element.Obj);
        Frame(0.1);
        EXPECT_EQ(arrivedAt, 2);
        EXPECT_FALSE(element.Cor.IsRunning());
    }
}

TEST(Vec2IntTest, ReadsTwoWholeNumbersAndNamesWhatIsWrongOtherwise) {
    struct Case {
        const char* Json;
        Vec2Int Expected;
        const char* Error;  // empty: none
    };
    const Case cases[] = {
        {"[3, 6]", {3, 6}, ""},
        {"[-2, 0]", {-2, 0}, ""},
        {"[3]", {9, 9}, "expected an array [x, y] of whole numbers, found an array of 1 element"},
        {"[3, 4.5]", {9, 9}, "/1"},
        {"{\"x\": 3, \"y\": 6}", {9, 9}, "expected an array [x, y] of whole numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Json);
        // No input holds a 9, so a failed read that had already stored one half would show: "[3]"
        // would leave 3, 9 instead of 9, 9.
        Vec2Int value{9, 9};
        std::vector<stage::DataError> errors =
            stage::ReadJson(stage::Json::parse(c.Json), value, "Range.json");
        EXPECT_EQ(value, c.Expected);
        if (std::string(c.Error).empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            // One mistake gives one error. For "[3, 4.5]" its text holds "/1", the place of the
            // second number.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_THAT(errors[0].Text(), testing::HasSubstr(c.Error));
        }
    }
    EXPECT_EQ(stage::WriteJson(Vec2Int{3, 6}), stage::Json::parse("[3, 6]"));
}

// ---------------------------------------------------------------------------------------------
// Bursts of the effect.

class FXEmissionAbsorbTest : public EffectsWorld {
protected:
    // The defaults make the smallest burst: the range 1, 2 gives exactly one element, and an
    // interval of 0 brings it out within the call to Emit.
    struct EffectDef {
        Vec2Int NumRange{1, 2};
        stage::Vec2 RandomInterval{0, 0};
        stage::Vec3 TargetPosition{3, 0, 0};
    };

    // An effect at (1, 1) whose particle is an inactive sprite.
    FXEmissionAbsorb& MakeEffect(EffectDef def) {
        stage::SceneObject& particle = scene.CreateObject("Spark");
        particle.SetActive(false);
        particle.AddBehaviour<stage::SpriteDisplay>();
        stage::SceneObject& target = scene.CreateObject("Lamp");
        target.GetTransform().SetPosition(def.TargetPosition);
        stage::SceneObject& holder = scene.CreateObject("FX");
        holder.GetTransform().SetPosition({1, 1, 0});
        auto& fx = holder.AddBehaviour<FXEmissionAbsorb>();
        fx.EmitObj = particle;
        fx.Target = target;
        fx.NumRange = def.NumRange;
        fx.RandomInterval = def.RandomInterval;
        return fx;
    }

    // Returns Refs rather than pointers: a Ref turns false once its object is destroyed, so a test
    // can still ask about a copy that has left the list.
    static std::vector<stage::Ref<stage::SceneObject>> Copies(const FXEmissionAbsorb& fx) {
        std::vector<stage::Ref<stage::SceneObject>> copies;
        for (const auto& element : fx.CacheList())
            copies.push_back(element->Obj);
        return copies;
    }
};

TEST_F(FXEmissionAbsorbTest, AnAuthoredBurstCopiesItsParticleAndEveryCopyArrives) {
    Instantiate("Prefabs/Effects/Burst");
    stage::SceneObject& spark = Find("Burst/Spark");
    auto* fx = Find("Burst/FX_Burst").Get<FXEmissionAbsorb>();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->EmitObj.get(), &spark);
    EXPECT_EQ(fx->Target.get(), &Find("Burst/Lamp"));
    EXPECT_EQ(fx->NumRange, (Vec2Int{3, 6}));
    EXPECT_EQ(fx->RandomInterval, (stage::Vec2{0, 0}));
    ASSERT_TRUE(fx->Data);
    EXPECT_EQ(fx->Data->OrginSpeed, 1.5f);
    EXPECT_EQ(fx->Data->SpeedLimit, (stage::Vec2{1, 4}));
    EXPECT_EQ(fx->Data->CheckDis, 0.1f);

    // Before the first frame the delta is 0: the copies stand where they were made.
    fx->Emit();
    std::vector<stage::Ref<stage::SceneObject>> copies = Copies(*fx);
    // The range 3, 6 leaves out its upper end, so a burst has 3, 4 or 5 copies.
    ASSERT_GE(copies.size(), 3u);
    ASSERT_LE(copies.size(), 5u);
    for (const auto& copy : copies) {
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), &spark);
        EXPECT_EQ(copy->Parent(), nullptr);
        // The particle itself is inactive, so the effect has to activate each copy; the particle
        // must stay as it was, which is checked after the loop.
        EXPECT_TRUE(copy->ActiveInHierarchy());
        EXPECT_EQ(copy->GetTransform().Position(), (stage::Vec3{-2, 1, 0}));
        EXPECT_EQ(copy->GetTransform().LocalScale(), (stage::Vec3{0.5f, 0.5f, 1}));
        auto* sprite = copy->Get<stage::SpriteDisplay>();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetSprite().Path(), "Sprites/Effects/Spark");
        EXPECT_EQ(sprite->SortingOrder(), 5);
    }
    EXPECT_FALSE(spark.ActiveSelf());
    for (const auto& element : fx->CacheList())
        EXPECT_EQ(element->Data, fx->Data) << "the data is shared, not copied";

    // Each arrival destroys its copy and takes it out of the list.
    for (int frame = 0; frame < 600 && !fx->CacheList().empty(); ++frame)
        scene.Frame(1.0 / 60);
    EXPECT_TRUE(fx->CacheList().empty());
    for (const auto& copy : copies)
        EXPECT_FALSE(copy);
    // Only the copies are destroyed. The particle has to outlive them, or the next burst would
    // have nothing to copy.
    EXPECT_TRUE(spark.IsAlive());
    EXPECT_THAT(log.Errors(), testing::IsEmpty());
}

TEST_F(FXEmissionAbsorbTest, ABurstCountsFromTheLowerEndUpToButNotTheUpperOne) {
    struct Case {
        Vec2Int NumRange;
        std::set<size_t> Expected;
    };
    const Case cases[] = {
        {{3, 6}, {3, 4, 5}},
        {{1, 2}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NumRange " << c.NumRange.x << ", " << c.NumRange.y);
        // RandomInterval stays at 0 here, so each burst is out in full when Emit returns and can
        // be counted at once.
        FXEmissionAbsorb& fx = MakeEffect({.NumRange = c.NumRange, .TargetPosition = {900, 0, 0}});
        std::set<size_t> seen;
        for (int burst = 0; burst < 200; ++burst) {
            // No frame runs between the bursts, so nothing arrives and the list keeps growing; the
            // size before the call is what separates one burst from the next.
            size_t before = fx.CacheList().size();
            fx.Emit();
            seen.insert(fx.CacheList().size() - before);
        }
        // Comparing the whole set checks both sides: each allowed count turned up in 200 bursts,
        // and no other did.
        EXPECT_EQ(seen, c.Expected);
    }
}

TEST_F(FXEmissionAbsorbTest, ElementsComeOutWithAPauseDrawnFromRandomInterval) {
    struct Case {
        const char* Name;
        stage::Vec2 RandomInterval;
        // Elements out after the call, then after each frame of 0.25 s.
        std::vector<size_t> Out;
    };
    // With 0.5 s pauses and 0.25 s frames the second element comes out in frame 2 and the third in
    // frame 4, which gives 1, 1, 2, 2, 3, 3. A pause of 0 or less does not wait even one frame.
    const Case cases[] = {
        {"no pause: the whole burst in the call", {0, 0}, {3, 3, 3}},
        {"half a second", {0.5f, 0.5f}, {1, 1, 2, 2, 3, 3}},
        {"a pause that is never above 0", {-1, 0}, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The range 3, 4 fixes the count at 3, and the distant target keeps elements from arriving
        // and shrinking the list during the count.
        FXEmissionAbsorb& fx = MakeEffect({.NumRange = {3, 4},
                                           .RandomInterval = c.RandomInterval,
                                           .TargetPosition = {900, 0, 0}});
        fx.Emit();
        std::vector<size_t> out{fx.CacheList().size()};
        while (out.size() < c.Out.size()) {
            scene.Frame(0.25);
            out.push_back(fx.CacheList().size());
        }
        EXPECT_EQ(out, c.Out);
    }
}

TEST_F(FXEmissionAbsorbTest, HeadingsStartInAnyDirectionOfTheEffectsOwnPlane) {
    struct Case {
        const char* Name;
        stage::Vec3 EffectAngles;
        stage::Vec3 Normal;  // of the plane the headings lie in
    };
    // Turning the normal 0, 0, 1 by 60 degrees about x gives 0, -sin 60, cos 60, which is the
    // second normal.
    const Case cases[] = {
        {"flat", {0, 0, 0}, {0, 0, 1}},
        {"tilted back about x", {60, 0, 0}, {0, -0.8660254f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FXEmissionAbsorb& fx = MakeEffect({.NumRange = {40, 41}, .TargetPosition = {900, 0, 0}});
        fx.GetTransform().SetLocalEulerAngles(c.EffectAngles);
        // Before the first frame the delta is 0: the headings are the initial ones.
        fx.Emit();
        std::set<int> directions;
        for (const auto& element : fx.CacheList()) {
            stage::Vec3 heading = Forward(element->Obj->GetTransform());
            EXPECT_NEAR(heading.Length(), 1, 1e-5);
            EXPECT_NEAR(stage::Vec3::Dot(heading, c.Normal), 0, 1e-5);
            // In the flat case z is 0 and this is the true angle. In the tilted case y + z is the
            // sine times about 1.37, so the angle is distorted, but different directions still
            // give different values.
            float degrees = std::atan2(heading.y + heading.z, heading.x) * 180 / 3.14159265f;
            directions.insert(int(std::lround(degrees)));
        }
        // 40 even draws from 360 whole degrees give about 38 different values, so the limit allows
        // for some repeats.
        EXPECT_GT(directions.size(), 30u) << "the directions are spread";
    }
}

TEST_F(FXEmissionAbsorbTest, DeactivatingTheEffectLeavesItsElementsWhereTheyAreInTheList) {
    FXEmissionAbsorb& fx = MakeEffect({.NumRange = {3, 4}, .RandomInterval = {0.5f, 0.5f}});
    scene.Frame(0.25);
    fx.Emit();
    // The elements are due at 0, 0.5 and 1 s. After 0.75 s two are in flight and the third is
    // pending, so the deactivation interrupts both the burst and the flights.
    Frames(3, 0.25);
    std::vector<stage::Ref<stage::SceneObject>> copies = Copies(fx);
    ASSERT_EQ(copies.size(), 2u);
    std::vector<stage::Vec3> stopped;
    for (const auto& copy : copies)
        stopped.push_back(copy->GetTransform().Position());

    fx.Object().SetActive(false);
    Frames(8, 0.25);
    fx.Object().SetActive(true);
    // Two more seconds are enough for a burst or flight that resumed to show: the third element
    // would come out and the copies would move.
    Frames(8, 0.25);

    // The burst and the flights ended; nothing was destroyed or emitted.
    ASSERT_EQ(fx.CacheList().size(), 2u);
    for (size_t i = 0; i < copies.size(); ++i) {
        ASSERT_TRUE(copies[i]);
        EXPECT_EQ(fx.CacheList()[i]->Obj, copies[i]);
        EXPECT_EQ(copies[i]->GetTransform().Position(), stopped[i]);
    }
}

// The error must come once per effect and not once per burst, so each case calls Emit twice and
// expects a single line. The pause between elements gives the last case time to destroy the
// particle after the first one is out.
TEST_F(FXEmissionAbsorbTest, AnEffectWithoutEmitObjOrTargetSaysSoOnceAndEmitsNothing) {
    struct Case {
        const char* Name;
        bool EmitObj, Target;
        // Destroyed after the first element, rather than unset from the start.
        bool DestroyedDuringTheBurst;
        const char* Says;
    };
    const Case cases[] = {
        {"no EmitObj", false, true, false, "has no EmitObj: its bursts emit nothing"},
        {"no Target", true, false, false, "has no Target: its bursts emit nothing"},
        {"neither", false, false, false, "has no EmitObj and no Target"},
        {"the particle destroyed between elements", true, true, true, "has no EmitObj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The capture belongs to the fixture, so the errors of the case before must go before this
        // one's are counted.
        log.Clear();
        FXEmissionAbsorb& fx = MakeEffect({.NumRange = {3, 4}, .RandomInterval = {0.5f, 0.5f}});
        fx.Object().SetName("FX_" + std::string(c.Name));
        if (!c.EmitObj) fx.EmitObj = nullptr;
        if (!c.Target) fx.Target = nullptr;
        size_t objects = scene.ObjectCount();

        fx.Emit();
        if (c.DestroyedDuringTheBurst) scene.Destroy(*fx.EmitObj);
        Frames(4, 0.25);
        fx.Emit();
        Frames(4, 0.25);

        // The copy made before the particle was destroyed lives on. It is still in flight when the
        // frames end, and more frames could let it arrive and leave the list.
        size_t emitted = c.DestroyedDuringTheBurst ? 1 : 0;
        EXPECT_EQ(fx.CacheList().size(), emitted);
        // In the last case the new copy and the destroyed particle cancel out, so the count is the
        // one from before the burst.
        EXPECT_EQ(scene.ObjectCount(), objects + emitted - (c.DestroyedDuringTheBurst ? 1 : 0));
        EXPECT_THAT(log.Errors(),
                    testing::ElementsAre(testing::AllOf(
                        testing::HasSubstr("FXEmissionAbsorb on 'FX_" + std::string(c.Name) + "'"),
                        testing::HasSubstr(c.Says))));
    }
}

// An inactive effect is not a mistake in its setup, so unlike a lack of EmitObj or Target it
// leaves no error.
TEST_F(FXEmissionAbsorbTest, ABurstOnAnInactiveEffectEmitsNothing) {
    FXEmissionAbsorb& fx = MakeEffect({.NumRange = {3, 4}});
    fx.Object().SetActive(false);
    size_t objects = scene.ObjectCount();
    fx.Emit();
    Frames(2, 0.25);
    EXPECT_TRUE(fx.CacheList().empty());
    EXPECT_EQ(scene.ObjectCount(), objects);
    EXPECT_THAT(log.Errors(), testing::IsEmpty());
}

}  // namespace
