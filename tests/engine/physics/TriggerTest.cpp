/*
 * Drives boxes into and out of one another in a 2D world without gravity and checks which trigger
 * hooks each side hears, how often, and in which phase and frame. Each box carries a TriggerProbe,
 * which writes a line to the fixture's journal and then runs an action the test may have hung on
 * that hook, such as destroying the other box. PhaseMarker tells the probe which phase is running.
 * The tests then compare the journal with the expected contacts, usually sorted, because the order
 * in which the two sides of one contact are told is not fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/support/LogCapture.h"

namespace stage {
namespace {

// One frame of this length takes one physics step, so frame counts below can be read as step
// counts. A speed of 2 moves a box by 0.04 per frame.
constexpr float kTriggerStep = 0.02f;

// Names just the phases that matter to these tests. A hook called in another phase is journalled
// as "other" and fails the comparison with a readable value.
const char* PhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Input:
            return "Input";
        case FramePhase::Physics:
            return "Physics";
        case FramePhase::Update:
            return "Update";
        case FramePhase::LateUpdate:
            return "LateUpdate";
        default:
            return "other";
    }
}

// Added before the physics world, so that during the world's work in a phase it names that
// phase.
class PhaseMarker : public System {
public:
    // Reads as "other" until the first frame runs. Outside a frame it keeps the last phase that
    // was announced.
    FramePhase Current = FramePhase::Reclaim;
    void OnPhase(FramePhase phase) override { Current = phase; }
};

// One hook call, written down as text at the time of the call, so it can still be compared after
// the objects are gone.
struct Record {
    std::string Line;  // "mover.Enter(item)"
    std::string Phase;
    // The scene's frame count during the call, which lets a test prove that an exit came in the
    // very frame that caused it.
    uint64_t Frame;
};

// Journals its object's trigger hooks and runs test actions from inside them.
class TriggerProbe : public Behaviour {
    STAGE_BEHAVIOUR(TriggerProbe, Behaviour)

public:
    // Keeps references to the fixture's journal and marker, so the probes of a test share one
    // journal and their lines stand in the order of delivery.
    TriggerProbe(std::vector<Record>& journal, const PhaseMarker& marker)
        : _journal(journal), _marker(marker) {}

    // Actions are optional; an empty function is skipped. They run inside the hook, while the
    // world is still delivering contacts.
    std::function<void(SceneObject&other)> OnEnter, OnExit;
    std::function<void()> OnUpdated, OnLateUpdated;

    // The line is written before the action runs, because the action may destroy this very object
    // or throw, and the call must be on record either way.
    void OnTriggerEnter2D(SceneObject& other) override {
        Write("Enter", other);
        if (OnEnter) OnEnter(other);
    }
    void OnTriggerExit2D(SceneObject& other) override {
        Write("Exit", other);
        if (OnExit) OnExit(other);
    }

protected:
    // Gives tests a place to change the scene outside the physics phase; LateUpdate does the same
    // for the later phase.
    void Update() override {
        if (OnUpdated) OnUpdated();
    }
    void LateUpdate() override {
        if (OnLateUpdated) OnLateUpdated();
    }

private:
    // Reads the name of the other object even when it has been destroyed. That works only while
    // the exit is delivered before the object's memory is reclaimed, so these tests depend on that
    // order too. The mark ", destroyed" makes such a line differ from an ordinary exit.
    void Write(const char* hook, SceneObject& other) {
        _journal.push_back({Object().Name() + "." + hook + "(" + other.Name() +
                                (other.IsAlive() ? "" : ", destroyed") + ")",
                            PhaseName(_marker.Current),
                            Object().GetScene().GetTime().FrameCount()});
    }

    std::vector<Record>& _journal;
    const PhaseMarker& _marker;
};

// The members are initialised in the order written: the scene has to exist first, and the marker
// must be added ahead of the physics world. Gravity is zero, so boxes move only by the velocity or
// position a test gives them.
class Triggers : public ::testing::Test {
protected:
    Scene scene;
    PhaseMarker& marker = scene.AddSystem<PhaseMarker>();
    Physics2D& physics = scene.AddSystem<Physics2D>(scene, Physics2DSettings{.Gravity = {0, 0}});
    std::vector<Record> journal;

    // A unit box that moves with its body, or stands still when `type` is Static (no body).
    SceneObject& MakeBox(std::string name, Vec2 position, BodyType2D type, bool trigger) {
        SceneObject& object = scene.CreateObject(std::move(name));
        object.GetTransform().SetPosition(Vec3(position));
        // A Static box gets no Rigidbody2D at all and consists of a collider alone, which is how
        // scenery and items are built here.
        if (type != BodyType2D::Static) object.AddBehaviour<Rigidbody2D>().BodyType = type;
        object.AddBehaviour<BoxCollider2D>().IsTrigger = trigger;
        object.AddBehaviour<TriggerProbe>(journal, marker);
        return object;
    }
    // Get finds the first probe on the object, which matters in the last test, where one box has
    // two. The object must have a probe, since the result is dereferenced unchecked.
    TriggerProbe& Probe(SceneObject& object) { return *object.Get<TriggerProbe>(); }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kTriggerStep);
    }
    // Keeps the order of delivery; tests that don't care about that order sort the copy.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const Record& record : journal)
            lines.push_back(record.Line);
        return lines;
    }
    // Compares whole lines, so "mover.Exit(item)" does not count "mover.Exit(item, destroyed)".
    size_t Count(const std::string& line) const {
        return size_t(std::count_if(journal.begin(), journal.end(),
                                    [&](const Record& r) { return r.Line == line; }));
    }
};

// Mover is the type of the solid box that travels, Item that of the trigger it passes through.
struct PassCase {
    const char* Name;
    BodyType2D Mover;
    BodyType2D Item;  // Static: a collider without a body
};
void PrintTo(const PassCase& c, std::ostream* out) {
    *out << c.Name;
}

class PassThrough : public Triggers, public ::testing::WithParamInterface<PassCase> {};

// Box2D itself makes contacts only when a dynamic body takes part; the kinematic rows check the
// world's own overlap test.
TEST_P(PassThrough, EnterAndExitOnceEachInThePhysicsPhase) {
    SceneObject& item = MakeBox("item", {0, 0}, GetParam().Item, true);
    SceneObject& mover = MakeBox("mover", {-3, 0}, GetParam().Mover, false);
    mover.Get<Rigidbody2D>()->SetVelocity({2, 0});
    RunFrames(150);  // from x = -3 to x = 3; the boxes overlap while -1 < x < 1 (frames 50 to 100)

    // Sorting puts both of the item's lines ahead of the mover's and takes out the order in which
    // the sides were told.
    std::vector<std::string> lines = Lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"item.Enter(mover)", "item.Exit(mover)",
                                               "mover.Enter(item)", "mover.Exit(item)"}));
    for (const Record& record : journal)
        EXPECT_EQ(record.Phase, "Physics") << record.Line;
    // Must hold before the entries are indexed below.
    ASSERT_EQ(journal.size(), 4u);
    // Entered after about one second of travel and left about a second later.
    uint64_t enter = std::min(journal[0].Frame, journal[1].Frame);
    // The journal itself is unsorted, so its first two records are the enters and its last two the
    // exits.
    uint64_t exit = std::min(journal[2].Frame, journal[3].Frame);
    // The boxes touch when the mover has gone from x = -3 to -1, which is 2 / 0.04 = 50 steps, and
    // part at x = 1 after 100. Three frames of slack allow for the exact step in which an overlap
    // is noticed.
    EXPECT_NEAR(double(enter), 50, 3);
    EXPECT_NEAR(double(exit), 100, 3);
    (void)item;
}

// Two of the four rows have a kinematic body against a static or another kinematic one.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PassThrough,
    ::testing::Values(
        PassCase{"DynamicThroughStatic", BodyType2D::Dynamic, BodyType2D::Static},
        PassCase{"KinematicThroughStatic", BodyType2D::Kinematic, BodyType2D::Static},
        PassCase{"KinematicThroughKinematic", BodyType2D::Kinematic, BodyType2D::Kinematic},
        PassCase{"DynamicThroughKinematic", BodyType2D::Dynamic, BodyType2D::Kinematic}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Triggers, SolidContactsAndStaticPairsReportNothing) {
    MakeBox("wall", {0, 0}, BodyType2D::Static, false);
    // The post is a trigger that overlaps the wall, but neither has a body, so the pair stays
    // silent. It spans x 0 to 1, out of reach of a ball that stops at the wall.
    MakeBox("post", {0.5f, 0}, BodyType2D::Static, true);
    SceneObject& ball = MakeBox("ball", {-3, 0}, BodyType2D::Dynamic, false);
    ball.Get<Rigidbody2D>()->SetVelocity({2, 0});
    RunFrames(100);
    EXPECT_EQ(Lines(), std::vector<std::string>{}) << "a solid hit or two static colliders";
    // Unhindered, the ball would be at x = 1 after 100 frames. It should stop near x = -1, where
    // its right edge meets the wall's left edge at -0.5.
    EXPECT_LT(ball.GetTransform().Position().x, -0.9f) << "the wall did not stop the ball";
}

// The character touches an item and retires it at once (as an item whose story has run).
TEST_F(Triggers, DeactivatingTheOtherSideInsideEnterDeliversItsExitInTheSamePhase) {
    SceneObject& item = MakeBox("item", {0, 0}, BodyType2D::Static, true);
    SceneObject& mover = MakeBox("mover", {-2, 0}, BodyType2D::Kinematic, false);
    mover.Get<Rigidbody2D>()->SetVelocity({2, 0});
    // The mover is halted first so that it still stands in the item when the item is switched on
    // again further down. Deactivating the item here changes the world's contacts while it is
    // delivering them.
    Probe(mover).OnEnter = [&](SceneObject& other) {
        mover.Get<Rigidbody2D>()->SetVelocity({0, 0});
        other.SetActive(false);
    };
    // Contact begins after about 25 frames, when the mover has gone from x = -2 to -1; the
    // remaining frames would reveal a late or repeated exit.
    RunFrames(60);

    EXPECT_EQ(Count("mover.Enter(item)"), 1u);
    EXPECT_EQ(Count("mover.Exit(item)"), 1u);
    // Whether the item heard the Enter depends on which side was told first; it hears an Exit
    // exactly when it heard the Enter, though it is inactive by then.
    EXPECT_EQ(Count("item.Enter(mover)"), Count("item.Exit(mover)"));
    // The exit may not wait for the next step or the next phase: each record carries the frame of
    // the first enter.
    for (const Record& record : journal) {
        EXPECT_EQ(record.Phase, "Physics") << record.Line;
        EXPECT_EQ(record.Frame, journal[0].Frame) << record.Line;
    }

    // Back while the mover still stands in it: a new contact.
    journal.clear();
    // Without this the hook would deactivate the item again on the new contact and add exits to
    // the journal.
    Probe(mover).OnEnter = nullptr;
    item.SetActive(true);
    RunFrames(2);
    std::vector<std::string> lines = Lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"item.Enter(mover)", "mover.Enter(item)"}));
}

TEST_F(Triggers, DestroyingEitherSideInsideEnterIsSafeAndTheSurvivorHearsTheExit) {
    // Both rounds share one scene, so the second also shows that the first left nothing behind
    // that disturbs it.
    for (bool destroySelf : {false, true}) {
        SCOPED_TRACE(destroySelf ? "the receiver destroys itself"
                                 : "the receiver destroys the other");
        journal.clear();
        SceneObject& item = MakeBox("item", {0, 0}, BodyType2D::Static, true);
        SceneObject& mover = MakeBox("mover", {-2, 0}, BodyType2D::Dynamic, false);
        mover.Get<Rigidbody2D>()->SetVelocity({2, 0});
        // With destroySelf the mover destroys the object that owns the probe whose hook is still
        // running, the harder of the two cases.
        SceneObject& victim = destroySelf ? mover : item;
        Probe(mover).OnEnter = [&](SceneObject&) { scene.Destroy(victim); };
        RunFrames(60);

        const std::string survivor = destroySelf ? "item" : "mover";
        const std::string dead = destroySelf ? "mover" : "item";
        // Two counts are compared and not a fixed number, because the survivor may not have been
        // told of the enter before the victim was destroyed. An exit has to match an enter it
        // really heard.
        EXPECT_EQ(Count(survivor + ".Exit(" + dead + ", destroyed)"),
                  Count(survivor + ".Enter(" + dead + ")"));
        EXPECT_EQ(Count(dead + ".Exit(" + survivor + ")"), 0u) << "a destroyed behaviour heard on";
        EXPECT_EQ(Count("mover.Enter(item)"), 1u);
        // Here the survivor is the mover, whose enter is certain because its own hook did the
        // destroying, so the exit must come exactly once.
        if (!destroySelf) {
            EXPECT_EQ(Count("mover.Exit(item, destroyed)"), 1u);
        }
        // Removes the survivor as well, so that the next round begins with an empty world and the
        // final body count can be 0.
        scene.Destroy(destroySelf ? item : mover);
        RunFrames(1);
    }
    EXPECT_EQ(physics.BodyCount(), 0u);
}

enum class Removal { Deactivate, Destroy, DisableCollider };
// Says how a touching object is taken out of contact, which side it is, and during which phase.
struct RemovalCase {
    const char* Name;
    Removal How;
    bool RemoveMover;   // else the item
    bool InLateUpdate;  // else in Update
};
void PrintTo(const RemovalCase& c, std::ostream* out) {
    *out << c.Name;
}

class RemovedOutsidePhysics : public Triggers, public ::testing::WithParamInterface<RemovalCase> {};

// Exits caused by game code arrive at the end of the phase that caused them, while a destroyed
// object can still be read.
TEST_P(RemovedOutsidePhysics, ExitArrivesAtTheEndOfThatPhase) {
    const RemovalCase& c = GetParam();
    // The boxes span x -0.5 to 0.5 and 0 to 1, so they overlap from the start and a few frames are
    // enough for both enters.
    SceneObject& item = MakeBox("item", {0, 0}, BodyType2D::Static, true);
    SceneObject& mover = MakeBox("mover", {0.5f, 0}, BodyType2D::Dynamic, false);
    RunFrames(3);
    ASSERT_EQ(journal.size(), 2u) << "both sides entered";
    journal.clear();

    SceneObject& removed = c.RemoveMover ? mover : item;
    // The hook runs in each frame but the removal must happen once, so the lambda carries its own
    // flag. It has to be mutable to change that flag, and the flag lives on in the copy stored in
    // the probe.
    std::function<void()> remove = [&, done = false]() mutable {
        if (done) return;
        done = true;
        if (c.How == Removal::Deactivate) removed.SetActive(false);
        if (c.How == Removal::Destroy) scene.Destroy(removed);
        if (c.How == Removal::DisableCollider) removed.Get<BoxCollider2D>()->SetEnabled(false);
    };
    // The action is hung on the side that stays, so the object that causes the exit is not the one
    // being removed.
    TriggerProbe& host = Probe(c.RemoveMover ? item : mover);
    (c.InLateUpdate ? host.OnLateUpdated : host.OnUpdated) = remove;
    // The removal happens in the first of the frames that follow, and the exit must carry that
    // frame's number. The two frames after it would show an exit that was late or delivered twice.
    uint64_t frame = scene.GetTime().FrameCount() + 1;
    RunFrames(3);

    const std::string kept = c.RemoveMover ? "item" : "mover";
    const std::string gone = c.RemoveMover ? "mover" : "item";
    const std::string tail = c.How == Removal::Destroy ? ", destroyed)" : ")";
    std::vector<std::string> expected{kept + ".Exit(" + gone + tail};
    // A deactivated object or one with a disabled collider still hears the exit itself; a
    // destroyed one hears nothing more.
    if (c.How != Removal::Destroy) expected.push_back(gone + ".Exit(" + kept + ")");
    std::vector<std::string> lines = Lines();
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    for (const Record& record : journal) {
        // Physics runs before these phases, so an exit left for the next step would be recorded as
        // "Physics" and in a later frame.
        EXPECT_EQ(record.Phase, c.InLateUpdate ? "LateUpdate" : "Update") << record.Line;
        EXPECT_EQ(record.Frame, frame) << record.Line;
    }
}

// Deactivation and destruction are each tried on both sides and in both phases, though not in
// every combination; disabling the collider is tried on the item in Update.
INSTANTIATE_TEST_SUITE_P(
    Removals, RemovedOutsidePhysics,
    ::testing::Values(RemovalCase{"DeactivateItem", Removal::Deactivate, false, false},
                      RemovalCase{"DeactivateMover", Removal::Deactivate, true, true},
                      RemovalCase{"DestroyItem", Removal::Destroy, false, true},
                      RemovalCase{"DestroyMover", Removal::Destroy, true, false},
                      RemovalCase{"DisableItemCollider", Removal::DisableCollider, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Triggers, ResizingATriggerKeepsItsContactUntilItNoLongerOverlaps) {
    SceneObject& item = MakeBox("item", {0, 0}, BodyType2D::Static, true);
    // The mover's left edge is at 0.8 - 0.5 = 0.3 and the item's right edge at 0.5, so they
    // overlap by 0.2.
    MakeBox("mover", {0.8f, 0}, BodyType2D::Kinematic, false);
    RunFrames(2);
    ASSERT_EQ(journal.size(), 2u);

    // A pulsing item: the contact goes on.
    for (int i = 0; i < 10; ++i) {
        // The item's half width alternates between 0.5 and 0.6, always past the mover's edge at
        // 0.3. A resize that rebuilt the contact would show here as an extra exit and enter.
        item.GetTransform().SetLocalScale(Vec3(i % 2 ? 1.2f : 1.0f, 1, 1));
        RunFrames(1);
    }
    // Now the collider's own size changes and not the transform. With the scale left at 1.2 the
    // half width is 1.2 * 1.2 / 2 = 0.72, so the contact still holds.
    item.Get<BoxCollider2D>()->Size = {1.2f, 1};
    RunFrames(2);
    EXPECT_EQ(journal.size(), 2u) << journal.back().Line;

    // Shrunk away from the mover (its left edge is at 0.3).
    item.GetTransform().SetLocalScale({0.4f, 1, 1});
    // Scale and size multiply: 0.4 * 1.2 / 2 = 0.24, which falls short of the mover's edge at 0.3,
    // so the contact ends.
    RunFrames(2);
    std::vector<std::string> lines = Lines();
    // Skips the two enters from the start of the test and sorts just the exits.
    std::sort(lines.begin() + 2, lines.end());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"item.Exit(mover)", "mover.Exit(item)"}));
}

TEST_F(Triggers, MovingAStaticTriggerByCodeStartsAndEndsContacts) {
    SceneObject& item = MakeBox("item", {5, 0}, BodyType2D::Static, true);
    MakeBox("mover", {0, 0}, BodyType2D::Dynamic, false);
    RunFrames(2);
    EXPECT_TRUE(journal.empty());
    // The item has no body and no velocity, so the world has to notice the changed transform by
    // itself. At x = 0.2 it overlaps the mover, and moving it back to 5 must end the contact even
    // though nothing else moved.
    item.GetTransform().SetPosition({0.2f, 0, 0});
    RunFrames(2);
    EXPECT_EQ(Count("mover.Enter(item)"), 1u);
    item.GetTransform().SetPosition({5, 0, 0});
    RunFrames(2);
    EXPECT_EQ(Count("mover.Exit(item)"), 1u);
}

TEST_F(Triggers, ManualStepDeliversBeforeItReturns) {
    // No frame runs in this test, so delivery cannot lean on the phases of a frame; the enter has
    // to be in the journal when Simulate returns. The second step must not report the same contact
    // again.
    physics.SetAutoSimulation(false);
    MakeBox("item", {0, 0}, BodyType2D::Static, true);
    MakeBox("mover", {0.5f, 0}, BodyType2D::Kinematic, false);
    physics.Simulate(kTriggerStep);
    physics.Simulate(kTriggerStep);
    EXPECT_EQ(Count("mover.Enter(item)"), 1u);
}

// A character walking to and fro past things begins and ends the same contacts again and again;
// every pass is told the same, whatever entries the world keeps from earlier contacts.
TEST_F(Triggers, WalkingToAndFroPastTriggersEntersAndLeavesEachOncePerPass) {
    // A unit mover touches these items while its x is within 1 of theirs: 1 to 3, 4 to 6 and 7 to
    // 9. The gaps between the ranges mean that one item is left before the next is entered.
    for (float x : {2.0f, 5.0f, 8.0f})
        MakeBox("item" + std::to_string(int(x)), {x, 0}, BodyType2D::Static, true);
    SceneObject& mover = MakeBox("mover", {0, 0}, BodyType2D::Kinematic, false);
    std::vector<std::vector<std::string>> passes;
    for (int pass = 0; pass < 4; ++pass) {
        journal.clear();
        for (int step = 1; step <= 100; ++step) {
            // Even passes walk from 0.1 to 10 and odd ones from 9.9 back to 0. Both ends are clear
            // of the items, so no contact is carried from one pass into the next, and steps of 0.1
            // are too short to jump over an item.
            float x = pass % 2 == 0 ? step * 0.1f : 10 - step * 0.1f;
            mover.GetTransform().SetPosition({x, 0, 0});
            RunFrames(1);
        }
        std::vector<std::string> lines;
        // Keeps the mover's own lines, whose order along the walk is fixed, and drops the items'
        // lines, which may come before or after them.
        for (const std::string& line : Lines())
            if (line.starts_with("mover.")) lines.push_back(line);
        passes.push_back(lines);
    }
    EXPECT_EQ(passes[0], (std::vector<std::string>{"mover.Enter(item2)", "mover.Exit(item2)",
                                                   "mover.Enter(item5)", "mover.Exit(item5)",
                                                   "mover.Enter(item8)", "mover.Exit(item8)"}));
    // Passes in the same direction must match exactly, so a contact remembered from an earlier
    // pass may neither hide an enter nor add one.
    EXPECT_EQ(passes[2], passes[0]);
    EXPECT_EQ(passes[1], (std::vector<std::string>{"mover.Enter(item8)", "mover.Exit(item8)",
                                                   "mover.Enter(item5)", "mover.Exit(item5)",
                                                   "mover.Enter(item2)", "mover.Exit(item2)"}));
    EXPECT_EQ(passes[3], passes[1]);
}

// A faulty trigger hook must not cost the other behaviours their contacts, nor the frame.
TEST_F(Triggers, AHookThatThrowsIsLoggedAndTheOthersStillHearTheirs) {
    // Logged is the whole expected message, which names the hook, the behaviour's type and the
    // object, followed by what() when there is one.
    struct Case {
        const char* Name;
        bool ThrowsOnEnter;
        std::function<void()> Throw;
        std::string Logged;
    };
    const Case cases[] = {
        {"enter, a std::exception", true, [] { throw std::runtime_error("slipped"); },
         "OnTriggerEnter2D of TriggerProbe on 'mover' threw: slipped"},
        {"exit, anything else", false, [] { throw 7; },
         "OnTriggerExit2D of TriggerProbe on 'mover' threw an exception that is not a "
         "std::exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made afresh for each case, so the log lines counted below belong to this case alone.
        testsupport::LogCapture log;
        journal.clear();
        SceneObject& item = MakeBox("item", {0, 0}, BodyType2D::Static, true);
        SceneObject& mover = MakeBox("mover", {-3, 0}, BodyType2D::Kinematic, false);
        // The faulty probe is the first of two on the mover.
        mover.AddBehaviour<TriggerProbe>(journal, marker);
        // The probe stores a copy of this lambda, which refers to the case. The mover is destroyed
        // at the end of the round, while the case still exists.
        auto throws = [&c](SceneObject&) { c.Throw(); };
        (c.ThrowsOnEnter ? Probe(mover).OnEnter : Probe(mover).OnExit) = throws;
        mover.Get<Rigidbody2D>()->SetVelocity({2, 0});
        // Long enough for the mover to pass through the item and out again, from x = -3 to 3, so
        // that enter and exit both happen.
        RunFrames(150);
        const std::vector<testsupport::LogCapture::Line> logged = log.Lines();

        // Both probes of the mover heard the whole contact, and so did the item.
        EXPECT_EQ(Count("mover.Enter(item)"), 2u);
        // The throwing probe is counted too, since it writes its line before it runs the action.
        EXPECT_EQ(Count("mover.Exit(item)"), 2u);
        EXPECT_EQ(Count("item.Exit(mover)"), 1u);
        // Checked before the first entry is read. One faulty call must give one log line, not one
        // for each probe.
        ASSERT_EQ(logged.size(), 1u) << log.All();
        EXPECT_EQ(logged[0].Message, c.Logged);
        EXPECT_EQ(logged[0].Kind, LogKind::Exception);
        scene.Destroy(mover);
        scene.Destroy(item);
    }
}

}  // namespace
}  // namespace stage
