#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include "engine/data/Template.h"
#include "engine/ui/GroupAlpha.h"
#include "tests/engine/ui/UITestScene.h"

namespace stage {
namespace {

using uitest::UITestScene;

class ButtonTest : public ::testing::Test {
protected:
    ButtonTest() {
        world.Add("Button_Start", {960, 540}, {200, 100}).AddBehaviour<Button>();
        button = Ref<Button>(world.scene.Find("Button_Start")->Get<Button>());
        button->OnClick.AddListener([this] { ++clicks; });
    }

    UITestScene world;
    Ref<Button> button;
    int clicks = 0;
};

// Through the whole chain: script lines, the input layer's touches, the UI ray cast, the press
// and the release.
TEST_F(ButtonTest, APressAndReleaseOnItRunsItsReactions) {
    world.Play(
        "0.05 down 960 540\n"
        "0.15 up\n"
        "0.35 tap 1000 560\n"
        "0.55 tap-object Canvas/Button_Start\n");
    world.Frames(1);
    EXPECT_EQ(clicks, 0);  // not at the press
    world.Frames(1);
    EXPECT_EQ(clicks, 1);  // at the release
    world.Frames(4);
    EXPECT_EQ(clicks, 2);
    world.Frames(3);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(world.warnings.empty());
}

TEST_F(ButtonTest, RemovedReactionsDoNotRunAndAuthoredOnesStay) {
    int other = 0;
    auto id = button->OnClick.AddListener([&] { ++other; });
    SceneObject& panel = world.scene.CreateObject("Panel");
    auto reaction = std::make_shared<SetActiveReaction>();
    reaction->Target = &panel;
    reaction->Active = false;
    button->OnClickReactions.push_back(reaction);

    EXPECT_TRUE(button->OnClick.RemoveListener(id));
    EXPECT_FALSE(button->OnClick.RemoveListener(id));
    world.Play("0.05 tap 960 540\n0.35 tap 960 540\n");
    world.Frames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 0);
    EXPECT_FALSE(panel.ActiveSelf());

    button->OnClick.RemoveAllListeners();
    panel.SetActive(true);
    world.Frames(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(panel.ActiveSelf());  // the authored reaction ran again
}

TEST_F(ButtonTest, ADragThatLeavesTheButtonGivesNoClick) {
    world.Play(
        "0.05 down 960 540\n"
        "0.15 move 1400 540\n"
        "0.25 up\n"
        // Out and back in again before the release: the release is over it, so it clicks.
        "0.45 down 960 540\n"
        "0.55 move 1400 540\n"
        "0.65 move 970 540\n"
        "0.75 up\n");
    world.Frames(4);
    EXPECT_EQ(clicks, 0);
    world.Frames(5);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, APressThatStartsElsewhereAndEndsOnItGivesNoClick) {
    world.Play("0.05 down 100 100\n0.15 move 960 540\n0.25 up\n");
    world.Frames(4);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, CoveredOrNotInteractableButtonsAreNotClicked) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    SceneObject& object = *world.scene.Find("Button_Start");
    const Case cases[] = {
        {"not interactable", [&] { button->Interactable = false; }},
        {"group not interactable", [&] { object.AddBehaviour<GroupAlpha>().Interactable = false; }},
        {"covered by a later graphic",
         [&] {
             world.Add("Cover", {960, 540}, {400, 400});
         }},
    };
    double start = 0.05;
    for (const Case& c : cases) {
        c.setUp();
        world.Play(Str(start, " tap 960 540\n"));
        world.Frames(3);
        start += 0.3;
        EXPECT_EQ(clicks, 0) << c.what;
    }
}

TEST_F(ButtonTest, AReactionMayDestroyTheButton) {
    button->OnClick.RemoveAllListeners();
    button->OnClick.AddListener([this] { world.scene.Destroy(button->Object()); });
    button->OnClick.AddListener([this] { ++clicks; });
    world.Play("0.05 tap 960 540\n");
    world.Frames(3);
    EXPECT_FALSE(button);
    EXPECT_EQ(clicks, 1);  // the reactions of that click still ran
}

// The look follows the press frame by frame: pressed from the touch-down to the release while
// the finger is over the button, normal when it slides off (a release there would not click).
// A group fade of the panel and an alpha fade of the graphic run on during the press, untouched.
TEST_F(ButtonTest, ThePressedLookLastsFromTouchDownToReleaseAndLeavesAlphasAlone) {
    SceneObject& object = button->Object();
    GroupAlpha& group = world.canvas.AddBehaviour<GroupAlpha>();  // the panel's fade
    Graphic& graphic = *button->TargetGraphic;
    graphic.SetColor({0.5f, 1, 1, 1});
    world.Play(
        "0.05 down 960 540\n"
        "0.25 move 1400 540\n"
        "0.35 move 970 540\n"
        "0.55 up\n");

    struct Row {
        float groupAlpha, graphicAlpha;  // written by "fades" before the frame
        Button::Look look;
        float scale, red, green;
    };
    constexpr Button::Look kPressed = Button::Look::Pressed, kNormal = Button::Look::Normal;
    const Row rows[] = {
        {1.0f, 1.0f, kPressed, 0.95f, 0.5f * 0.78f, 0.78f},  // the touch-down frame
        {0.8f, 0.9f, kPressed, 0.95f, 0.5f * 0.78f, 0.78f},
        {0.6f, 0.8f, kNormal, 1.0f, 0.5f, 1.0f},             // slid off
        {0.4f, 0.7f, kPressed, 0.95f, 0.5f * 0.78f, 0.78f},  // back on
        {0.3f, 0.6f, kPressed, 0.95f, 0.5f * 0.78f, 0.78f},
        {0.2f, 0.5f, kNormal, 1.0f, 0.5f, 1.0f},  // released: the click's frame
    };
    int frame = 0;
    for (const Row& row : rows) {
        group.SetAlpha(row.groupAlpha);
        graphic.SetAlpha(row.graphicAlpha);
        world.Frames(1);
        ++frame;
        EXPECT_EQ(button->Shown(), row.look) << "frame " << frame;
        EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, row.scale) << "frame " << frame;
        EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().y, row.scale) << "frame " << frame;
        EXPECT_FLOAT_EQ(graphic.GetColor().r, row.red) << "frame " << frame;
        EXPECT_FLOAT_EQ(graphic.GetColor().g, row.green) << "frame " << frame;
        EXPECT_FLOAT_EQ(graphic.GetColor().a, row.graphicAlpha) << "frame " << frame;
        EXPECT_FLOAT_EQ(group.Alpha(), row.groupAlpha) << "frame " << frame;
    }
    EXPECT_EQ(clicks, 1);
}

TEST(ButtonLookTest, ButtonsThatCannotBeClickedShowNoPress) {
    struct Case {
        const char* what;
        void (*setUp)(Button& button);
    };
    const Case cases[] = {
        {"not interactable", [](Button& button) { button.Interactable = false; }},
        {"group not interactable",
         [](Button& button) { button.Object().AddBehaviour<GroupAlpha>().Interactable = false; }},
        {"authored without feedback",
         [](Button& button) { button.Transition = Button::Feedback::None; }},
    };
    for (const Case& c : cases) {
        UITestScene world;
        SceneObject& object = world.Add("Button_Start", {960, 540}, {200, 100});
        Button& button = object.AddBehaviour<Button>();
        c.setUp(button);
        world.Play("0.05 down 960 540\n0.25 up\n");
        world.Frames(1);
        EXPECT_EQ(button.Shown(), Button::Look::Normal) << c.what;
        EXPECT_EQ(object.GetTransform().LocalScale(), (Vec3{1, 1, 1})) << c.what;
        EXPECT_EQ(object.Get<Graphic>()->GetColor(), Color::White()) << c.what;
    }
}

// Hover needs a real mouse: a scripted finger resting on the button shows no hover, a mouse does,
// and a scale an animation wrote meanwhile is the one the look returns to.
TEST_F(ButtonTest, AMouseOverTheButtonShowsTheHoverLook) {
    SceneObject& object = button->Object();
    world.Play("0.05 down 960 540\n0.15 up\n");
    world.Frames(3);
    EXPECT_EQ(button->Shown(), Button::Look::Normal);  // a finger, lifted: no hover

    world.input.Feed(InputEvent::MouseMove({1000, 550}));
    world.Frames(1);
    EXPECT_EQ(button->Shown(), Button::Look::Hovered);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, 1.03f);

    object.GetTransform().SetLocalScale({2, 2, 1});  // an animation takes the scale over
    world.input.Feed(InputEvent::MouseMove({100, 100}));
    world.Frames(1);
    EXPECT_EQ(button->Shown(), Button::Look::Normal);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, 2.0f);

    // Hovered, then pressed with the mouse, then hovered again once released over it.
    world.input.Feed(InputEvent::MouseMove({960, 540}));
    world.Frames(1);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, 2 * 1.03f);
    world.input.Feed(InputEvent::MouseDown({960, 540}));
    world.input.Feed(InputEvent::TouchDown(Input::kMouseTouchId, {960, 540}));
    world.Frames(1);
    EXPECT_EQ(button->Shown(), Button::Look::Pressed);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, 2 * 0.95f);
    world.input.Feed(InputEvent::MouseUp({960, 540}));
    world.input.Feed(InputEvent::TouchUp(Input::kMouseTouchId, {960, 540}));
    world.Frames(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->Shown(), Button::Look::Hovered);

    // Hidden while hovered: back to its own scale, and so it is shown again.
    object.SetActive(false);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, 2.0f);
}

// What a settings panel author writes: a close button that hides the body and a skip button
// that turns the skip toggle on, by reactions named in the template.
TEST(ButtonTemplateTest, AuthoredReactionsAreReadAndRunByAClick) {
    Json document = Json::parse(R"({
        "$type": "Template",
        "Root": {
            "Name": "UISetPanel",
            "Children": [
                {"Name": "Content"},
                {"Name": "Toggle_IsSkip", "Behaviours": [{"$type": "Toggle"}]},
                {"Name": "Button_Close", "Behaviours": [{"$type": "Button", "OnClickReactions": [
                    {"$type": "SetActiveReaction", "Target": {"$ref": "Content"}, "Active": false}
                ]}]},
                {"Name": "Button_SkipOn", "Behaviours": [{"$type": "Button", "OnClickReactions": [
                    {"$type": "SetToggleReaction",
                     "Target": {"$ref": "Toggle_IsSkip", "type": "Toggle"}, "IsOn": true}
                ]}]}
            ]
        }
    })");
    std::vector<DataError> errors;
    auto templ = Template::Read(document, "", "UISetPanel.json", errors);
    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    Scene scene;
    templ->Instantiate(scene);

    scene.Find("Button_Close")->Get<Button>()->Click();
    EXPECT_EQ(scene.Find("Content"), nullptr);
    Toggle& skip = *scene.Find("Toggle_IsSkip")->Get<Toggle>();
    bool notified = false;
    skip.OnValueChanged.AddListener([&](bool on) { notified = on; });
    scene.Find("Button_SkipOn")->Get<Button>()->Click();
    EXPECT_TRUE(skip.IsOn());
    EXPECT_TRUE(notified);
}

}  // namespace
}  // namespace stage
