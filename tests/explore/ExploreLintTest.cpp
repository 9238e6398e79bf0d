/*
 * Runs the content lint over two resource folders and compares everything it reports, as text,
 * with what is expected: nothing for the first, an exact list for the second. Both tests go
 * through LintOf, which changes the process-wide resource root and then sets it to "content"
 * again. An unexpected report fails a test just as a missing one does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Lint.h"
#include "engine/data/ResourcePath.h"
#include "story/SceneCommands.h"
#include "tests/explore/ExploreTestSupport.h"  // the fixtures' sections name ProbeCommand

namespace {

std::vector<std::string> LintOf(const char* root) {
    // Must come before the run for the scene checks to take part. Each call of LintOf registers
    // them again, and a repeat must not double the reports, since the expected list holds each
    // error once.
    RegisterSceneLintChecks();
    stage::ResourcePath::SetRoot(root);
    std::vector<std::string> found;
    for (const stage::DataError& error : stage::Lint::Run())
        found.push_back(error.Text());
    // The root goes to "content" whatever it was before. The cache is emptied after that, so
    // assets loaded from the linted folder are not served to later code that asks for the same
    // path. The texts in the result are strings of their own and outlast this.
    stage::ResourcePath::SetRoot("content");
    stage::Assets::ClearCache();
    return found;
}

// The fixtures' story scene uses every piece of exploration as it should.
TEST(ExploreLintTest, AWholeStorySceneIsClean) {
    EXPECT_EQ(LintOf("tests/explore/fixtures"), std::vector<std::string>{});
}

// A scene with one of each fault the lint of exploration finds, and a section that loads a good
// story scene, one that has no StoryScenePrefab and one that is not there.
TEST(ExploreLintTest, ReportsWhatWouldGoWrongOnlyWhenTheSceneIsPlayed) {
    const std::vector<std::string> found = LintOf("tests/explore/lint");

    // Each expected text is the file, " at ", the path of the value inside its JSON, then the
    // message. The numbers in a path count from 0, so Animations/1 is the second animation; adding
    // or reordering entries in these JSON files shifts the paths below.
    const std::string rooms = "tests/explore/lint/EventScene/Scene_Rooms.json at ";
    const std::string loads = "tests/explore/lint/Story/Loads.json at ";
    const std::vector<std::string> expected = {
        // Sprite animations, items: what each record holds.
        rooms +
            "/Root/Children/2/Children/0/Behaviours/1/Animations/1/Key: \"move\" is also the "
            "key of animation 0; only the first of them can be played",
        rooms +
            "/Root/Children/2/Children/0/Behaviours/1/Animations/2/Sprites: an animation "
            "with no sprites shows nothing when it plays",
        rooms +
            "/Root/Children/2/Children/0/Behaviours/1/Animations/3/Key: an animation with "
            "no Key cannot be played",
        rooms +
            "/Root/Children/0/Children/6/Behaviours/0/TriggerPlot: an item with no "
            "TriggerPlot runs no section",
        rooms +
            "/Root/Children/0/Children/7/Behaviours/0/TriggerPlot: \"Story/NotASection\" "
            "does not load as a NovelsSectionData; its own errors are reported with its file",
        // Doors, rooms and the character: what the built scene holds.
        rooms +
            "/Root/Children/0/Children/4/Behaviours/0/TargeScene: SceneLink on "
            "\"Door_Elsewhere\": room BedRoom is not a key of the scene's SceneMap",
        rooms +
            "/Root/Children/1/Children/1/Behaviours/0/TargeLink: SceneLink on \"Door_Bare\": "
            "a door with no TargeLink has nowhere to take the character",
        rooms +
            "/Root/Children/1/Children/1/Behaviours/0/ImageSwitch_Link: SceneLink on "
            "\"Door_Bare\": a door with no ImageSwitch_Link shows no picture opening and "
            "closing",
        rooms +
            "/Root/Children/1/Behaviours/0/CV_Cam: ScenePrefabs on \"KitchenRoom\": room "
            "KitchenRoom of SceneMap has no CV_Cam: its view cannot be made live",
        rooms +
            "/Root/Children/1/Behaviours/0/Border_Right: ScenePrefabs on \"KitchenRoom\": "
            "room KitchenRoom of SceneMap has no Border_Right: the character's walk there has "
            "no bound",
        rooms +
            "/Root/Children/2/Behaviours/0/MoveIdle: CharacterControl on \"Walker\": its "
            "Anim (on \"Model\") has no animation \"rest\"",
        // LoadScene.
        loads +
            "/EventNodes/1/SetData/SceneId: the root of \"EventScene/Scene_Rooms\" carries "
            "no StoryScenePrefab: LoadScene takes it as the story scene",
        loads +
            "/EventNodes/2/SetData/SceneId: \"EventScene/Scene_Missing\" is no file: "
            "LoadScene instantiates the template \"EventScene/Scene_\" + SceneId",
    };
    // Sorting copies of both lists makes the order of the reports irrelevant, while a report made
    // twice still fails because the lengths differ. On failure the message prints the reports in
    // the order they came.
    std::vector<std::string> sortedFound = found, sortedExpected = expected;
    std::sort(sortedFound.begin(), sortedFound.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedFound, sortedExpected) << testing::PrintToString(found);
}

}  // namespace
