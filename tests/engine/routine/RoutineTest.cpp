/*
 * Drives coroutine routines through a real Scene, one Frame call at a time, and checks when they
 * run, end, or fail. Host supplies small routines that write to a journal owned by the fixture,
 * each entry tagged with the frame it was written in. A test starts a routine, advances the scene,
 * and compares the journal, the RoutineHandle and the scheduler's live count. Two further
 * behaviours cover a routine started on another host and one that destroys its own object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "tests/support/LogCapture.h"

namespace stage {
namespace {

using ::testing::ElementsAre;

// Unscaled seconds given to each Scene::Frame call; the wait test halves them through the time
// scale.
constexpr double kDt = 0.1;

// A behaviour that hosts routines; the routines record their steps with the frame they ran in.
class Host : public Behaviour {
    STAGE_BEHAVIOUR(Host, Behaviour)

public:
    explicit Host(std::vector<std::string>& journal) : _journal(journal) {}

    void Note(const std::string& what) {
        // The frame count makes timing visible in the text: "frames.end@2" was written during the
        // second frame.
        _journal.push_back(what + "@" + std::to_string(GetScene().GetTime().FrameCount()));
    }

    // Suspends once per counted frame, so Frames(2) started in frame 0 ends in frame 2.
    Routine Frames(int count) {
        Note("frames.begin");
        for (int i = 0; i < count; ++i)
            co_await NextFrame();
        Note("frames.end");
    }
    Routine Wait(double seconds) {
        Note("wait.begin");
        co_await Seconds(seconds);
        Note("wait.end");
    }
    Routine Instant() {
        Note("instant");
        // The co_return makes this a coroutine although it never suspends.
        co_return;
    }
    Routine Outer() {
        Note("outer.begin");
        co_await Instant();
        Note("outer.after-instant");
        co_await Frames(1);
        Note("outer.end");
    }
    // Waits in a nested routine for far longer than the tests run, so it can end there only by
    // being stopped from outside.
    Routine Deep() {
        Note("deep.begin");
        co_await Frames(100);
        Note("deep.never");
    }
    Routine Throws() {
        Note("throws.begin");
        // Suspending first makes the exception come out of a later Scene::Frame, not out of
        // StartRoutine.
        co_await NextFrame();
        throw std::runtime_error("the story broke");
    }
    Routine DestroysItsHostThenThrows() {
        co_await NextFrame();
        // The routine is still running when its host is destroyed, so the throw that follows
        // happens with no live host to name.
        GetScene().Destroy(Object());
        throw std::runtime_error("the host is gone");
    }
    Routine Catches() {
        try {
            // The exception of the nested routine is rethrown at this co_await, where an ordinary
            // catch can take it.
            co_await Throws();
        } catch (const std::runtime_error& e) {
            Note(std::string("caught ") + e.what());
        }
    }

private:
    std::vector<std::string>& _journal;
};

class RoutineTest : public ::testing::Test {
protected:
    // Empties the journal as it returns it, so each check sees just the entries written since the
    // one before.
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

    // The order of these members matters: host is made by scene and holds a reference to journal.
    // Destruction runs in reverse, so the journal outlives the scene and its behaviours.
    std::vector<std::string> journal;
    Scene scene;
    Host& host = scene.CreateObject("Host").AddBehaviour<Host>(journal);
};

TEST_F(RoutineTest, FirstStepRunsAtOnceAndFrameWaitsResumeNextFrame) {
    RoutineHandle handle = host.StartRoutine(host.Frames(2));
    EXPECT_THAT(TakeJournal(), ElementsAre("frames.begin@0"));
    EXPECT_TRUE(handle.IsRunning());
    scene.Frame(kDt);
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("frames.end@2"));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, NestedRoutineThatEndsAtOnceContinuesInTheSameStep) {
    // Instant() ends without suspending, so the parent goes on within StartRoutine itself and
    // stops at the first frame wait, inside Frames(1). One frame later the child ends and the
    // parent finishes in that same step.
    host.StartRoutine(host.Outer());
    EXPECT_THAT(TakeJournal(), ElementsAre("outer.begin@0", "instant@0", "outer.after-instant@0",
                                           "frames.begin@0"));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("frames.end@1", "outer.end@1"));
}

TEST_F(RoutineTest, SecondsWaitOnScaledTimeAndZeroWaitsOneFrame) {
    host.StartRoutine(host.Wait(0));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("wait.begin@0", "wait.end@1"));

    host.StartRoutine(host.Wait(0.25));
    scene.GetTime().SetTimeScale(0.5f);
    // The wait starts in frame 1, and frames 2 to 6 add 5 x 0.05 = 0.25 scaled seconds, so it ends
    // in frame 6. The sixth call goes one frame past that and must add nothing to the journal.
    for (int i = 0; i < 6; ++i)
        scene.Frame(kDt);  // 0.05 scaled seconds per frame
    EXPECT_THAT(TakeJournal(), ElementsAre("wait.begin@1", "wait.end@6"));
}

TEST_F(RoutineTest, StopByHandleEndsTheRoutineAndItsNestedOnes) {
    RoutineHandle handle = host.StartRoutine(host.Deep());
    // Stopping the outer routine must also end the Frames(100) it is waiting for; the live count
    // of 0 below covers both.
    handle.Stop();
    EXPECT_FALSE(handle.IsRunning());
    handle.Stop();  // twice is harmless
    for (int i = 0; i < 3; ++i)
        scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("deep.begin@0", "frames.begin@0"));
    EXPECT_EQ(scene.GetScheduler().LiveCount(), 0u);
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheHostEndsItsRoutines) {
    RoutineHandle first = host.StartRoutine(host.Deep());
    host.Object().SetActive(false);
    EXPECT_FALSE(first.IsRunning());
    // Activating the object again does not bring the ended routine back, but it does let a new one
    // start.
    host.Object().SetActive(true);
    scene.Frame(kDt);

    RoutineHandle second = host.StartRoutine(host.Deep());
    scene.Destroy(host.Object());
    EXPECT_FALSE(second.IsRunning());
    for (int i = 0; i < 3; ++i)
        scene.Frame(kDt);
    EXPECT_EQ(scene.GetScheduler().LiveCount(), 0u);
}

TEST_F(RoutineTest, DisablingTheBehaviourAloneLeavesRoutinesRunning) {
    RoutineHandle handle = host.StartRoutine(host.Frames(1));
    // Unlike SetActive(false) on the object, this leaves the routine waiting and resuming as
    // before.
    host.SetEnabled(false);
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("frames.begin@0", "frames.end@1"));
    EXPECT_FALSE(handle.IsRunning());
}

// A behaviour whose routine is started on another host: the routine belongs to the host.
class Starter : public Behaviour {
    STAGE_BEHAVIOUR(Starter, Behaviour)
public:
    Ref<Host> Target;
    RoutineHandle Started;
    void Kick() { Started = Target->StartRoutine(Target->Frames(2)); }
};

TEST_F(RoutineTest, RoutineStartedOnAnotherHostOutlivesTheStarter) {
    Starter& starter = scene.CreateObject("Starter").AddBehaviour<Starter>();
    starter.Target = &host;
    starter.Kick();
    // The handle is copied out first because starter must not be used once its object has been
    // destroyed.
    RoutineHandle handle = starter.Started;
    scene.Destroy(starter.Object());
    scene.Frame(kDt);
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("frames.begin@0", "frames.end@2"));
    EXPECT_FALSE(handle.IsRunning());
}

// Destroys its own object from inside a routine step, then keeps using its members.
class SelfDestroyer : public Behaviour {
    STAGE_BEHAVIOUR(SelfDestroyer, Behaviour)
public:
    int StepsAfterDestroy = 0;
    Routine Run() {
        co_await NextFrame();
        GetScene().Destroy(Object());
        ++StepsAfterDestroy;  // still inside the step: memory is reclaimed later
        co_await NextFrame();
        ++StepsAfterDestroy;  // never reached: the routine ended with its host
    }
};

TEST_F(RoutineTest, RoutineThatDestroysItsOwnHostEndsCleanly) {
    SelfDestroyer& destroyer = scene.CreateObject("Destroyer").AddBehaviour<SelfDestroyer>();
    // A Ref reads as empty as soon as its target is destroyed, even though the memory is still
    // there for the step in progress.
    Ref<SelfDestroyer> ref = &destroyer;
    RoutineHandle handle = destroyer.StartRoutine(destroyer.Run());
    scene.Frame(kDt);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(handle.IsRunning());
    scene.Frame(kDt);
    scene.Frame(kDt);
    EXPECT_EQ(scene.GetScheduler().LiveCount(), 0u);
}

TEST_F(RoutineTest, ExceptionReachesTheLogAsAnExceptionAndCanBeCaughtByTheParent) {
    testsupport::LogCapture log;
    RoutineHandle failing = host.StartRoutine(host.Throws());
    // Both routines throw in frame 1, but this one catches the exception of its own nested call.
    // Only the first reaches the log, hence exactly one line.
    host.StartRoutine(host.Catches());
    scene.Frame(kDt);

    EXPECT_FALSE(failing.IsRunning());
    const std::vector<testsupport::LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Kind, LogKind::Exception);
    // The message gives the class of the behaviour first, then the name of its object.
    EXPECT_EQ(lines[0].Message, "a routine of Host on 'Host' threw: the story broke");
    EXPECT_THAT(TakeJournal(), ::testing::Contains("caught the story broke@1"));
}

// Destroying the host stops the routine inside its own step; what it throws next is not lost.
TEST_F(RoutineTest, ExceptionAfterTheHostDestroyedItselfStillReachesTheLog) {
    testsupport::LogCapture log;
    host.StartRoutine(host.DestroysItsHostThenThrows());
    scene.Frame(kDt);
    scene.Frame(kDt);

    // With the host gone the message can name neither class nor object, but it keeps the text of
    // the exception.
    EXPECT_THAT(log.Messages(),
                ElementsAre("a routine of a destroyed behaviour threw: the host is gone"));
    EXPECT_EQ(scene.GetScheduler().LiveCount(), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsAnErrorAndRunsNothing) {
    testsupport::LogCapture quiet;
    host.Object().SetActive(false);
    // An active host would run the first step inside this call, so an empty journal shows that not
    // even that step ran.
    RoutineHandle handle = host.StartRoutine(host.Frames(1));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(TakeJournal().empty());
}

}  // namespace
}  // namespace stage
