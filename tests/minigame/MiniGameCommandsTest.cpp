#include "story/MiniGameCommands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/routine/Scheduler.h"
#include "game/Transcript.h"
#include "tests/minigame/ChaseWorld.h"

namespace chasetest {
namespace {

class CommandHost : public stage::Behaviour {
    STAGE_BEHAVIOUR(CommandHost, stage::Behaviour)
};

// The chase's world with a transcript, and a host for the commands' routines outside the
// chase's scene object.
class MiniGameCommandsTest : public ChaseWorld {
protected:
    void MakeSystems() override {
        ChaseWorld::MakeSystems();
        auto out = std::make_unique<std::ostringstream>();
        transcript = out.get();
        scene->AddSystem<Transcript>(*scene, std::move(out));
        host = &scene->CreateObject("Host").AddBehaviour<CommandHost>();
    }
    // A scene with no chase in it.
    void BuildEmpty() {
        scene = std::make_unique<stage::Scene>();
        MakeSystems();
    }
    stage::RoutineHandle Run(const INovelsSet& command) {
        return host->StartRoutine(command.Run());
    }
    static MiniGameActive Active(bool active) {
        MiniGameActive command;
        command.Active = active;
        return command;
    }
    // The states of the transcript's minigame events so far.
    std::vector<std::string> ChaseEvents() const {
        std::vector<std::string> states;
        std::istringstream lines(transcript->str());
        for (std::string line; std::getline(lines, line);) {
            if (line.find(R"("event":"minigame")") == std::string::npos) continue;
            states.push_back(line.find(R"("state":"started")") != std::string::npos ? "started"
                                                                                    : "ended");
        }
        return states;
    }

    std::ostringstream* transcript = nullptr;
    CommandHost* host = nullptr;
};

// Started in the step that loads its scene (before the manager's first frame), with GameEnd left
// raised by an earlier chase: the start clears it, so the wait holds until this chase's own end,
// and the transcript tells of both.
TEST_F(MiniGameCommandsTest, ActiveStartsTheChaseAndClearsGameEndSoTheWaitHoldsForAFreshEnd) {
    stage::Json tuning = Tuning();
    tuning["GameFinishHeightY"] = 6;
    WriteTuning(tuning);
    Build();
    MiniGameConfigData::GameEnd = true;
    stage::RoutineHandle start = Run(Active(true));
    EXPECT_FALSE(start.IsRunning()) << "it ends at once";
    EXPECT_TRUE(manager->InMiniGame());
    EXPECT_FALSE(MiniGameConfigData::GameEnd);
    EXPECT_EQ(ChaseEvents(), std::vector<std::string>{"started"});

    WaitMiniGameOver wait;
    stage::RoutineHandle waiting = Run(wait);
    Frames(60);
    EXPECT_TRUE(waiting.IsRunning());
    // The second actor starts 4 below the finish at speed 1, rising faster: about 2.5 s.
    const int frames = FramesUntil([&] { return !waiting.IsRunning(); }, 200);
    EXPECT_LT(frames, 200);
    EXPECT_TRUE(MiniGameConfigData::GameEnd) << "the wait leaves the flag raised";
    EXPECT_GE(second->PlayerPos().y, 6);
    EXPECT_EQ(ChaseEvents(), (std::vector<std::string>{"started", "ended"}));

    // Hidden afterwards: once ended, the stop tells nothing more.
    Run(Active(false));
    EXPECT_FALSE(manager->InMiniGame());
    EXPECT_FALSE(Find("Second").ActiveSelf());
    EXPECT_EQ(ChaseEvents(), (std::vector<std::string>{"started", "ended"}));
    EXPECT_TRUE(log.Messages({stage::LogKind::Error, stage::LogKind::Warning}).empty())
        << log.All();
}

// A chase stopped before its finish ends there; a wait that follows has nothing to wait for.
TEST_F(MiniGameCommandsTest, AChaseStoppedBeforeItsFinishEndsThereAndAWaitAfterItGoesOn) {
    WriteTuning(Tuning());
    Build();
    Run(Active(true));
    Frames(10);
    Run(Active(false));
    EXPECT_FALSE(manager->InMiniGame());
    EXPECT_EQ(ChaseEvents(), (std::vector<std::string>{"started", "ended"}));

    WaitMiniGameOver wait;
    stage::RoutineHandle waiting = Run(wait);
    EXPECT_FALSE(waiting.IsRunning());
    EXPECT_EQ(log.Count(stage::LogKind::Warning), 1) << log.All();
    EXPECT_FALSE(MiniGameConfigData::GameEnd);
}

// What cannot start a chase says why, and the wait after it ends with a warning rather than
// holding the story for ever: no manager in the scene, or a manager without its tuning.
TEST_F(MiniGameCommandsTest, WithoutAManagerOrItsTuningTheCommandsSaySoAndTheStoryGoesOn) {
    for (bool hasManager : {false, true}) {
        SCOPED_TRACE(hasManager ? "no tuning" : "no manager");
        log.Clear();
        if (hasManager)
            Build();  // and no "MiniGame/MiniGameData" written
        else
            BuildEmpty();
        stage::RoutineHandle start = Run(Active(true));
        EXPECT_FALSE(start.IsRunning());
        EXPECT_EQ(log.Mentioning(stage::LogKind::Error,
                                 hasManager ? "\"MiniGame/MiniGameData\" does not load"
                                            : "MiniGameActive: there is no MiniGameManager"),
                  1)
            << log.All();

        WaitMiniGameOver wait;
        stage::RoutineHandle waiting = Run(wait);
        Frames(1);
        EXPECT_FALSE(waiting.IsRunning());
        EXPECT_EQ(log.Count(stage::LogKind::Warning), 1) << log.All();
        EXPECT_TRUE(ChaseEvents().empty());
    }
}

}  // namespace
}  // namespace chasetest
