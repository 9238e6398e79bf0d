#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Guarded.h"
#include "engine/core/Scene.h"
#include "tests/engine/core/Probe.h"
#include "tests/support/LogCapture.h"

namespace stage {
namespace {

using testing::Probe;

constexpr double kFrameDelta = 1.0 / 60;

class GuardedTest : public ::testing::Test {
protected:
    // One whole life of three behaviours side by side, the middle one given `fault` in the hook
    // `faultyHook`: created, two frames, its parent deactivated and activated again, one more
    // frame, destroyed, and the frame after.
    std::vector<std::string> Life(std::function<void(Probe&)> Probe::*faultyHook,
                                  std::function<void(Probe&)> fault) {
        std::vector<std::string> journal;
        Scene scene;
        SceneObject& stage = scene.CreateObject("Stage");
        scene.CreateObject("Before", &stage).AddBehaviour<Probe>(journal, "before");
        // Built before it is attached: Awake and OnEnable run within the attaching call.
        auto faulty = std::make_unique<Probe>(journal, "faulty");
        if (faultyHook) (*faulty).*faultyHook = std::move(fault);
        scene.CreateObject("Faulty", &stage).Attach(std::move(faulty));
        scene.CreateObject("After", &stage).AddBehaviour<Probe>(journal, "after");
        scene.Frame(kFrameDelta);
        scene.Frame(kFrameDelta);
        stage.SetActive(false);
        stage.SetActive(true);
        scene.Frame(kFrameDelta);
        scene.Destroy(stage);
        scene.Frame(kFrameDelta);
        return journal;
    }

    testsupport::LogCapture log;
};

TEST_F(GuardedTest, AHookThatThrowsIsLoggedAndEveryLifeGoesOnAsIfItHadReturned) {
    const std::vector<std::string> healthy = Life(nullptr, {});
    ASSERT_TRUE(log.Lines().empty()) << log.All();

    struct Hook {
        std::string Name;
        std::function<void(Probe&)> Probe::*Action;
    };
    const Hook hooks[] = {{"Awake", &Probe::OnAwake},
                          {"OnEnable", &Probe::OnEnabled},
                          {"Start", &Probe::OnStarted},
                          {"Update", &Probe::OnUpdated},
                          {"LateUpdate", &Probe::OnLateUpdated},
                          {"OnDisable", &Probe::OnDisabled},
                          {"OnDestroy", &Probe::OnDestroyed}};
    struct Fault {
        const char* Name;
        std::function<void(Probe&)> Throw;
        std::string Logged;
    };
    const Fault faults[] = {
        {"a std::exception", [](Probe&) { throw std::runtime_error("the lamp went out"); },
         " threw: the lamp went out"},
        {"anything else", [](Probe&) { throw 42; },
         " threw an exception that is not a std::exception"},
    };

    for (const Hook& hook : hooks) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(hook.Name + " throws " + fault.Name);
            log.Clear();
            std::vector<std::string> journal = Life(hook.Action, fault.Throw);

            // The same life for all three, hook for hook: the behaviours beside it were still
            // called in that phase, the next frames ran, and the faulty one kept every later
            // hook (a throwing Awake is still enabled, started, updated and destroyed).
            EXPECT_EQ(journal, healthy);

            // One exception line for each call that threw, naming the hook, the behaviour's
            // type and its object's path.
            auto calls = std::count(journal.begin(), journal.end(), "faulty." + hook.Name);
            ASSERT_GT(calls, 0);
            const std::vector<testsupport::LogCapture::Line> lines = log.Lines();
            ASSERT_EQ(lines.size(), size_t(calls));
            for (const testsupport::LogCapture::Line& line : lines) {
                EXPECT_EQ(line.Kind, LogKind::Exception);
                EXPECT_EQ(line.Message, hook.Name + " of Probe on 'Stage/Faulty'" + fault.Logged);
            }
        }
    }
}

TEST_F(GuardedTest, AnUpdateThatDestroysItsOwnObjectAndThenThrowsEndsOnlyThatBehaviour) {
    std::vector<std::string> journal;
    Scene scene;
    Probe& faulty = scene.CreateObject("Faulty").AddBehaviour<Probe>(journal, "faulty");
    faulty.OnUpdated = [](Probe& self) {
        self.GetScene().Destroy(self.Object());
        throw std::runtime_error("gone");
    };
    scene.CreateObject("After").AddBehaviour<Probe>(journal, "after");
    scene.Frame(kFrameDelta);
    scene.Frame(kFrameDelta);

    EXPECT_EQ(std::count(journal.begin(), journal.end(), "faulty.Update"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "faulty.OnDestroy"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after.Update"), 2);
    const std::vector<testsupport::LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "Update of Probe on 'Faulty' threw: gone");
}

TEST_F(GuardedTest, TheLogNamesWhoTheCallWasMadeFor) {
    std::vector<std::string> journal;
    Scene scene;
    SceneObject& panel = scene.CreateObject("Panel", &scene.CreateObject("Canvas"));
    Probe& probe = panel.AddBehaviour<Probe>(journal, "probe");

    struct Case {
        const Entity* Who;
        std::string Logged;
    };
    const Case cases[] = {
        {&probe, "a reaction of Probe on 'Canvas/Panel' threw: no"},
        {&panel, "a reaction on 'Canvas/Panel' threw: no"},
        {nullptr, "a reaction threw: no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Logged);
        log.Clear();
        EXPECT_FALSE(Guarded(c.Who, "a reaction", [] { throw std::logic_error("no"); }));
        const std::vector<testsupport::LogCapture::Line> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Message, c.Logged);
        EXPECT_EQ(lines[0].Kind, LogKind::Exception);
    }

    log.Clear();
    int calls = 0;
    EXPECT_TRUE(Guarded(&probe, "a reaction", [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

}  // namespace
}  // namespace stage
