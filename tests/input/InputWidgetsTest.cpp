// The UI input widgets, driven by touches through the input layer: the cool-down button, the
// swipe detector on a scroll view and the draggable element; and the behaviours in templates.

#include <gtest/gtest.h>

#include "engine/data/Template.h"
#include "engine/ui/ScrollView.h"
#include "input/DragMovePos.h"
#include "input/UIButtonCD.h"
#include "input/UIConfirmBlock.h"
#include "input/UIInputBlock.h"
#include "input/UIScrollSlider.h"
#include "tests/input/InputWorld.h"

namespace inputtest {
namespace {

// --- UIButtonCD ---------------------------------------------------------------------------------

class ButtonCDTest : public InputManagerTest {
protected:
    // The overlay covers 150 to 250 on both axes, well away from the centre, so it never takes the
    // taps meant for the button although it is drawn later.
    ButtonCDTest() {
        button = &world.AddUI("Button", kCentre, {200, 100});
        overlay = world.AddUI("Image_CD", {200, 200}, {100, 100}).Get<stage::Image>();
        cd = &button->AddBehaviour<UIButtonCD>();
        cd->Image_CD = overlay;
        cd->IntervalTime = 2;
        InputListenerManager::RegisterInputEvent(*button, world.ClickAndCancel("b"), Priority::UI);
        world.Frames(1);  // the button's first frame
    }
    // Quarter seconds add up exactly.
    void Quarters(int count) {
        for (int i = 0; i < count; ++i)
            world.scene.Frame(0.25);
    }
    // Each call also moves the clock on by half a second, which the cool-down tests have to count.
    // Two frames are needed because a tap is held in the first and lifted in the second. Any
    // journal entry counts, be it a click or a cancel.
    bool Clicks() {
        world.journal.clear();
        world.Tap(kCentre);
        Quarters(2);
        return !world.journal.empty();
    }
    bool Hittable() const { return button->Get<stage::Image>()->RaycastTarget; }

    // These point into the scene held by the base fixture's world, which owns the objects.
    stage::SceneObject* button = nullptr;
    stage::Image* overlay = nullptr;
    UIButtonCD* cd = nullptr;
};

TEST_F(ButtonCDTest, ItRefusesInputForItsIntervalWhileTheFillRunsDown) {
    // Proves that the button answers before the cool-down, so that the refusal below can only come
    // from Enter.
    ASSERT_TRUE(Clicks());
    cd->Enter();
    EXPECT_FLOAT_EQ(overlay->FillAmount(), 1);
    // Four quarters are 1 s of the 2 s interval, so the fill is 1 - 1/2 = 0.5.
    Quarters(4);
    EXPECT_FLOAT_EQ(overlay->FillAmount(), 0.5f);
    EXPECT_FALSE(Clicks());  // 1.5 s
    Quarters(2);             // exactly 2 s: not over yet
    EXPECT_FALSE(Hittable());
    // At 2.25 s the interval is exceeded, not just reached, and only then does the button take
    // input again.
    Quarters(1);
    EXPECT_TRUE(Hittable());
    EXPECT_FLOAT_EQ(overlay->FillAmount(), 0);
    EXPECT_TRUE(Clicks());
}

TEST_F(ButtonCDTest, TimeScaleZeroFreezesTheCoolDown) {
    cd->Enter();
    Quarters(2);
    world.scene.GetTime().SetTimeScale(0);
    // Five seconds of frames, more than the whole interval, would end a cool-down that ignored the
    // time scale. The fill stays where the first half second left it: 1 - 0.5/2 = 0.75.
    Quarters(20);
    EXPECT_TRUE(cd->IsCoolingDown());
    EXPECT_FLOAT_EQ(overlay->FillAmount(), 0.75f);
}

TEST_F(ButtonCDTest, AButtonHiddenDuringItsCoolDownComesBackUsable) {
    cd->Enter();
    Quarters(2);
    // Hidden with 1.5 s still to go. No frame runs before the checks, so the reset has to happen
    // in the switching off and on itself.
    button->SetActive(false);
    button->SetActive(true);
    EXPECT_FALSE(cd->IsCoolingDown());
    EXPECT_FLOAT_EQ(overlay->FillAmount(), 0);
    EXPECT_TRUE(Clicks());
}

TEST_F(ButtonCDTest, WithoutAnOverlayEnterDoesNothing) {
    // Without the overlay Enter must not start a cool-down at all, rather than run one that has no
    // fill to show.
    cd->Image_CD = nullptr;
    cd->Enter();
    EXPECT_FALSE(cd->IsCoolingDown());
    EXPECT_TRUE(Clicks());
}

TEST_F(InputManagerTest, ACoolDownNeverSwitchesOnAGraphicThatWasOffOnItsFirstFrame) {
    stage::SceneObject& button = world.AddUI("Button", kCentre, {200, 100});
    stage::SceneObject& label = world.scene.CreateObject("Label", &button);
    label.AddBehaviour<stage::RectTransform>();
    auto& text = label.AddBehaviour<stage::Image>();
    // Must be set before the first frame below, since the state found there is the one a cool-down
    // gives back.
    text.RaycastTarget = false;
    auto& cd = button.AddBehaviour<UIButtonCD>();
    cd.Image_CD = world.AddUI("Image_CD", {200, 200}, {100, 100}).Get<stage::Image>();
    cd.IntervalTime = 0.5f;
    world.Frames(1);

    cd.Enter();
    EXPECT_FALSE(button.Get<stage::Image>()->RaycastTarget);
    // Ten frames of 0.1 s are 1 s, twice the interval, so the cool-down has run out by itself. The
    // Restore that follows therefore comes on top of that and still must not switch the label on.
    world.Frames(10);
    cd.Restore();
    EXPECT_TRUE(button.Get<stage::Image>()->RaycastTarget);
    EXPECT_FALSE(text.RaycastTarget);
}

// --- UIScrollSlider -----------------------------------------------------------------------------

// A 400x200 viewport centred on the screen (x 760..1160) over an 800x400 content, with a slider
// that writes the directions it reports.
class ScrollSliderTest : public InputManagerTest {
protected:
    // The content is 400 wider and 200 higher than the viewport. Centred, it can scroll 200 pixels
    // to either side and 100 up or down before it passes an end, and the swipes in the tests are
    // measured against these distances.
    ScrollSliderTest() {
        stage::SceneObject& view = world.AddUI("Scroll", kCentre, {400, 200});
        stage::SceneObject& content = world.scene.CreateObject("Content", &view);
        auto& rect = content.AddBehaviour<stage::RectTransform>();
        rect.SetSizeDelta({800, 400});
        rect.SetPivot({0, 0});
        rect.SetAnchors({0, 0}, {0, 0});
        content.AddBehaviour<stage::Image>();
        scroll = &view.AddBehaviour<stage::ScrollView>();
        scroll->Content = &rect;
        slider = &view.AddBehaviour<UIScrollSlider>();
        // Any direction but Left and Right is written as "other", so an unexpected report fails
        // the exact journal comparison instead of going unnoticed.
        slider->Install([this](UIScrollSlider::SliderDir dir) {
            world.journal.push_back(dir == UIScrollSlider::SliderDir::Left    ? "Left"
                                    : dir == UIScrollSlider::SliderDir::Right ? "Right"
                                                                              : "other");
        });
        world.Frames(1);
    }
    // Gives the press and each point a frame of their own, so that the moves are not merged into
    // one. The finger stays down at the end: a test that wants the release has to feed it.
    void Swipe(std::initializer_list<stage::Vec2> path) {
        world.Down(kCentre);
        world.Frames(1);
        for (stage::Vec2 at : path) {
            world.Move(at);
            world.Frames(1);
        }
    }

    stage::ScrollView* scroll = nullptr;
    UIScrollSlider* slider = nullptr;
};

TEST_F(ScrollSliderTest, ASwipeReportsOneDirectionUntilTheNextReleaseAnywhere) {
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().x, 0.5f) << "centred on its first frame";
    // The first move is 260 pixels to the left, past the 200 available, and reports. The two
    // further moves go deeper still but add nothing, because isRun is already false.
    Swipe({{700, 540}, {500, 540}, {300, 540}});  // past the right end, and on
    EXPECT_EQ(world.journal, (Journal{"Left"}));
    EXPECT_FALSE(slider->isRun);

    world.Up({300, 540});  // outside the view
    world.Frames(1);
    // The slider hears this release through the manager's global touch-up list, so it need not
    // fall on the view. It is armed again and the content is back in the middle, ready for a swipe
    // the other way.
    EXPECT_TRUE(slider->isRun);
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().x, 0.5f);

    world.journal.clear();
    // 340 pixels to the right passes the left end in the first move, and the second again adds no
    // report.
    Swipe({{1300, 540}, {1600, 540}});
    EXPECT_EQ(world.journal, (Journal{"Right"}));
}

TEST_F(ScrollSliderTest, AVerticalOverscrollReportsNothing) {
    // The moves go 360 up and then 440 below the start, both beyond the 100 available, while x
    // stays at 960. isRun remains true, so a vertical overscroll does not use up the swipe.
    Swipe({{960, 900}, {960, 100}});
    EXPECT_EQ(world.journal, (Journal{}));
    EXPECT_TRUE(slider->isRun);
}

TEST_F(ScrollSliderTest, DestroyedItLeavesTheTouchUpListAndHearsNoMore) {
    // The slider's own registration is the only one here, so an empty list afterwards means that
    // it was the one removed.
    ASSERT_EQ(world.manager->TouchUpEvents().size(), 1u);
    // Destroys just the behaviour. The scroll view stays and is still dragged 460 pixels below,
    // which would report Left if the slider were listening.
    world.scene.Destroy(*slider);
    EXPECT_TRUE(world.manager->TouchUpEvents().empty());
    Swipe({{500, 540}});
    EXPECT_EQ(world.journal, (Journal{}));
}

// --- DragMovePos --------------------------------------------------------------------------------

TEST_F(InputManagerTest, ADraggableElementSwapsOnATapAndStaysWhereItIsDragged) {
    struct Case {
        const char* what;
        std::vector<stage::Vec2> path;  // after the press at (500, 500)
        stage::Vec2 centre;             // where the element is afterwards
        bool swapped;
    };
    const Case cases[] = {
        {"a tap", {}, {500, 500}, true},
        {"a drag", {{600, 540}, {700, 600}}, {700, 600}, false},
    };
    for (const Case& c : cases) {
        // Every case builds its own pair and destroys it at the end, so a card left over from one
        // case cannot take the press of the next.
        stage::SceneObject& card = world.AddUI("Card", {500, 500}, {100, 100});
        stage::SceneObject& shown = world.scene.CreateObject("Shown");
        // Starts hidden, so that finding it active later can only mean the swap took place.
        shown.SetActive(false);
        card.AddBehaviour<DragMovePos>().Obj_Active = &shown;
        world.Frames(1);

        world.Down({500, 500});
        world.Frames(1);
        for (stage::Vec2 at : c.path) {
            world.Move(at);
            world.Frames(1);
        }
        // Released where the finger last was, so the release itself adds no movement: a tap ends
        // at the press point and a drag at its last point.
        world.Up(c.path.empty() ? stage::Vec2{500, 500} : c.path.back());
        world.Frames(1);

        EXPECT_EQ(shown.ActiveSelf(), c.swapped) << c.what;
        EXPECT_EQ(card.ActiveSelf(), !c.swapped) << c.what;
        stage::Rect rect = card.Get<stage::RectTransform>()->ScreenRect();
        // The press is on the card's centre, so the centre should end under the finger. After the
        // drag the left edge is at 650 and half the width is 50, which gives 700.
        EXPECT_FLOAT_EQ(rect.x + rect.width / 2, c.centre.x) << c.what;
        EXPECT_FLOAT_EQ(rect.y + rect.height / 2, c.centre.y) << c.what;
        world.scene.Destroy(card);
        world.scene.Destroy(shown);
    }
}

// --- Templates ----------------------------------------------------------------------------------

TEST(InputBehavioursInTemplatesTest, EveryInputBehaviourCanBeAuthored) {
    stage::Scene scene;
    std::vector<stage::DataError> errors;
    auto made = stage::Template::Read(stage::Json::parse(R"({"$type": "Template", "Root": {
        "Name": "Panel",
        "Behaviours": [{"$type": "Image"}, {"$type": "UIInputBlock"}, {"$type": "UIConfirmBlock"},
                       {"$type": "UIButtonCD", "Image_CD": {"$ref": "Image_CD"}, "IntervalTime": 2},
                       {"$type": "UIScrollSlider"}, {"$type": "DragMovePos"}],
        "Children": [{"Name": "Image_CD", "Behaviours": [{"$type": "Image"}]}]}})"),
                                      "", "test", errors);
    // The message is evaluated only when the assertion fails, so errors[0] is not read from an
    // empty list.
    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    stage::SceneObject* panel = made->Instantiate(scene);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->Get<UIInputBlock>());
    EXPECT_TRUE(panel->Get<UIConfirmBlock>());
    EXPECT_TRUE(panel->Get<UIScrollSlider>());
    EXPECT_TRUE(panel->Get<DragMovePos>());
    UIButtonCD* cd = panel->Get<UIButtonCD>();
    ASSERT_TRUE(cd);
    EXPECT_EQ(cd->IntervalTime, 2);
    // The reference in the template names the child object, while the field holds an Image: it has
    // to resolve to that behaviour on the child created in this scene.
    EXPECT_EQ(cd->Image_CD.get(), scene.Find("Panel/Image_CD")->Get<stage::Image>());
}

}  // namespace
}  // namespace inputtest
