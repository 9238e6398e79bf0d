/*
 * Drives the slider, toggle and input field through the input layer and checks their state, their
 * visuals and the events they raise. Pointer input is scripted with Play and takes effect as
 * Frames advances the scene in steps of 0.1 s, so a line's time decides which Frames call covers
 * it. Typed text and keys are fed directly between frames. Listeners record each notification,
 * which lets the tests check how many there were and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UITestScene.h"

namespace stage {
namespace {

using uitest::UITestScene;

// A 1000 pixel wide slider from x 460 to 1460, centred at y 540.
class SliderTest : public ::testing::Test {
protected:
    // The fill is created with no size of its own; the tests read the slider's value back from its
    // right anchor, AnchorMax().x.
    SliderTest() {
        SceneObject& object = world.Add("Slider_BGM", {960, 540}, {1000, 40});
        SceneObject& fill = world.Add("Fill", {0, 0}, {0, 0}, &object);
        slider = &object.AddBehaviour<Slider>();
        slider->FillRect = fill.Get<RectTransform>();
        slider->OnValueChanged.AddListener([this](float v) { changes.push_back(v); });
    }

    UITestScene world;
    Slider* slider = nullptr;
    std::vector<float> changes;
};

// The value is the pointer's distance from the left edge over the width, scaled to the range:
// (710.4 - 460) / 1000 * 100 = 25.04. The first frame covers the press, the next three both moves
// and the release, which adds no event of its own.
TEST_F(SliderTest, APressSetsTheValueUnderThePointerAndADragFollowsIt) {
    slider->SetRange(0, 100);
    slider->WholeNumbers = true;
    world.Play(
        "0.05 down 710.4 540\n"  // a quarter along, 25.04 rounds to 25
        "0.15 move 1010 540\n"   // 55
        "0.25 move 2000 545\n"   // past the end: clamped
        "0.35 up\n");
    world.Frames(1);
    EXPECT_FLOAT_EQ(slider->Value(), 25);
    world.Frames(3);
    EXPECT_FLOAT_EQ(slider->Value(), 100);
    EXPECT_EQ(changes, (std::vector<float>{25, 55, 100}));
    EXPECT_FLOAT_EQ(slider->FillRect->AnchorMax().x, 1);
}

// The repeated 0.5 raises no event and 7 is clamped to 1 before it is reported. The silent set to
// 0.25 is missing from the changes, yet still moves the fill.
TEST_F(SliderTest, SettingTheValueClampsAndNotifiesOnlyOnAChange) {
    slider->SetRange(0, 1);
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValue(7);
    slider->SetValueWithoutNotify(0.25f);
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1}));
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ(slider->FillRect->AnchorMax().x, 0.25f);
}

TEST_F(SliderTest, ANotInteractableSliderIgnoresThePointer) {
    slider->Interactable = false;
    // This tap lies 94% along the slider, so a slider that reacted would show a clearly different
    // value.
    world.Play("0.05 tap 1400 540\n");
    world.Frames(3);
    EXPECT_FLOAT_EQ(slider->Value(), 0);
    EXPECT_TRUE(changes.empty());
}

TEST(ToggleTest, AClickFlipsItShowsTheMarkAndNotifies) {
    UITestScene world;
    SceneObject& object = world.Add("Toggle_IsSkip", {300, 300}, {80, 80});
    SceneObject& mark = world.Add("Checkmark", {0, 0}, {60, 60}, &object);
    auto& toggle = object.AddBehaviour<Toggle>();
    toggle.CheckGraphic = mark.Get<Graphic>();
    // Puts the toggle in a known off state before the listener is attached, so the first click is
    // the one that turns it on.
    toggle.SetIsOnWithoutNotify(false);
    std::vector<bool> changes;
    toggle.OnValueChanged.AddListener([&](bool on) { changes.push_back(on); });

    // Both taps land where the mark lies over the toggle. By the second one the mark is showing
    // and is the topmost graphic there, so the click has to reach the toggle through its child.
    world.Play("0.05 tap 300 300\n0.35 tap 300 300\n");
    world.Frames(2);
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(mark.Get<Graphic>()->Enabled());
    world.Frames(3);
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_FALSE(mark.Get<Graphic>()->Enabled());
    toggle.SetIsOn(false);  // no change: no event
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

class InputFieldTest : public ::testing::Test {
protected:
    // The label is created without an Image; the field's own Image, from Add, is what catches the
    // tap.
    InputFieldTest() {
        SceneObject& object = world.Add("m_Input", {960, 540}, {400, 60});
        SceneObject& label = world.scene.CreateObject("Label", &object);
        label.AddBehaviour<RectTransform>();
        field = &object.AddBehaviour<InputField>();
        field->TextComponent = &label.AddBehaviour<Text>();
        field->OnEndEdit.AddListener([this](const std::string& t) { ended.push_back(t); });
    }

    void Type(std::string text) { world.input.Feed(InputEvent::TypedText(std::move(text))); }
    // Down and up are fed together, so a single frame is enough for the whole key press.
    void Press(const char* key) {
        world.input.Feed(InputEvent::KeyDown(Key::FromName(key)));
        world.input.Feed(InputEvent::KeyUp(Key::FromName(key)));
    }

    UITestScene world;
    InputField* field = nullptr;
    std::vector<std::string> ended;
};

// Text typed before the tap must be dropped, hence the empty field once it has focus. Return both
// takes the focus away and reports the final text once.
TEST_F(InputFieldTest, ATapFocusesItThenTypingBackspaceAndReturnEditIt) {
    Type("ignored");  // not focused yet
    world.Play("0.05 tap 960 540\n");
    world.Frames(2);
    ASSERT_TRUE(field->IsFocused());
    EXPECT_EQ(field->GetText(), "");

    Type("1");
    Type("加速");
    world.Frames(1);
    EXPECT_EQ(field->GetText(), "1加速");
    Press("Backspace");  // one character, three bytes
    world.Frames(1);
    EXPECT_EQ(field->GetText(), "1加");
    EXPECT_EQ(field->TextComponent->GetText(), "1加");
    Press("Return");
    world.Frames(1);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"1加"}));
}

// The three characters typed are nine bytes in UTF-8; a limit of 2 keeps the first two, six bytes.
// Three frames reach 0.3 s, so the typing is done before the second tap at 0.45, which falls
// outside the field's 760..1160 by 510..570 and ends the edit as Return does.
TEST_F(InputFieldTest, ATapElsewhereEndsTheEditAndTheLimitCountsCharacters) {
    field->CharacterLimit = 2;
    world.Play("0.05 tap 960 540\n0.45 tap 100 100\n");
    world.Frames(2);
    Type("中文字");
    world.Frames(1);
    EXPECT_EQ(field->GetText(), "中文");
    world.Frames(2);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"中文"}));
}

}  // namespace
}  // namespace stage
