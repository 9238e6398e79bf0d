#include <gtest/gtest.h>

#include <csignal>

#include "engine/app/App.h"

namespace stage {
namespace {

// Records which phase it saw, so the frame order can be checked against the documented one.
class PhaseRecorder : public System {
public:
    std::vector<FramePhase> Seen;
    void OnPhase(FramePhase phase) override { Seen.push_back(phase); }
};

class Updater : public Behaviour {
    STAGE_BEHAVIOUR(Updater, Behaviour)
public:
    std::vector<FramePhase>* Seen = nullptr;
    void Update() override { Seen->push_back(FramePhase::Update); }
    void LateUpdate() override { Seen->push_back(FramePhase::LateUpdate); }
};

TEST(AppTest, HeadlessRunStopsAtTheFrameLimitWithAFixedClock) {
    App app({.Headless = true, .FixedDelta = 0.02, .MaxFrames = 50});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.FramesRun(), 50);
    EXPECT_NEAR(app.GetScene().GetTime().RealtimeExact(), 1.0, 1e-9);
    EXPECT_EQ(app.GetScene().GetTime().FrameCount(), 50u);
}

TEST(AppTest, QuitEndsTheRunAfterTheCurrentFrame) {
    App app({.Headless = true, .MaxFrames = 1000});
    struct Quitter : Behaviour {
        STAGE_BEHAVIOUR(Quitter, Behaviour)
    public:
        void Update() override {
            if (GetScene().GetTime().FrameCount() == 3) GetScene().Quit();
        }
    };
    app.GetScene().CreateObject("Q").AddBehaviour<Quitter>();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.FramesRun(), 3);
}

// A stop signal ends the run after the frame it arrives in, as a clean quit does.
TEST(AppTest, AStopSignalEndsTheRunAfterTheCurrentFrame) {
    App app({.Headless = true, .MaxFrames = 1000});
    struct Interrupter : Behaviour {
        STAGE_BEHAVIOUR(Interrupter, Behaviour)
    public:
        void Update() override {
            if (GetScene().GetTime().FrameCount() == 5) std::raise(SIGTERM);
        }
    };
    app.GetScene().CreateObject("I").AddBehaviour<Interrupter>();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.FramesRun(), 5);
    EXPECT_TRUE(StopSignalled());
}

TEST(AppTest, PhasesRunInTheDocumentedOrder) {
    App app({.Headless = true});
    auto& recorder = app.GetScene().AddSystem<PhaseRecorder>();
    auto& updater = app.GetScene().CreateObject("U").AddBehaviour<Updater>();
    updater.Seen = &recorder.Seen;
    app.Step();
    std::vector<FramePhase> expected = {
        FramePhase::Input,     FramePhase::Physics,    FramePhase::Start,      FramePhase::Update,
        FramePhase::Update,    FramePhase::Routines,   FramePhase::Timeline,   FramePhase::Tween,
        FramePhase::Animation, FramePhase::LateUpdate, FramePhase::LateUpdate, FramePhase::Render,
        FramePhase::Reclaim};
    EXPECT_EQ(recorder.Seen, expected);
}

}  // namespace
}  // namespace stage
