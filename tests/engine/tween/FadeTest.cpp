/*
 * Checks the ready-made fades and the authored TweenAnimation on real text, image, sprite and
 * group behaviours. Each test starts a fade or lets an animation start itself, advances the scene
 * in 0.1 s frames and reads the alpha or position back. Besides the values reached, the tests pin
 * down what ends a fade early: a destroyed target, a deactivated object or a kill.
 */
#include "engine/tween/Fades.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/data/Template.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace stage {
namespace {

// Not exact in binary, so values partway through a fade are compared with a tolerance.
constexpr double kFadeDt = 0.1;

class FadeTest : public ::testing::Test {
protected:
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kFadeDt);
    }

    Scene scene;
    // Created from scene, so it must stay declared after it.
    SceneObject& object = scene.CreateObject("Faded");
};

TEST_F(FadeTest, FadesChangeOnlyTheAlphaAndMarkTheScreen) {
    auto& text = object.AddBehaviour<Text>();
    // The three colour channels differ, so a fade that wrote more than the alpha would show.
    text.SetColor({0.2f, 0.4f, 0.6f, 0});
    auto& group = scene.CreateObject("Group").AddBehaviour<GroupAlpha>();
    auto& sprite = scene.CreateObject("Sprite").AddBehaviour<SpriteDisplay>();
    sprite.SetColor({1, 0.5f, 0.5f, 1});

    Tween::FadeText(&text, 1, 0.3f);
    Tween::FadeGroup(&group, 0, 0.3f);
    Tween::FadeSprite(&sprite, 0.25f, 0.3f);
    // Read after the fades are made, so the increase checked below comes from the frame that
    // advances them.
    uint64_t version = scene.VisualVersion();
    Frames(1);
    EXPECT_GT(scene.VisualVersion(), version);
    Frames(2);
    EXPECT_EQ(text.GetColor(), (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_FLOAT_EQ(group.Alpha(), 0);
    EXPECT_EQ(sprite.GetColor(), (Color{1, 0.5f, 0.5f, 0.25f}));
}

TEST_F(FadeTest, AFadeOfAnAbsentOrDestroyedTargetDoesNothing) {
    EXPECT_FALSE(Tween::FadeAlpha(nullptr, 1, 1));
    auto& image = object.AddBehaviour<Image>();
    // Lasts 1 s, while only 0.3 s pass in this test: the handle turns inactive through the destroy
    // and not by finishing.
    TweenHandle fade = Tween::FadeAlpha(&image, 0, 1);
    Frames(1);
    scene.Destroy(object);
    Frames(2);
    EXPECT_FALSE(fade.IsActive());
}

// The template below is what a panel author writes: a looping fade of the object's group alpha
// and a move of a child, read through the field registry.
TEST_F(FadeTest, AnAuthoredTweenAnimationPlaysWhenItsObjectIsActivatedAndStopsWithIt) {
    Json document = Json::parse(R"({
        "$type": "Template",
        "Root": {
            "Name": "Tip", "Active": false,
            "Behaviours": [
                {"$type": "TweenAnimation", "Animated": "Alpha", "UseFrom": true,
                 "FromAlpha": 1, "ToAlpha": 0, "Duration": 0.4, "Easing": "Linear",
                 "Loops": -1, "Looping": "Yoyo"},
                {"$type": "TweenAnimation", "Target": {"$ref": "Arrow"}, "Animated": "Position",
                 "To": [0, 20, 0], "Duration": 0.2, "Easing": "Linear", "AutoPlay": false}
            ],
            "Children": [{"Name": "Arrow"}]
        }
    })");
    std::vector<DataError> errors;
    auto templ = Template::Read(document, "", "Tip.json", errors);
    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    SceneObject& tip = *templ->Instantiate(scene);
    auto& group = tip.AddBehaviour<GroupAlpha>();
    std::vector<TweenAnimation*> animations;
    // The tip is still inactive, hence the true. The order found is the authored one: 0 is the
    // looping fade, 1 the arrow's move.
    tip.GetAllInChildren(animations, true);
    ASSERT_EQ(animations.size(), 2u);

    Frames(2);
    EXPECT_FLOAT_EQ(group.Alpha(), 1);  // inactive: nothing plays
    tip.SetActive(true);
    // Time counts from the activation: 0.2 s of 0.4 s brings the alpha from 1 to 0.5.
    Frames(2);
    EXPECT_NEAR(group.Alpha(), 0.5f, 1e-4);
    Frames(6);  // down to 0 at 0.4 s, back up to 1 at 0.8 s
    EXPECT_NEAR(group.Alpha(), 1, 1e-4);

    // Authored with AutoPlay off, so activating the tip did not start it. Two frames cover its 0.2
    // s.
    animations[1]->Play();
    Frames(2);
    Transform& arrow = scene.Find("Tip/Arrow")->GetTransform();
    EXPECT_EQ(arrow.LocalPosition(), (Vec3{0, 20, 0}));
    EXPECT_FALSE(animations[1]->IsPlaying());

    tip.SetActive(false);
    // Ten frames after activation the loop is halfway down again, near 0.5, so a fade still
    // running would visibly move it.
    float frozen = group.Alpha();
    EXPECT_FALSE(animations[0]->IsPlaying());
    // Activating a child under the inactive tip must not set the fade going again.
    tip.GetTransform().Children()[0]->Object().SetActive(true);
    Frames(3);
    EXPECT_FLOAT_EQ(group.Alpha(), frozen);
}

TEST_F(FadeTest, KillStopsAnAuthoredAnimationWithoutCompleting) {
    auto& image = object.AddBehaviour<Image>();
    image.SetAlpha(0);
    auto& animation = object.AddBehaviour<TweenAnimation>();  // plays at once: object active
    animation.Duration = 1;
    animation.Easing = Ease::Linear;
    // Starts over with the duration and easing set above. Three frames of a 1 s linear fade take
    // the alpha from 0 to 0.3, and the five after the kill must leave it there.
    animation.Play();
    Frames(3);
    animation.Kill();
    Frames(5);
    EXPECT_NEAR(image.Alpha(), 0.3f, 1e-4);
}

}  // namespace
}  // namespace stage
