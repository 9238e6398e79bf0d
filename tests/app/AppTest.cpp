#include <gtest/gtest.h>

#include <csignal>
#include <vector>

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

// What each frame's Render phase saw: the clocks after it began and whether it is shown.
class FrameLog : public System {
public:
    struct Entry {
        double Unscaled = 0;
        double Real = 0;
        bool Shown = true;
    };
    explicit FrameLog(Scene& scene) : _scene(scene) {}
    void OnPhase(FramePhase phase) override {
        if (phase != FramePhase::Render) return;
        const Time& time = _scene.GetTime();
        Frames.push_back({time.UnscaledTimeExact(), time.RealtimeExact(), _scene.FrameShown()});
    }
    std::vector<Entry> Frames;

private:
    Scene& _scene;
};

// Fast-forward in a window: frames on the fixed step whatever the wall clock says, no pacing
// wait between them, the first one shown; then the wall clock and the pacing take over again.
TEST(AppTest, AWindowFastForwardsOnTheFixedStepWithoutPacing) {
    struct Case {
        double FixedDelta;
        double Step;
    };
    for (const Case& c : {Case{0, 1.0 / 60}, Case{0.01, 0.01}}) {
        SCOPED_TRACE(c.FixedDelta);
        constexpr int kFastFrames = 10;
        App app({.Headless = false, .FixedDelta = c.FixedDelta, .MaxFrames = 2 * kFastFrames});
        FrameLog& log = app.GetScene().AddSystem<FrameLog>(app.GetScene());
        int asked = 0;
        app.SetFastForward([&] { return asked++ < kFastFrames; });
        std::vector<size_t> waitsAfterFrame;
        app.SetFrameWait([&](double) { waitsAfterFrame.push_back(log.Frames.size()); });

        EXPECT_EQ(app.Run(), 0);
        ASSERT_EQ(log.Frames.size(), size_t(2 * kFastFrames));
        EXPECT_EQ(asked, 2 * kFastFrames);
        double unscaled = 0, real = 0;
        for (int frame = 0; frame < kFastFrames; ++frame) {
            EXPECT_NEAR(log.Frames[frame].Unscaled - unscaled, c.Step, 1e-12) << frame;
            EXPECT_NEAR(log.Frames[frame].Real - real, c.Step, 1e-12) << frame;
            unscaled = log.Frames[frame].Unscaled;
            real = log.Frames[frame].Real;
        }
        EXPECT_TRUE(log.Frames[0].Shown);
        for (int frame = kFastFrames; frame < 2 * kFastFrames; ++frame)
            EXPECT_TRUE(log.Frames[frame].Shown) << frame;
        EXPECT_TRUE(app.GetScene().FrameShown());
        // The pacing wait follows each frame after fast-forward, and none of those during it.
        std::vector<size_t> paced;
        for (size_t frame = kFastFrames + 1; frame <= 2 * kFastFrames; ++frame)
            paced.push_back(frame);
        EXPECT_EQ(waitsAfterFrame, paced);
    }
}

// Headless frames already run back to back and show nothing: fast-forward is not asked.
TEST(AppTest, AHeadlessRunNeverAsksForFastForward) {
    App app({.Headless = true, .FixedDelta = 0.02, .MaxFrames = 5});
    int asked = 0;
    app.SetFastForward([&] { return ++asked > 0; });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_NEAR(app.GetScene().GetTime().RealtimeExact(), 0.1, 1e-12);
}

}  // namespace
}  // namespace stage
