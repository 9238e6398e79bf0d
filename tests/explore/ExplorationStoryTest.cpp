// A story that explores, played with the panel's buttons (and the arrow keys) only: it loads the
// fixture's story scene, hands the character to the player until an item's section ends the
// exploration, then holds the story until enough items are taken, leaves the scene and goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "explore/SceneItem.h"
#include "tests/explore/ExploreGameWorld.h"

namespace exploretest {
namespace {

class ExplorationStoryTest : public ExploreGameWorld {
protected:
    CharacterControl& Character() const { return *CharacterControl::Instance(); }
    float X() const { return Character().GetTransform().Position().x; }
    bool Touching(std::string_view name) const {
        for (const auto& touched : Character().TouchSceneObjects())
            if (auto* behaviour = dynamic_cast<stage::Behaviour*>(touched.Target.get());
                behaviour && behaviour->Object().Name() == name)
                return true;
        return false;
    }
    stage::SceneObject& Button(std::string_view name) const {
        stage::Transform* found = Panel().PresenterPanel->GetTransform().Find(name);
        EXPECT_NE(found, nullptr) << name;
        return found->Object();
    }
    // Holds a move button until the character touches `name`, then lets go.
    void WalkTo(std::string_view button, std::string_view name) {
        SCOPED_TRACE(std::string("walking to ") + std::string(name));
        ASSERT_TRUE(Panel().PresenterPanel->ActiveSelf()) << "the buttons are shown";
        Press(Button(button));
        EXPECT_LT(FramesUntil([&] { return Touching(name); }, 64 * 20), 64 * 20);
        Lift();
        Frames(2);
    }
    void Confirm() {
        Tap(Button("Button_Confire"));
        Frames(2);
    }
    // Frames until the exploration hands the character back to the player.
    void UntilWalking() {
        FramesUntil([&] {
            CharacterControl* character = CharacterControl::Instance();
            return character && character->State == CharacterControl::EState::Move &&
                   Panel().PresenterPanel->ActiveSelf();
        });
    }
    std::vector<std::string> EventsNamed(std::string_view name) const {
        std::vector<std::string> found;
        const std::string prefix = "\"event\":\"" + std::string(name) + "\"";
        for (const std::string& event : Events())
            if (event.starts_with(prefix)) found.push_back(event.substr(prefix.size() + 1));
        return found;
    }
};

TEST_F(ExplorationStoryTest, ThePlayerWalksTakesItemsPassesDoorsAndTheStoryGoesOn) {
    Boot(/*story=*/true);
    game->SkipTitleTo(1, 0);
    UntilWalking();
    ASSERT_NE(CharacterControl::Instance(), nullptr) << problems.All();
    EXPECT_FALSE(Panel().IsBlackShow) << "the black fade of SetSceneStage is lifted";

    // The first exploration: the letter, the kitchen's cup, the kettle that the cup brings in,
    // whose section ends the exploration.
    WalkTo("Button_RightMove", "Item_Letter");
    Confirm();
    UntilWalking();
    EXPECT_EQ(CharaterData::CollectItemCount, 1);
    WalkTo("Button_RightMove", "Door_ToKitchen");
    Confirm();
    UntilWalking();
    EXPECT_EQ(SceneSwitchManager::Instance()->CurrentScene, ESceneType::KitchenRoom);
    WalkTo("Button_RightMove", "Item_Cup");
    Confirm();
    UntilWalking();
    // The arrow keys walk as the buttons do.
    stage::Input& input = stage::Input::Of(*scene);
    input.Feed(stage::InputEvent::KeyDown(stage::Key::FromName("Right")));
    FramesUntil([&] { return Touching("Item_Kettle"); });
    input.Feed(stage::InputEvent::KeyUp(stage::Key::FromName("Right")));
    EXPECT_TRUE(Touching("Item_Kettle"));
    Confirm();
    FramesUntil([&] {
        return std::find(ProbeCommand::Log.begin(), ProbeCommand::Log.end(), "between started") !=
               ProbeCommand::Log.end();
    });
    EXPECT_EQ(CharaterData::CollectItemCount, 3);

    // The second: the story holds until a fourth item is taken, back in the living room.
    UntilWalking();
    WalkTo("Button_LeftMove", "Door_ToLive");
    Confirm();
    UntilWalking();
    EXPECT_EQ(SceneSwitchManager::Instance()->CurrentScene, ESceneType::LiveRoom);
    WalkTo("Button_LeftMove", "Item_Photo");  // the draft on the way runs by itself
    EXPECT_FALSE(Character().Show->ActiveSelf()) << "the draft hides the character";
    Confirm();
    FramesUntil(
        [&] { return !ProbeCommand::Log.empty() && ProbeCommand::Log.back() == "after ended"; });

    EXPECT_EQ(ProbeCommand::Log,
              (std::vector<std::string>{
                  "letter started", "letter ended", "cup started", "cup ended", "kettle started",
                  "kettle ended", "between started", "between ended", "draft started",
                  "draft ended", "photo started", "photo ended", "after started", "after ended"}));
    EXPECT_EQ(CharaterData::CollectItemCount, 4);
    EXPECT_EQ(EventsNamed("item"),
              (std::vector<std::string>{"\"name\":\"Item_Letter\"}", "\"name\":\"Item_Cup\"}",
                                        "\"name\":\"Item_Kettle\"}", "\"name\":\"Item_Draft\"}",
                                        "\"name\":\"Item_Photo\"}"}));
    EXPECT_EQ(EventsNamed("room"),
              (std::vector<std::string>{"\"room\":\"LiveRoom\"}", "\"room\":\"KitchenRoom\"}",
                                        "\"room\":\"LiveRoom\"}"}));
    EXPECT_EQ(EventsNamed("explore"),
              (std::vector<std::string>{"\"state\":\"started\"}", "\"state\":\"ended\"}",
                                        "\"state\":\"started\"}", "\"state\":\"ended\"}"}));
    EXPECT_EQ(EventsNamed("section").back(), "\"chapter\":1,\"section\":1}");
    EXPECT_EQ(CharacterControl::Instance(), nullptr) << "the scene was left";
    EXPECT_TRUE(problems.Lines().empty()) << problems.All();
}

}  // namespace
}  // namespace exploretest
