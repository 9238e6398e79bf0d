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
