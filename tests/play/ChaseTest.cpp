// The climb up the tower, played through the built game from its section: the story starts the
// chase, which plays by itself, waits for its end, hides it and goes on to the lamp room. What
// happened is read back from the transcript the run wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "engine/core/Log.h"
#include "tests/support/PlaySession.h"

namespace {

class ChaseTest : public testsupport::PlayWorld {
protected:
    ChaseTest() : PlayWorld("novels-chase-play") {}

    // The transcript's lines, each cut to what follows its time ("event":...), and their times.
    void Play(const std::string& script) {
        CommandLine options = testsupport::HeadlessRun(folder.Path());
        options.MaxFrames = 8000;
        options.InputPath = std::string(NOVELS_PLAY_FIXTURES "/") + script;
        options.StartChapter = 1;
        options.StartSection = 3;
        run = testsupport::PlayRun(options);
    }
    size_t IndexOf(std::string_view part) const { return run.IndexOf(part); }

    testsupport::RunEvents run;
    std::vector<std::string>& events = run.Events;
    std::vector<double>& times = run.Times;
};

TEST_F(ChaseTest, TheStoryStartsTheChaseWaitsForItsEndHidesItAndGoesOnToTheLamp) {
    Play("Chase.txt");
    ASSERT_FALSE(events.empty());

    // In order: the climb's section and scene, its lines before the chase, the chase from start
    // to end, the lines after it, then the chase hidden, the scene left and the lamp room's
    // section entered.
    const size_t section = IndexOf(R"("event":"section","chapter":1,"section":3)");
    const size_t scene = IndexOf(R"("type":"LoadScene")");
    const size_t before = IndexOf("A gull's got in through the broken pane.");
    const size_t started = IndexOf(R"("event":"minigame","state":"started")");
    const size_t waiting = IndexOf(R"("type":"WaitMiniGameOver")");
    const size_t ended = IndexOf(R"("event":"minigame","state":"ended")");
    const size_t after = IndexOf("Out through the hatch");
    const size_t left = IndexOf(R"("type":"LeaveScene")");
    const size_t light = IndexOf(R"("event":"section","chapter":1,"section":4)");
    const std::vector<size_t> order = {section, scene, before, started, waiting,
                                       ended,   after, left,   light};
    for (size_t i = 0; i < order.size(); ++i)
        ASSERT_LT(order[i], events.size()) << "event " << i << " of the climb is missing";
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The second MiniGameActive (hiding the chase) comes after the last line and before leaving.
    size_t stops = 0;
    for (size_t i = ended; i < left; ++i)
        if (events[i].find(R"("type":"MiniGameActive")") != std::string::npos) ++stops;
    EXPECT_EQ(stops, 1u);
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(),
                      [](const std::string& e) { return e.starts_with(R"("event":"minigame")"); }),
        2);

    // The chase runs as tuned: 20 to 40 seconds, crossing at least two rising phases (each ends
    // with the log's line) and one catch-up.
    const double lasted = times[ended] - times[started];
    EXPECT_GE(lasted, 20);
    EXPECT_LE(lasted, 40);
    EXPECT_GE(log.Mentioning("change to MainPlayerDown----------------------"), 2);
    EXPECT_TRUE(
        log.Messages({stage::LogKind::Error, stage::LogKind::Assert, stage::LogKind::Exception})
            .empty())
        << log.All();
    EXPECT_EQ(IndexOf(R"("event":"warning")"), events.size());
}

}  // namespace
