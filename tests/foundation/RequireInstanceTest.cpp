#include "foundation/RequireInstance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "foundation/MonoSingleton.h"
#include "foundation/Singleton.h"
#include "tests/support/LogCapture.h"

namespace {

class Lantern : public MonoSingleton<Lantern> {
    STAGE_BEHAVIOUR(Lantern, MonoSingleton<Lantern>)
};

namespace harbour {
class TideTable : public Singleton<TideTable> {};
}  // namespace harbour

// The log, captured while the test runs; the plain singleton is dropped after each test.
class RequireInstanceTest : public testing::Test {
protected:
    void TearDown() override { harbour::TideTable::DestroyInstance(); }

    testsupport::LogCapture log;
};

TEST_F(RequireInstanceTest, GivesTheInstanceThatIsThereAndSaysNothing) {
    stage::Scene scene;
    Lantern& lantern = scene.CreateObject("Lantern").AddBehaviour<Lantern>();
    harbour::TideTable* table = harbour::TideTable::CreateInstance();

    EXPECT_EQ(RequireInstance<Lantern>("Keeper"), &lantern);
    EXPECT_EQ(RequireInstance<harbour::TideTable>("Keeper"), table);
    EXPECT_THAT(log.Errors(), testing::IsEmpty());
}

// Asked every frame, a missing collaborator is reported once per asker, naming both; what is
// missing for several askers is reported for each of them.
TEST_F(RequireInstanceTest, AMissingOneIsReportedOncePerAskerNamingWhatAndWho) {
    stage::Scene scene;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(RequireInstance<Lantern>("BlackScreen"), nullptr);
        EXPECT_EQ(RequireInstance<Lantern>("DialogueContent"), nullptr);
        EXPECT_EQ(RequireInstance<harbour::TideTable>("BlackScreen"), nullptr);
    }
    EXPECT_THAT(
        log.Errors(),
        testing::ElementsAre(testing::AllOf(testing::StartsWith("BlackScreen needs the Lantern "),
                                            testing::HasSubstr("said once per run")),
                             testing::StartsWith("DialogueContent needs the Lantern "),
                             testing::StartsWith("BlackScreen needs the TideTable ")));

    // Found again, then lost again within the same run: still said once.
    Lantern& lantern = scene.CreateObject("Lantern").AddBehaviour<Lantern>();
    EXPECT_EQ(RequireInstance<Lantern>("BlackScreen"), &lantern);
    scene.Destroy(lantern.Object());
    EXPECT_EQ(RequireInstance<Lantern>("BlackScreen"), nullptr);
    EXPECT_EQ(log.Errors().size(), 3u);
}

// A run is one scene: a new world says it again, and so does a program without a scene, once.
TEST_F(RequireInstanceTest, EachRunReportsAfresh) {
    {
        stage::Scene first;
        RequireInstance<Lantern>("LeaveTitle");
    }
    {
        stage::Scene second;
        RequireInstance<Lantern>("LeaveTitle");
        RequireInstance<Lantern>("LeaveTitle");
    }
    RequireInstance<harbour::TideTable>("a test without a scene");
    RequireInstance<harbour::TideTable>("a test without a scene");
    EXPECT_THAT(log.Errors(),
                testing::ElementsAre(testing::StartsWith("LeaveTitle needs the Lantern"),
                                     testing::StartsWith("LeaveTitle needs the Lantern"),
                                     testing::StartsWith("a test without a scene needs")));
}

}  // namespace
