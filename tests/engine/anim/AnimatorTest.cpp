/*
 * Tests the animator by setting parameters on it, running frames of fixed length and reading back
 * what its clips wrote to the objects. Controllers come either from the fixture folder by path or
 * from JSON written in the test. The frame that takes a transition leaves the new clip at its
 * first key, so a clip of n frames needs n + 1 frames after the parameter changes. The last tests
 * cover controllers that must be rejected and parameters that are not declared.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/data/Config.h"
#include "engine/data/Lint.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

// Frame counts stand for clip time: 2 frames are 0.1 s and 5 are 0.25 s.
constexpr double kDt = 0.05;

class AnimatorTest : public ::testing::Test {
protected:
    Animator& AnimatorWith(SceneObject& object, const char* controller) {
        auto& animator = object.AddBehaviour<Animator>();
        animator.Controller = AssetRef<AnimatorController>(controller);
        return animator;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }
    // Parses a controller written in the test; fails the test on an error.
    std::shared_ptr<AnimatorController> Parse(const std::string& text) {
        std::vector<DataError> errors;
        // This only reads the text. Mistakes such as a transition to an unknown state pass here
        // and are found by Validate.
        auto controller = ConfigAssets::Parse<AnimatorController>(text, "test.json", errors);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].Text());
        return controller;
    }

    // Declared before the scene, so the fixture folder is the resource root for as long as the
    // scene lives.
    testsupport::ScopedResourceRoot _root{"tests/engine/anim/fixtures"};
    Scene scene;
};

// The dialog box: hidden below its place until IsShow, then in over 0.25 s and out again.
TEST_F(AnimatorTest, ABoolParameterMovesTheDialogBoxInAndOut) {
    SceneObject& box = scene.CreateObject("Anim_Dialog");
    auto& group = box.AddBehaviour<GroupAlpha>();
    Animator& animator = AnimatorWith(box, "Anim/DialogBox");
    Frames(1);
    EXPECT_EQ(animator.CurrentState(), "Hidden");
    EXPECT_FLOAT_EQ(group.Alpha(), 0);
    EXPECT_EQ(box.GetTransform().LocalPosition(), (Vec3{0, -60, 0}));

    animator.SetBool("IsShow", true);
    EXPECT_TRUE(animator.GetBool("IsShow"));
    Frames(1);  // the transition: the In clip starts at its first key
    EXPECT_EQ(animator.CurrentState(), "In");
    Frames(2);  // 0.1 s of 0.25
    // 0.1 of 0.25 s is 0.4 of the way, so alpha goes from 0 to 0.4 and y from -60 to -60 * 0.6 =
    // -36.
    EXPECT_NEAR(group.Alpha(), 0.4f, 1e-5);
    EXPECT_NEAR(box.GetTransform().LocalPosition().y, -36, 1e-4);
    // 0.1 s and three more frames make 0.25 s, the end of the clip, where its last values hold
    // exactly.
    Frames(3);
    EXPECT_FLOAT_EQ(group.Alpha(), 1);
    EXPECT_EQ(box.GetTransform().LocalPosition(), (Vec3{0, 0, 0}));

    // Out from wherever In got to, even when it is cut short.
    animator.SetBool("IsShow", false);
    // One frame for the transition and two of the clip: 0.1 of 0.25 s takes alpha from 1 down to
    // 0.6.
    Frames(3);
    EXPECT_EQ(animator.CurrentState(), "Out");
    EXPECT_NEAR(group.Alpha(), 0.6f, 1e-5);
    animator.SetBool("IsShow", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentState(), "In");
    // The clip starts from the value that the object has, not from a fixed 0, which is what allows
    // it to be cut short at any point.
    EXPECT_NEAR(group.Alpha(), 0.6f, 1e-5);  // no jump
}

// A portrait: shown, darkened when the other side speaks, closed; each from where it stands.
TEST_F(AnimatorTest, AnIntParameterSwitchesThePortraitStatesFromAnyState) {
    SceneObject& portrait = scene.CreateObject("Image_CharaLeft");
    auto& image = portrait.AddBehaviour<Image>();
    // Starts transparent, like the Closed state, so the first step has something to fade in.
    image.SetColor({1, 1, 1, 0});
    Animator& animator = AnimatorWith(portrait, "Anim/Portrait");

    struct Step {
        int state;
        const char* named;
        Color reached;
    };
    // Shown is entered twice, from a transparent image and from a darkened one, and must reach the
    // same colour from both.
    const Step steps[] = {
        {1, "Shown", {1, 1, 1, 1}},
        {2, "Darkened", {0.45f, 0.45f, 0.45f, 1}},
        {1, "Shown", {1, 1, 1, 1}},
        {0, "Closed", {1, 1, 1, 0}},
    };
    for (const Step& step : steps) {
        Color before = image.GetColor();
        animator.SetInteger("State", step.state);
        Frames(1);
        EXPECT_EQ(animator.CurrentState(), step.named);
        EXPECT_EQ(image.GetColor(), before) << step.named;  // starts where the last left off
        // The clip has run for 0.2 s after these frames, which is enough for the colour to equal
        // the target exactly. A longer fixture clip would need more frames.
        Frames(4);
        EXPECT_EQ(image.GetColor(), step.reached) << step.named;
    }
    EXPECT_EQ(animator.GetInteger("State"), 0);
}

TEST_F(AnimatorTest, ExitTimeTransitionsActiveTracksAndPlay) {
    SceneObject& root = scene.CreateObject("Effect");
    SceneObject& glow = scene.CreateObject("Glow", &root);
    auto& animator = root.AddBehaviour<Animator>();
    animator.SetController(Parse(R"({
        "$type": "AnimatorController",
        "States": [
            {"Name": "Flash", "Clip": {"Duration": 0.2, "Tracks": [
                {"Path": "Glow", "Property": "Active", "Keys": [{"Time": 0, "Value": [1]},
                                                                {"Time": 0.1, "Value": [0]}]}]},
             "Transitions": [{"To": "Rest", "HasExitTime": true, "ExitTime": 1}]},
            {"Name": "Rest", "Clip": {"Tracks": [
                {"Property": "Scale", "Keys": [{"Value": [2, 2, 1]}]}]}}
        ]
    })"));
    // Switched off first, so that the next check proves the track switched it on. It also shows
    // that a track's Path finds an inactive child.
    glow.SetActive(false);
    Frames(1);
    EXPECT_TRUE(glow.ActiveSelf());
    Frames(2);  // 0.1 s: stepped off
    EXPECT_FALSE(glow.ActiveSelf());
    EXPECT_EQ(animator.CurrentState(), "Flash");
    // ExitTime 1 means the whole clip: after 0.2 of 0.2 s the state leaves without any parameter.
    // The Scale track names no Path, so it acts on the object that has the animator.
    Frames(2);  // 0.2 s: the clip has ended
    EXPECT_EQ(animator.CurrentState(), "Rest");
    EXPECT_EQ(root.GetTransform().LocalScale(), (Vec3{2, 2, 1}));

    // Play needs no transition from Rest to Flash, and the clip starts over at time 0, where its
    // first key switches the glow on again.
    animator.Play("Flash");
    Frames(1);
    EXPECT_EQ(animator.CurrentState(), "Flash");
    EXPECT_TRUE(glow.ActiveSelf());
}

TEST_F(AnimatorTest, ScaledTimeStopsAtATimeScaleOfZeroUnlessUnscaled) {
    SceneObject& a = scene.CreateObject("Scaled");
    SceneObject& b = scene.CreateObject("Unscaled");
    auto& groupA = a.AddBehaviour<GroupAlpha>();
    auto& groupB = b.AddBehaviour<GroupAlpha>();
    groupA.SetAlpha(0);
    groupB.SetAlpha(0);
    AnimatorWith(a, "Anim/DialogBox").SetBool("IsShow", true);
    Animator& unscaled = AnimatorWith(b, "Anim/DialogBox");
    unscaled.UnscaledTime = true;
    unscaled.SetBool("IsShow", true);
    // From here the scaled delta is 0 while the real one is still 0.05 s. Ten frames are 0.5 s,
    // more than the transition and the 0.25 s clip need, so only the animator on unscaled time
    // gets to the end.
    scene.GetTime().SetTimeScale(0);
    Frames(10);
    EXPECT_FLOAT_EQ(groupA.Alpha(), 0);
    EXPECT_FLOAT_EQ(groupB.Alpha(), 1);
}

// Authoring mistakes are reported with the file and the place, and the controller does not
// load: an animator never plays a half-valid one.
TEST_F(AnimatorTest, BadControllersAreReportedWithThePlaceOfEachMistake) {
    struct Case {
        const char* json;
        const char* pointer;
        const char* says;
    };
    // Each case holds exactly one mistake, and its pointer leads to the value to correct, with
    // places in arrays counted from 0. Where something is left out, as with Mode, the pointer
    // names the missing member.
    const Case cases[] = {
        {R"({"States": [{"Name": "A", "Transitions": [{"To": "B", "HasExitTime": true}]}]})",
         "/States/0/Transitions/0/To", "no state is named 'B'"},
        {R"({"States": [{"Name": "A", "Transitions": [{"To": "A", "Conditions":
             [{"Parameter": "IsShow"}]}]}]})",
         "/States/0/Transitions/0/Conditions/0/Parameter", "no parameter is named 'IsShow'"},
        {R"({"Parameters": [{"Name": "State", "Type": "Int"}], "States": [{"Name": "A"}],
             "AnyStateTransitions": [{"To": "A", "Conditions": [{"Parameter": "State"}]}]})",
         "/AnyStateTransitions/0/Conditions/0/Mode", "an Int"},
        {R"({"States": [{"Name": "A", "Clip": {"Tracks": [{"Property": "Position",
             "Keys": [{"Value": [1, 2]}]}]}}]})",
         "/States/0/Clip/Tracks/0/Keys/0/Value", "holds 3 numbers"},
        {R"({"States": [{"Name": "A", "Clip": {"Tracks": [{"Property": "Alpha",
             "Keys": [{"Time": 1, "Value": [1]}, {"Time": 0.5, "Value": [0]}]}]}}]})",
         "/States/0/Clip/Tracks/0/Keys/1/Time", "time order"},
        {R"({"DefaultState": "Nope", "States": [{"Name": "A"}]})", "/DefaultState", "Nope"},
        {R"({"States": [{"Name": "A", "Transitions": [{"To": "A"}]}]})", "/States/0/Transitions/0",
         "needs HasExitTime"},
    };
    for (const Case& c : cases) {
        std::vector<DataError> errors;
        // Each json begins with its own brace. The + 1 skips it, because the text in front already
        // opens the object and adds the $type.
        std::string text = std::string(R"({"$type": "AnimatorController", )") + (c.json + 1);
        auto controller = ConfigAssets::Parse<AnimatorController>(text, "bad.json", errors);
        // The text must parse without errors, so that the one error counted below can only come
        // from Validate.
        ASSERT_TRUE(errors.empty()) << errors[0].Text();
        controller->Validate("bad.json", errors);
        ASSERT_EQ(errors.size(), 1u) << c.json;
        EXPECT_EQ(errors[0].Pointer, c.pointer);
        EXPECT_NE(errors[0].Message.find(c.says), std::string::npos) << errors[0].Message;
    }

    // Through the loader: reported, and nothing loads.
    DataErrorCollector collector;
    EXPECT_EQ(Assets::Load<AnimatorController>("Anim/Broken"), nullptr);
    ASSERT_EQ(collector.Errors().size(), 1u);
    EXPECT_NE(collector.Errors()[0].File.find("Broken.json"), std::string::npos);

    // And lint finds it among the good ones before anyone plays it.
    std::vector<DataError> linted = Lint::Run();
    // Lint looks through the whole fixture folder, so Broken.json must remain the only file there
    // with a mistake. Another broken fixture would change this count.
    ASSERT_EQ(linted.size(), 1u) << linted[0].Text();
    EXPECT_EQ(linted[0].Pointer, "/States/0/Transitions/0/To");
    EXPECT_NE(linted[0].File.find("Broken.json"), std::string::npos);
}

TEST_F(AnimatorTest, AnUndeclaredParameterIsReportedOnceAndIgnored) {
    SceneObject& box = scene.CreateObject("Anim_Dialog");
    Animator& animator = AnimatorWith(box, "Anim/DialogBox");
    testsupport::LogCapture log;
    animator.SetInteger("IsShow", 1);  // declared, but as a Bool
    animator.SetBool("Visible", true);
    animator.SetBool("Visible", true);
    const std::vector<std::string> errors = log.Errors();
    // Three calls give two errors, because the second SetBool on the same name is silent. No frame
    // has run, so the setters themselves look up the controller's parameters.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("SetInteger(\"IsShow\")"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Anim/DialogBox"), std::string::npos) << errors[1];
    // The rejected SetInteger must not have set the Bool through its value of 1.
    EXPECT_FALSE(animator.GetBool("IsShow"));
}

}  // namespace
}  // namespace stage
