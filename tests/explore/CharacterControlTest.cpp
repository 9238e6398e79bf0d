#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "explore/PlaySpriteAnimation.h"
#include "explore/UIConfirmReach.h"
#include "story_ui/UIImageSwitch.h"
#include "tests/explore/ExploreWorld.h"

namespace exploretest {
namespace {

using EState = CharacterControl::EState;

class CharacterControlTest : public ExploreWorld {};

TEST_F(CharacterControlTest, WalksToABorderAndHoldsThereThenStandsFacingTheSameWay) {
    Load();
    ASSERT_EQ(CharacterControl::Instance(), &Character());
    EXPECT_EQ(Playing()->Key, "idle") << "the first frame plays the idle animation";
    EXPECT_TRUE(FacesRight()) << "IsLeftDir false: the left-facing art is flipped";

    Character().State = EState::Move;
    Character().MoveInput = 1;
    Seconds(1);
    EXPECT_NEAR(X(), 4, 0.1) << "4 units a second";
    Seconds(2);  // past the right border at 8.5, the letter and the door on the way
    EXPECT_FLOAT_EQ(X(), 8.5f);
    EXPECT_EQ(walker->GetTransform().Position().y, 0) << "the walkable line is y = 0";
    EXPECT_TRUE(FacesRight());
    EXPECT_EQ(Playing()->Key, "move");
    EXPECT_TRUE(ProbeCommand::Log.empty()) << "walking past a Confire item does not use it";

    // Released: the next walking frame plays the idle animation and keeps the facing.
    Character().MoveInput = 0;
    Frames(1);
    EXPECT_EQ(Playing()->Key, "idle");
    EXPECT_TRUE(FacesRight());
    EXPECT_FLOAT_EQ(X(), 8.5f);

    Character().MoveInput = -1;
    Frames(1);
    EXPECT_FALSE(FacesRight());
    EXPECT_EQ(Playing()->Key, "move");
    EXPECT_LT(X(), 8.5f);

    // Stopped, the character ignores the input.
    Character().State = EState::Stop;
    const float stoppedAt = X();
    Seconds(0.5);
    EXPECT_EQ(X(), stoppedAt);
}

TEST_F(CharacterControlTest, AConfirmationWithNothingTouchedIsDropped) {
    Load();
    Character().State = EState::Move;
    ASSERT_TRUE(Character().TouchSceneObjects().empty());
    Character().OnConfire();
    Frames(1);
    EXPECT_EQ(Character().State, EState::Move);
    EXPECT_TRUE(ProbeCommand::Log.empty());
    EXPECT_EQ(switcher->CurrentScene, ESceneType::LiveRoom);
}

// The kitchen's door (x 23) and cup (x 24) overlap the character standing at 23.5.
TEST_F(CharacterControlTest, AnItemTouchedWithADoorIsUsedFirstWhicheverWasTouchedFirst) {
    struct Case {
        const char* what;
        float from;
    };
    for (const Case& c : {Case{"the door first", 23.05f}, Case{"the cup first", 24.2f}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Load();
        switcher->SetScene(ESceneType::KitchenRoom);
        Character().State = EState::Move;
        PlaceAt(c.from);
        ASSERT_EQ(Character().TouchSceneObjects().size(), 1u);
        PlaceAt(23.5f);
        const auto& touched = Character().TouchSceneObjects();
        ASSERT_EQ(touched.size(), 2u);
        EXPECT_EQ(touched[0].Type, ESceneObjectType::Item);
        EXPECT_EQ(touched[1].Type, ESceneObjectType::Link);

        Character().OnConfire();
        Seconds(0.5);
        EXPECT_EQ(ProbeCommand::Log, (std::vector<std::string>{"cup started", "cup ended"}));
        EXPECT_FALSE(Find("Rooms/KitchenRoom/Item_Cup").ActiveSelf());
        EXPECT_EQ(switcher->CurrentScene, ESceneType::KitchenRoom) << "the door was not passed";
        EXPECT_FLOAT_EQ(X(), 23.5f);
        // The retired cup's contact ended; the door is still touched, and not passed without a
        // confirmation of its own.
        ASSERT_EQ(Character().TouchSceneObjects().size(), 1u);
        EXPECT_EQ(Character().TouchSceneObjects()[0].Type, ESceneObjectType::Link);
        EXPECT_EQ(Character().State, EState::Move);
    }
}

TEST_F(CharacterControlTest, AnAutoItemRunsOnContactWhileWalkingAndKeepsTheModelHidden) {
    Load();
    stage::SceneObject& model = Find("Stage/Walker/Model");
    Character().State = EState::Move;
    Character().MoveInput = -1;  // towards the draft at x = -5
    FramesUntil([&] { return !ProbeCommand::Log.empty(); });
    ASSERT_EQ(ProbeCommand::Log, std::vector<std::string>{"draft started"});
    EXPECT_NEAR(X(), -4.1, 0.1) << "it acts as soon as the character reaches it";
    EXPECT_FALSE(model.ActiveSelf()) << "IsHideModel";

    // While the section runs the character does nothing else.
    const float heldAt = X();
    Seconds(0.25);
    EXPECT_EQ(X(), heldAt);

    Seconds(0.3);
    EXPECT_EQ(ProbeCommand::Log.back(), "draft ended");
    EXPECT_FALSE(Find("Rooms/LiveRoom/Item_Draft").ActiveSelf()) << "retired by Get()";
    EXPECT_FALSE(model.ActiveSelf()) << "an Auto item leaves the model as the section had it";
    EXPECT_EQ(CharaterData::CollectItemCount, 0) << "only Confire items are collected";
    EXPECT_LT(X(), heldAt) << "walking again";
    EXPECT_EQ(ProbeCommand::Log.size(), 2u) << "used once";
}

TEST_F(CharacterControlTest, AConfireItemWaitsForTheConfirmationThenIsCollected) {
    struct Case {
        const char* item;
        float at;
        ESceneType room;
        const char* next;  // NextPlot, or null
        bool bySpace;
    };
    const Case cases[] = {
        {"Rooms/LiveRoom/Item_Letter", 3, ESceneType::LiveRoom, nullptr, false},
        {"Rooms/KitchenRoom/Item_Cup", 24.2f, ESceneType::KitchenRoom,
         "Rooms/KitchenRoom/Item_Kettle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TearDown();
        SetUp();
        Load();
        switcher->SetScene(c.room);
        Character().State = EState::Move;
        PlaceAt(c.at);
        Seconds(1);
        EXPECT_TRUE(ProbeCommand::Log.empty()) << "touched without a confirmation: nothing";
        if (c.next) {
            EXPECT_FALSE(Find(c.next).ActiveSelf());
        }

        if (c.bySpace)
            input->Feed(stage::InputEvent::KeyDown(stage::Key::FromName("Space")));
        else
            Character().OnConfire();
        Frames(2);
        ASSERT_EQ(ProbeCommand::Log.size(), 1u);
        EXPECT_TRUE(Find("Stage/Walker/Model").ActiveSelf());
        EXPECT_EQ(Playing()->Key, "idle");
        Seconds(0.5);
        EXPECT_EQ(ProbeCommand::Log.size(), 2u);
        EXPECT_FALSE(Find(c.item).ActiveSelf());
        if (c.next) {
            EXPECT_TRUE(Find(c.next).ActiveSelf()) << "NextPlot comes in";
        }
        EXPECT_TRUE(Find("Stage/Walker/Model").ActiveSelf());
        EXPECT_EQ(CharaterData::CollectItemCount, 1);
        EXPECT_EQ(Character().State, EState::Move);
        std::string name = std::string(c.item).substr(std::string(c.item).rfind('/') + 1);
        EXPECT_EQ(Events("item"),
                  std::vector<std::string>{"\"event\":\"item\",\"name\":\"" + name + "\"}"});
    }
}

TEST_F(CharacterControlTest, PassingADoorTakesASecondAndTheRoomChangesBehindTheOpaqueMask) {
    Load();
    Character().State = EState::Move;
    PlaceAt(7);  // the living room's door to the kitchen
    stage::SceneObject& open = Find("Rooms/LiveRoom/Door_ToKitchen/Open");
    stage::Camera& camera = *Find("MainCamera").Get<stage::Camera>();
    ASSERT_FALSE(open.ActiveSelf());
    ASSERT_EQ(LiveRig(), "LiveRoom");

    Character().OnConfire();
    int opened = -1, placed = -1, switched = -1, ended = -1;
    float maskBeforeSwitch = -1;
    bool openAtSwitch = true;
    for (int frame = 1; frame <= FramesOf(1.5) && ended < 0; ++frame) {
        const float mask = MaskAlpha();
        Frames(1);
        if (opened < 0 && open.ActiveSelf()) opened = frame;
        if (placed < 0 && X() > 20) placed = frame;
        if (switched < 0 && LiveRig() == "KitchenRoom") {
            switched = frame;
            maskBeforeSwitch = mask;
            openAtSwitch = open.ActiveSelf();
        }
        if (switched < 0) {
            EXPECT_EQ(LiveRig(), "LiveRoom") << "frame " << frame;
        }
        if (Character().State == EState::Move) ended = frame;
    }
    // The waits: 0.3 s open, 0.1 s through, 0.3 s mask in, 0.3 s mask out.
    EXPECT_EQ(opened, 1) << "the door opens at once";
    EXPECT_EQ(placed, 1 + WaitFrames(0.3)) << "the character steps through after 0.3 s";
    EXPECT_EQ(switched, 1 + WaitFrames(0.3) + WaitFrames(0.1) + WaitFrames(0.3))
        << "once the mask has faded in";
    EXPECT_FLOAT_EQ(maskBeforeSwitch, 1) << "the mask is opaque when the room changes";
    EXPECT_FALSE(openAtSwitch) << "the door has closed behind the character";
    EXPECT_EQ(ended, 1 + kDoorFrames) << "about a second in all";
    EXPECT_NEAR(kDoorFrames * kDt, 1.0, 0.05);
    EXPECT_FLOAT_EQ(MaskAlpha(), 0) << "the mask has faded back out";
    EXPECT_FLOAT_EQ(X(), 23) << "at the kitchen's door";
    EXPECT_EQ(switcher->CurrentScene, ESceneType::KitchenRoom);
    EXPECT_EQ(Events("room"),
              std::vector<std::string>{"\"event\":\"room\",\"room\":\"KitchenRoom\"}"});

    // The kitchen's view starts at the character, inside the kitchen (20 to 60).
    const float half = camera.ViewSize().x / 2;
    EXPECT_NEAR(camera.GetTransform().Position().x, 20 + half, 1e-3);

    // Walking on, the kitchen's camera target follows the character and the walk is bounded by
    // the kitchen's borders.
    Character().MoveInput = 1;
    Seconds(2);
    EXPECT_NEAR(X(), 31, 0.1);
    Character().MoveInput = 0;
    Frames(1);  // the target copies the character at the next frame's update
    EXPECT_EQ(Find("Rooms/KitchenRoom/FollowObj").GetTransform().Position().x, X());
    Character().MoveInput = -1;
    Seconds(4);
    EXPECT_FLOAT_EQ(X(), 21) << "the kitchen's left border";
}

TEST_F(CharacterControlTest, ACharacterEnabledWithoutARunnerStaysPutUntilEnabledAgainWithOne) {
    Load(/*withRunner=*/false);
    EXPECT_EQ(CharacterControl::Instance(), nullptr);
    EXPECT_EQ(problems.Mentioning("no story runner"), 1);
    Character().State = EState::Move;
    Character().MoveInput = 1;
    Seconds(0.5);
    EXPECT_EQ(X(), 0);

    runner = &scene->CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
    Seconds(0.5);
    EXPECT_EQ(X(), 0) << "a runner made later is not enough";
    walker->SetActive(false);
    walker->SetActive(true);
    EXPECT_EQ(CharacterControl::Instance(), &Character());
    Seconds(0.5);
    EXPECT_GT(X(), 1);

    // Its routine lives on the runner: without the runner the character stops.
    scene->Destroy(runner->Object());
    const float at = X();
    Seconds(0.5);
    EXPECT_EQ(X(), at);
}

TEST_F(CharacterControlTest, EnterDoorPassesOnlyADoorAndLeavesTheStateAlone) {
    Load();
    // Nothing touched: it ends at once.
    EXPECT_FALSE(runner->StartRoutine(Character().EnterDoor()).IsRunning());

    // An item first: a warning naming it, and nothing changes.
    PlaceAt(3);
    stage::RoutineHandle refused = runner->StartRoutine(Character().EnterDoor());
    EXPECT_FALSE(refused.IsRunning());
    EXPECT_EQ(problems.Mentioning("Item_Letter"), 1);
    Seconds(1.5);
    EXPECT_FLOAT_EQ(X(), 3);
    EXPECT_TRUE(Find("Rooms/LiveRoom/Item_Letter").ActiveSelf());
    EXPECT_EQ(switcher->CurrentScene, ESceneType::LiveRoom);

    // At a door it takes the character through while it stays stopped.
    PlaceAt(7);
    ASSERT_EQ(Character().State, EState::Stop);
    stage::RoutineHandle passing = runner->StartRoutine(Character().EnterDoor());
    const int frames = FramesUntil([&] { return !passing.IsRunning(); });
    EXPECT_EQ(frames, kDoorFrames);
    EXPECT_EQ(switcher->CurrentScene, ESceneType::KitchenRoom);
    EXPECT_EQ(Character().State, EState::Stop);
}

TEST_F(CharacterControlTest, ARoomOutsideTheSceneMapLeavesTheCharacterInTheRoomItWasIn) {
    Load();
    Character().State = EState::Move;
    switcher->SetScene(ESceneType::BedRoom);
    EXPECT_EQ(problems.Mentioning("BedRoom"), 1) << problems.All();
    EXPECT_EQ(LiveRig(), "none") << "every room's camera is off, as the Part says";
    EXPECT_FALSE(Find("Rooms/LiveRoom/CV_Cam").ActiveSelf());

    // The living room's borders and camera target still hold.
    Character().MoveInput = 1;
    Seconds(3);
    EXPECT_FLOAT_EQ(X(), 8.5f);
    EXPECT_EQ(Find("Rooms/LiveRoom/FollowObj").GetTransform().Position().x, 8.5f);

    // Whatever the state, the camera target follows the character.
    Character().State = EState::Stop;
    walker->GetTransform().SetPosition({-2, 0, 0});
    Frames(1);
    EXPECT_EQ(Find("Rooms/LiveRoom/FollowObj").GetTransform().Position().x, -2);
}

// The confirm button lights exactly where a confirmation would act: at a door or at an item that
// waits for one, not at nothing, not at an Auto item (it acts by itself), not while the
// character is stopped or busy with an item's section, and not at an item once it is used.
TEST_F(CharacterControlTest, TheConfirmButtonLightsWhileADoorOrAConfireItemIsInReach) {
    Load();
    stage::SceneObject& button = scene->CreateObject("Button_Confire");
    stage::Image& face = button.AddBehaviour<stage::Image>();
    stage::Image& halo = scene->CreateObject("Lit").AddBehaviour<stage::Image>();
    UIConfirmReach& reach = button.AddBehaviour<UIConfirmReach>();
    reach.Image_Lit = &halo;
    reach.Sprite_Glint = stage::AssetRef<stage::Sprite>("Sprites/Item/Note");
    // Which item the glint shows over (its parent), or "" when none shows.
    auto glintOver = [&]() -> std::string {
        stage::SceneObject* glint = reach.ShownGlint();
        return glint ? glint->Parent()->Name() : "";
    };
    auto expectLit = [&](bool lit) {
        EXPECT_EQ(reach.IsLit(), lit);
        EXPECT_EQ(Character().ActionInReach() != nullptr, lit);
        EXPECT_FLOAT_EQ(face.Alpha(), lit ? 1.0f : reach.DimAlpha);
        EXPECT_EQ(halo.Object().ActiveSelf(), lit);
    };

    struct Case {
        const char* where;
        float x;
        EState state;
        bool lit;
        const char* glint;  // the item the glint is over; "" for none (doors have none)
    };
    const Case cases[] = {
        {"between things", 0, EState::Move, false, ""},
        {"at the letter (Confire)", 3, EState::Move, true, "Item_Letter"},
        {"at the photo (Confire)", -7, EState::Move, true, "Item_Photo"},
        {"at the door", 7, EState::Move, true, ""},
        {"at the letter, stopped", 3, EState::Stop, false, ""},
        {"at the door, stopped", 7, EState::Stop, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Character().State = c.state;
        PlaceAt(c.x);
        expectLit(c.lit);
        EXPECT_EQ(glintOver(), c.glint);
    }
    // At the upper right corner of the letter's picture.
    Character().State = EState::Move;
    PlaceAt(3);
    ASSERT_NE(reach.ShownGlint(), nullptr);
    const stage::Rect letter =
        Find("Rooms/LiveRoom/Item_Letter").Get<stage::SpriteDisplay>()->WorldBounds();
    const stage::Vec3 at = reach.ShownGlint()->GetTransform().Position();
    EXPECT_GT(at.x, letter.Center().x) << "at its right";
    EXPECT_LE(at.x, letter.Max().x);
    EXPECT_GT(at.y, letter.Max().y);
    EXPECT_TRUE(ProbeCommand::Log.empty()) << "standing at things acts on none of them";

    // Lit, the halo pulses; the button itself stays bright.
    Character().State = EState::Move;
    PlaceAt(3);
    float lowest = 1;
    for (int frame = 0; frame < FramesOf(1.5); ++frame) {
        Frames(1);
        lowest = std::min(lowest, halo.Alpha());
        EXPECT_FLOAT_EQ(face.Alpha(), 1);
    }
    EXPECT_LT(lowest, 0.7f) << "the halo pulses";

    // While the letter's section runs the button is dim, and after it the used letter is gone.
    Character().OnConfire();
    Frames(2);
    ASSERT_EQ(ProbeCommand::Log.size(), 1u);
    expectLit(false);
    EXPECT_EQ(glintOver(), "");
    Seconds(0.5);
    ASSERT_EQ(ProbeCommand::Log.size(), 2u);
    expectLit(false);
    EXPECT_EQ(glintOver(), "");

    // Hiding the button (the panel does so while a section or a line shows) takes the glint.
    PlaceAt(-7);
    ASSERT_EQ(glintOver(), "Item_Photo");
    button.SetActive(false);
    EXPECT_EQ(glintOver(), "");
    button.SetActive(true);
    Frames(1);
    EXPECT_EQ(glintOver(), "Item_Photo");

    // An Auto item acts on contact: never a reason to press.
    PlaceAt(-5);
    ASSERT_EQ(ProbeCommand::Log.back(), "draft started");
    expectLit(false);
}

}  // namespace
}  // namespace exploretest
