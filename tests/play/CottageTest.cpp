// The keeper's cottage, played through the built game with the panel's buttons only: an input
// script (fixtures/Cottage.txt) holds the move buttons down and lifts them, taps the confirm
// button at the things Mira stands at, and passes the cottage's doors. What happened is read
// back from the transcript the run wrote, as a player's run would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "engine/core/Log.h"
#include "explore/CharaterData.h"
#include "tests/support/PlaySession.h"

namespace {

class CottageTest : public testsupport::PlayWorld {
protected:
    CottageTest() : PlayWorld("novels-cottage") {}

    // The transcript's lines, each cut to what follows its time ("event":...).
    std::vector<std::string> Play(const std::string& script) {
        CommandLine options = testsupport::HeadlessRun(folder.Path());
        options.MaxFrames = 20000;
        options.InputPath = std::string(NOVELS_PLAY_FIXTURES "/") + script;
        options.StartChapter = 1;
        options.StartSection = 2;
        return testsupport::PlayRun(options).Events;
    }
};

// The events whose text starts with one of `kinds`, in order.
std::vector<std::string> Only(const std::vector<std::string>& events,
                              std::initializer_list<std::string_view> kinds) {
    std::vector<std::string> found;
    for (const std::string& event : events)
        for (std::string_view kind : kinds)
            if (event.starts_with("\"event\":\"" + std::string(kind) + "\""))
                found.push_back(event);
    return found;
}

size_t IndexOf(const std::vector<std::string>& events, std::string_view part) {
    return size_t(std::find_if(events.begin(), events.end(),
                               [&](const std::string& e) { return e.find(part) != e.npos; }) -
                  events.begin());
}

TEST_F(CottageTest, TheButtonsWalkMiraThroughTheRoomsHerThingsTellTheStoryAndItGoesOnToTheTower) {
    const std::vector<std::string> events = Play("Cottage.txt");
    ASSERT_FALSE(events.empty());

    // The way she went, and what she found: the log brings in the oil can, the oil can the
    // place by the kitchen door where Tomo waits, his lines the bedroom's door, the photograph
    // the letter and the letter the bed, which ends the walk.
    const std::vector<std::string> expected = {
        R"("event":"room","room":"LiveRoom")",     R"("event":"explore","state":"started")",
        R"("event":"item","name":"Item_Logbook")", R"("event":"item","name":"Item_Spyglass")",
        R"("event":"room","room":"KitchenRoom")",  R"("event":"item","name":"Item_OilCan")",
        R"("event":"room","room":"LiveRoom")",     R"("event":"item","name":"Item_TomoWaits")",
        R"("event":"room","room":"BedRoom")",      R"("event":"item","name":"Item_Photograph")",
        R"("event":"item","name":"Item_Letter")",  R"("event":"item","name":"Item_Bed")",
        R"("event":"explore","state":"ended")",
    };
    EXPECT_EQ(Only(events, {"room", "item", "explore"}), expected);

    // Each item's section was played: its lines are in the transcript after the item.
    for (auto [item, line] : {std::pair{"Item_Logbook", "Even at the end, she wrote it down."},
                              std::pair{"Item_Spyglass", "She knew every one of them"},
                              std::pair{"Item_OilCan", "Her bedroom key."},
                              std::pair{"Item_TomoWaits", "One room left. Hers."},
                              std::pair{"Item_Photograph", "tucked behind the frame"},
                              std::pair{"Item_Letter", "listening more than you think"},
                              std::pair{"Item_Bed", "read the letter again"}}) {
        SCOPED_TRACE(item);
        const size_t used = IndexOf(events, item), said = IndexOf(events, line);
        EXPECT_LT(used, events.size());
        EXPECT_LT(said, events.size());
        EXPECT_LT(used, said);
    }

    // Tomo tells of the one room left only in the front room, once Mira is back from the
    // kitchen with the tin and before the bedroom is entered.
    const size_t back = IndexOf(events, R"("event":"item","name":"Item_TomoWaits")");
    const size_t tin = IndexOf(events, "That's the tin she always bought.");
    EXPECT_LT(IndexOf(events, "Item_OilCan"), back);
    EXPECT_LT(back, tin);
    EXPECT_LT(tin, IndexOf(events, R"("room":"BedRoom")"));
    ASSERT_LT(tin, events.size());
    // Five things were confirmed in all; Tomo's place and the bed act by themselves and do not
    // count.
    EXPECT_EQ(CharaterData::CollectItemCount, 5);

    // On past the cottage: the scene left behind the black, the tower's section entered and its
    // checkpoint written.
    const size_t left = IndexOf(events, R"("type":"LeaveScene")");
    const size_t tower = IndexOf(events, R"("event":"section","chapter":1,"section":3)");
    EXPECT_LT(IndexOf(events, "Item_Bed"), left);
    EXPECT_LT(left, tower);
    ASSERT_LT(tower, events.size());
    EXPECT_LT(IndexOf(events, R"("ChapterIndex":1,"SectionIndex":3)"), events.size());
    EXPECT_TRUE(Only(events, {"warning"}).empty()) << Only(events, {"warning"}).front();
    EXPECT_TRUE(Problems().empty()) << Problems().front();
}

}  // namespace
