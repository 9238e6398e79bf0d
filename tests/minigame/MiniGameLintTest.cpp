#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Lint.h"
#include "story/MiniGameCommands.h"
#include "tests/minigame/ChaseWorld.h"

namespace chasetest {
namespace {

std::vector<std::string> LintErrors() {
    RegisterMiniGameLintChecks();
    std::vector<std::string> found;
    for (const stage::DataError& error : stage::Lint::Run())
        found.push_back(error.Text());
    return found;
}

// The test's own chase scene and tuning are whole.
TEST(MiniGameLintTest, AWholeChaseIsClean) {
    testsupport::TempResourceRoot files("novels-chase-lint");
    files.Write("Chase.json", kChaseTemplate);
    files.Write("MiniGame/MiniGameData.json", Tuning().dump());
    EXPECT_EQ(LintErrors(), std::vector<std::string>{});
}

// A tuning that leaves fields out, a manager without its second actor and an actor without its
// body; and a scene with a manager but no tuning at all.
TEST(MiniGameLintTest, ReportsMissingTuningFieldsAndUnsetReferences) {
    testsupport::TempResourceRoot files("novels-chase-lint");
    // The manager names no second actor, and the main actor's body is not given.
    const std::string broken = R"({"$type": "Template", "Root": {
  "Name": "Chase",
  "Behaviours": [{"$type": "MiniGameManager",
    "_controller": {"$ref": "Controller", "type": "GamePlayController"},
    "_mainActor": {"$ref": "Main", "type": "PlayerActor"}}],
  "Children": [
    {"Name": "Controller", "Behaviours": [{"$type": "GamePlayController"}]},
    {"Name": "Main", "Behaviours": [{"$type": "Rigidbody2D"}, {"$type": "PlayerActor"}]}]}})";
    files.Write("Chase.json", broken);
    stage::Json tuning = Tuning();
    tuning.erase("MaxChaseSpeed");
    tuning.erase("UprisingTime");
    files.Write("MiniGame/MiniGameData.json", tuning.dump());

    const std::string data = (files / "MiniGame/MiniGameData.json").string();
    const std::string chase = (files / "Chase.json").string() + " at ";
    const std::vector<std::string> expected = {
        data +
            ": MiniGameData has no \"UprisingTime\": every field of the chase's tuning is "
            "written, so that none is 0 by accident",
        data +
            ": MiniGameData has no \"MaxChaseSpeed\": every field of the chase's tuning is "
            "written, so that none is 0 by accident",
        chase +
            "/Root/Behaviours/0/_secondActor: MiniGameManager on \"Chase\" has no "
            "_secondActor: the chase cannot run without it",
        chase +
            "/Root/Children/1/Behaviours/1/_rigid: PlayerActor on \"Main\" has no _rigid: "
            "the chase's velocities would move nothing",
    };
    EXPECT_EQ(LintErrors(), expected);

    std::filesystem::remove(files / "MiniGame/MiniGameData.json");
    files.Write("Chase.json", kChaseTemplate);
    EXPECT_EQ(LintErrors(), std::vector<std::string>{
                                chase + "/Root/Behaviours/0: MiniGameManager on \"Chase\" reads "
                                        "\"MiniGame/MiniGameData\", and there is no such file"});
}

}  // namespace
}  // namespace chasetest
