/*
 * Checks how touches become pointer events on scene objects: who receives them, in what order, and
 * what happens when a receiver throws or the event system is disabled. A test places graphics in a
 * UITestScene, attaches behaviours that append to the fixture's shared journal, and hands a timed
 * touch script to Play. The script takes effect as Frames advances the world, so expectations
 * follow enough frames to pass its last line. Comparing the whole journal checks the order and
 * also that no extra event arrived.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/ui/UITestScene.h"
#include "tests/support/LogCapture.h"

namespace stage {
namespace {

using uitest::UITestScene;
using Journal = std::vector<std::string>;

// Records every pointer event it receives, with the pointer's x.
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IDragHandler {
    STAGE_BEHAVIOUR(Recorder, Behaviour)
public:
    explicit Recorder(Journal& journal) : _journal(journal) {}
    void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(const PointerEventData& e) override { Note("click", e); }
    void OnDragBegin(const PointerEventData& e) override { Note("begin", e); }
    void OnDrag(const PointerEventData& e) override { Note("drag", e); }
    void OnDragEnd(const PointerEventData& e) override { Note("end", e); }

private:
    // An entry reads like "Card.drag@600". The object name tells receivers apart when several
    // write to one journal, and the x shows which pointer position the event carried.
    void Note(const char* what, const PointerEventData& e) {
        _journal.push_back(Str(Object().Name(), ".", what, "@", e.Position.x));
    }
    Journal& _journal;
};

// Only hears the release: a draggable element that swaps itself on a tap listens like this.
class UpOnly : public Behaviour, public IPointerUpHandler {
    STAGE_BEHAVIOUR(UpOnly, Behaviour)
public:
    explicit UpOnly(Journal& journal) : _journal(journal) {}
    void OnPointerUp(const PointerEventData& e) override {
        _journal.push_back(Str(Object().Name(), ".up", e.Dragging ? " dragging" : ""));
    }

private:
    Journal& _journal;
};

class EventSystemTest : public ::testing::Test {
protected:
    UITestScene world;
    Journal journal;
};

TEST_F(EventSystemTest, ADragBeginsPastTheThresholdAndKeepsItsReceiverToTheRelease) {
    world.Add("Card", {500, 500}, {100, 100}).AddBehaviour<Recorder>(journal);
    world.Play(
        "0.05 down 500 500\n"
        "0.15 move 505 500\n"  // under the threshold: no drag yet
        "0.25 move 600 500\n"  // a drag, off the card
        "0.35 move 900 500\n"
        "0.45 up\n");
    world.Frames(6);
    // The move to 505 leaves no entry. The move to 600 gives both begin and drag at 600, so a drag
    // starts where the threshold is passed, not back at 500. The card spans x 450 to 550, yet it
    // still gets the events at 600 and 900. On release, up comes before end, and no click follows.
    EXPECT_EQ(journal, (Journal{"Card.down@500", "Card.begin@600", "Card.drag@600", "Card.drag@900",
                                "Card.up@900", "Card.end@900"}));
}

TEST_F(EventSystemTest, ReceiversAreFoundAtOrAboveTheTopmostGraphic) {
    SceneObject& panel = world.Add("Panel", {960, 540}, {600, 400});
    panel.AddBehaviour<Recorder>(journal);
    // At {0, 0} under the panel the label covers the tapped point, so the search for a handler
    // starts at the label for each event.
    SceneObject& label = world.Add("Label", {0, 0}, {100, 50}, &panel);
    label.AddBehaviour<UpOnly>(journal);
    world.Play("0.05 tap 960 540\n");
    world.Frames(3);
    // The label takes the release itself; down and click go up to the panel.
    EXPECT_EQ(journal, (Journal{"Panel.down@960", "Label.up", "Panel.click@960"}));
}

TEST_F(EventSystemTest, DisabledOrSkippedGraphicsAreNotPressed) {
    SceneObject& back = world.Add("Back", {960, 540}, {1920, 1080});
    back.AddBehaviour<Recorder>(journal);
    SceneObject& front = world.Add("Front", {960, 540}, {200, 200});
    front.AddBehaviour<Recorder>(journal);
    front.Get<Image>()->RaycastTarget = false;
    world.Play("0.05 tap 960 540\n");
    world.Frames(3);
    EXPECT_EQ(journal, (Journal{"Back.down@960", "Back.up@960", "Back.click@960"}));

    journal.clear();
    world.events.Enabled = false;
    // Three frames of 0.1 s have already run, so 0.35 puts this tap in the first frame after them.
    world.Play("0.35 tap 960 540\n");
    world.Frames(3);
    EXPECT_TRUE(journal.empty());
}

TEST_F(EventSystemTest, AThrowingReactionIsLoggedAndTheFrameGoesOn) {
    class Thrower : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
        STAGE_BEHAVIOUR(Thrower, Behaviour)
    public:
        void OnPointerDown(const PointerEventData&) override { throw std::runtime_error("no"); }
        void OnPointerUp(const PointerEventData&) override { throw 0; }
    };
    SceneObject& object = world.Add("Bad", {960, 540}, {200, 200});
    // The Recorder on the same object shows that a throw neither keeps the event from other
    // handlers nor cancels the click after the release. One throw is a std::exception whose text
    // is logged; the other is an int, which only a catch-all can stop.
    object.AddBehaviour<Thrower>();
    object.AddBehaviour<Recorder>(journal);
    testsupport::LogCapture log;
    world.Play("0.05 tap 960 540\n");
    world.Frames(3);
    const std::string path = object.Path();
    EXPECT_EQ(log.Messages({LogKind::Exception}),
              (std::vector<std::string>{"OnPointerDown of Thrower on '" + path + "' threw: no",
                                        "OnPointerUp of Thrower on '" + path +
                                            "' threw an exception that is not a std::exception"}));
    EXPECT_EQ(journal, (Journal{"Bad.down@960", "Bad.up@960", "Bad.click@960"}));
}

TEST_F(EventSystemTest, TapObjectTapsTheCentreOfTheObjectsRect) {
    world.Add("Far", {1700, 200}, {50, 50}).AddBehaviour<Recorder>(journal);
    world.Play("0.05 tap-object Far\n0.25 tap-object Nowhere\n");
    world.Frames(4);
    EXPECT_EQ(journal, (Journal{"Far.down@1700", "Far.up@1700", "Far.click@1700"}));
    // An assertion, because the next line indexes the first warning.
    ASSERT_EQ(world.warnings.size(), 1u);
    EXPECT_NE(world.warnings[0].find("Nowhere"), std::string::npos);
}

}  // namespace
}  // namespace stage
