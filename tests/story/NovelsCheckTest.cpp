/*
 * Exercises a set of end conditions as a running routine: it goes on until a single frame finds
 * all its checks true. The checks take no arguments and read flags on a NovelsManager, so a test
 * steers them by setting fields on the runner and then advancing the scene by a frame. Each test
 * builds its own World first, which gives the checks a runner to find.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Scene.h"
#include "engine/data/Config.h"
#include "story/NovelsCheck.h"
#include "story/NovelsManager.h"
#include "tests/support/LogCapture.h"

namespace {

using Novels::ClickConfireOver;
using Novels::PlayableOver;

class Host : public stage::Behaviour {
    STAGE_BEHAVIOUR(Host, stage::Behaviour)
};

// The runner whose flags the checks read, and a host for the set's routine.
struct World {
    // Must stay the first member: the initializers of runner and host create their objects in it.
    stage::Scene scene;
    NovelsManager* runner = &scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
    Host* host = &scene.CreateObject("Host").AddBehaviour<Host>();

    // The routine runs up to its first wait inside this call, so a set whose checks already hold
    // has ended on return. Callers pass a temporary set only in that case and keep a waiting one
    // in a variable.
    stage::RoutineHandle Start(const OverConditionSet& set) {
        return host->StartRoutine(set.Run());
    }
};

OverConditionSet Set(std::initializer_list<std::shared_ptr<Novels::INovelsCheck>> checks) {
    OverConditionSet set;
    set.OverCheck = checks;
    return set;
}

TEST(OverConditionSetTest, AnEmptyListOrChecksThatHoldEndWithoutWaiting) {
    World world;
    EXPECT_FALSE(world.Start(Set({})).IsRunning());

    // A confirmation still pending from earlier counts, and asking leaves it raised.
    world.runner->IsAcceptConfirm = true;
    EXPECT_FALSE(world.Start(Set({std::make_shared<ClickConfireOver>()})).IsRunning());
    EXPECT_TRUE(world.runner->IsAcceptConfirm);
}

TEST(OverConditionSetTest, EndsOnlyInAFrameInWhichEveryCheckHolds) {
    World world;
    OverConditionSet set =
        Set({std::make_shared<ClickConfireOver>(), std::make_shared<PlayableOver>()});
    stage::RoutineHandle waiting = world.Start(set);

    // Each flag on its own, in turn, is not enough.
    world.runner->IsAcceptConfirm = true;
    world.scene.Frame(0.1);
    EXPECT_TRUE(waiting.IsRunning());
    // Lowered before the other flag goes up, so the two are never true together; a set that
    // remembered a check once met would end in the next frame.
    world.runner->IsAcceptConfirm = false;
    world.runner->IsPlayableOver = true;
    world.scene.Frame(0.1);
    EXPECT_TRUE(waiting.IsRunning());

    world.runner->IsAcceptConfirm = true;
    world.scene.Frame(0.1);
    EXPECT_FALSE(waiting.IsRunning());
    // Neither flag is lowered by the checks.
    EXPECT_TRUE(world.runner->IsAcceptConfirm);
    EXPECT_TRUE(world.runner->IsPlayableOver);
}

TEST(OverConditionSetTest, ChecksReadTheNewestRunnerAndHoldNothingWithoutOne) {
    World world;
    world.runner->IsAcceptConfirm = true;
    world.runner->IsPlayableOver = true;
    // The older runner keeps both flags raised, so a false result shows that it is not consulted.
    NovelsManager& newer = world.scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
    EXPECT_FALSE(ClickConfireOver().Check());
    EXPECT_FALSE(PlayableOver().Check());
    newer.IsPlayableOver = true;
    EXPECT_TRUE(PlayableOver().Check());

    // Destroying the newer runner does not bring the older one back into use, though its flag is
    // still up.
    world.scene.Destroy(newer.Object());
    EXPECT_FALSE(PlayableOver().Check());
}

TEST(OverConditionSetTest, LoadsFromAuthoredDataAndPassesAnEmptyCheck) {
    testsupport::LogCapture log;
    World world;
    std::vector<stage::DataError> errors;
    auto set = stage::ConfigAssets::Parse<OverConditionSet>(
        R"({"$type": "OverConditionSet", "OverCheck": [{"$type": "PlayableOver"}, null]})",
        "set.json", errors);
    ASSERT_TRUE(set) << (errors.empty() ? "" : errors[0].Text());
    ASSERT_EQ(set->OverCheck.size(), 2u);
    EXPECT_NE(dynamic_cast<PlayableOver*>(set->OverCheck[0].get()), nullptr);

    stage::RoutineHandle waiting = world.Start(*set);
    EXPECT_TRUE(waiting.IsRunning());
    // The null entry logs one error and counts as met, so PlayableOver alone holds the routine.
    EXPECT_EQ(log.Count(stage::LogKind::Error), 1) << log.All();
    world.runner->IsPlayableOver = true;
    world.scene.Frame(0.1);
    EXPECT_FALSE(waiting.IsRunning());
}

}  // namespace
