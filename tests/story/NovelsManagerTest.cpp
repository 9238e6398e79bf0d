/*
 * Drives NovelsManager through small stories and checks which sections it plays, when it writes a
 * checkpoint and how it gives way to a newer runner. ProbeNode is the observer: each run adds the
 * position in the record and the stored one to the list behind Visits(), which the tests compare
 * with the expected walk. A story must be set as the NovelsConfig instance before Install, which
 * plays at once up to the first node that waits; after that the tests step the scene by hand. The
 * last two tests give the runner a timeline player and pause it, first by call and then by a
 * signal marker.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "engine/core/Scene.h"
#include "engine/timeline/SignalReceiver.h"
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TimelinePlayer.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story/NovelsSectionData.h"
#include "tests/game/GameTestSupport.h"

namespace {

using Position = std::pair<int32_t, int32_t>;

// What a node saw when it ran: the position in the record, and the stored one (if any).
struct Visit {
    // Taken from the record in memory, so it shows what was recorded before the node ran.
    Position At;
    // Empty while nothing is stored under "Save". Next to At it tells a written checkpoint from a
    // position that is held in memory alone.
    std::optional<Position> Stored;
    bool operator==(const Visit&) const = default;
};

// Shared by all probe nodes, which come out of loaded sections and have no link to the test. The
// list outlives a test, so SetUp clears it, and tests that loop over cases clear it for each case.
std::vector<Visit>& Visits() {
    static std::vector<Visit> visits;
    return visits;
}

// A node that notes the story position it runs at, then waits its frames.
class ProbeNode : public Novels::INovelsNode {
public:
    // With 0 the loop in Run is skipped, so the node ends without waiting for a frame.
    int Frames = 0;

    stage::Routine Run() const override {
        SaveManager& saves = *SaveManager::Instance();
        Visit visit{{saves.Cfg->ChapterIndex, saves.Cfg->SectionIndex}, std::nullopt};
        // Parsed from the stored text and not read from Cfg, so it shows what was really written
        // at this moment.
        if (auto text = saves.Store().Get("Save")) {
            std::vector<std::string> problems;
            auto stored = SaveConfig::FromJson(*text, SaveConfig{}, problems);
            visit.Stored = Position{stored->ChapterIndex, stored->SectionIndex};
        }
        // Added before the wait, so a visit is listed as soon as its node starts, even if the node
        // never gets to its end.
        Visits().push_back(visit);
        for (int i = 0; i < Frames; ++i)
            co_await stage::NextFrame();
    }

    STAGE_RECORD(ProbeNode, Novels::INovelsNode) { STAGE_FIELD(Frames); }
};
STAGE_REGISTER(ProbeNode);

// Leaves out the stored half of each visit, for tests in which just the walk matters.
std::vector<Position> Positions() {
    std::vector<Position> out;
    for (const Visit& visit : Visits())
        out.push_back(visit.At);
    return out;
}

// A story of chapters, each a list of section paths under the fixture's Story/.
std::shared_ptr<NovelsConfig> Story(std::vector<std::vector<std::string>> chapters) {
    auto config = std::make_shared<NovelsConfig>();
    // An empty inner list still makes a chapter, so it counts in the chapter numbers: in
    // {{"Probe"}, {}, {"Probe"}} the last one is chapter 2.
    for (auto& sections : chapters) {
        NovelsConfig::NovelsChapterData chapter;
        for (const std::string& name : sections)
            chapter.SectionNodes.push_back("Story/" + name);
        config->Chapters.push_back(std::move(chapter));
    }
    return config;
}

// A timeline of 4 s whose track "Story" sends "Pause" at `pauseAt`, played by a player on its own
// object that binds that track to the runner's object by name, as story scenes do.
stage::TimelinePlayer& PausingPlayer(stage::Scene& scene, float pauseAt) {
    auto timeline = std::make_shared<stage::Timeline>();
    timeline->Duration = 4;
    auto track = std::make_shared<stage::SignalTrack>();
    track->Name = "Story";
    stage::SignalMarker marker;
    marker.Time = pauseAt;
    marker.Signal = std::string(NovelsManager::PauseSignal);
    track->Markers.push_back(marker);
    timeline->Tracks.push_back(track);

    stage::SceneObject& host = scene.CreateObject("Timeline");
    // Inactive until the fields below are set, so that the player has its asset, its binding and
    // PlayOnAwake in place when the object is activated.
    host.SetActive(false);
    auto& player = host.AddBehaviour<stage::TimelinePlayer>();
    player.Asset = stage::AssetRef<stage::Timeline>(timeline);
    // Nothing plays until a test calls ContineTimeLine, which starts a stopped player.
    player.PlayOnAwake = false;
    // The binding goes by object name, so the runner has to sit on an object called
    // "NovelsManager", the default name in Runner().
    player.SceneBindings["Story"] = "NovelsManager";
    host.SetActive(true);
    return player;
}

class NovelsManagerTest : public gametest::SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        GlobalConfig::SetInstance(std::make_shared<GlobalConfig>());
        Visits().clear();
    }
    void TearDown() override {
        NovelsConfig::SetInstance(nullptr);
        SaveFixture::TearDown();
    }

    // Each call adds another object with its own runner to the same scene. The newest one becomes
    // NovelsManager::Instance().
    NovelsManager& Runner(const std::string& name = "NovelsManager") {
        return scene.CreateObject(name).AddBehaviour<NovelsManager>();
    }
    // Changes the record in memory and writes nothing to the store. Call it before Install when a
    // start position is to come from the record.
    void SetRecord(int32_t chapter, int32_t section) {
        SaveManager::Instance()->Cfg->ChapterIndex = chapter;
        SaveManager::Instance()->Cfg->SectionIndex = section;
    }
    Position Recorded() {
        const SaveConfig& cfg = *SaveManager::Instance()->Cfg;
        return {cfg.ChapterIndex, cfg.SectionIndex};
    }

    testsupport::ScopedResourceRoot runnerRoot{"tests/story/fixtures/runner"};
    // Declared after the resource root and so destroyed before it, but not until TearDown has run.
    stage::Scene scene;
};

TEST_F(NovelsManagerTest, PlaysSectionsInOrderAndCheckpointsOnlyPastTheFirstOfEach) {
    NovelsConfig::SetInstance(Story({{"Probe", "Probe"}, {"Probe", "Probe", "Probe"}}));
    NovelsManager& runner = Runner();
    // The probe sections wait for no frame, so the whole story plays inside this call.
    runner.Install(0, 0);
    // Nothing is stored yet at (0, 1), in chapter 0, nor at (1, 0), the first section of its
    // chapter. From (1, 1) on, the stored position equals the one being played, so the checkpoint
    // is written before the section's nodes run.
    EXPECT_THAT(Visits(),
                testing::ElementsAre(Visit{{0, 0}, {}}, Visit{{0, 1}, {}}, Visit{{1, 0}, {}},
                                     Visit{{1, 1}, Position{1, 1}}, Visit{{1, 2}, Position{1, 2}}));
    // The end of the story ends the routine and nothing else.
    EXPECT_FALSE(runner.MainCoroutine.IsRunning());
    EXPECT_EQ(NovelsManager::Instance(), &runner);
    EXPECT_THAT(Logged(), testing::IsEmpty());
}

TEST_F(NovelsManagerTest, StartPositionsAndTheWalkFromThem) {
    struct Case {
        const char* Name;
        std::vector<std::vector<std::string>> Chapters;
        Position Record;
        // The arguments of Install. A half given as -1 is taken from Record: with the record at
        // (1, 0), a start of {-1, 3} begins at (1, 3).
        Position Start;
        std::vector<Position> Played;
        // Not always the last position played. In the case that starts at (0, 3), going on into
        // the empty chapter 1 sets the section to 0 while the chapter stays 0, which leaves (0,
        // 0).
        Position RecordAfter;
    };
    // A section past the end of its chapter counts as the end of that chapter: {0, 5} with two
    // sections in chapter 0 goes on to (1, 0). In the last chapter there is nothing to go on to,
    // so nothing plays and the record keeps its values.
    const std::vector<Case> cases = {
        {"both from the record; the next chapter starts at 0",
         {{"Probe"}, {"Probe", "Probe", "Probe"}, {"Probe", "Probe"}},
         {1, 2},
         {-1, -1},
         {{1, 2}, {2, 0}, {2, 1}},
         {2, 1}},
        {"the chapter from the record, the section given",
         {{"Probe"}, {"Probe", "Probe", "Probe", "Probe", "Probe"}, {"Probe"}},
         {1, 0},
         {-1, 3},
         {{1, 3}, {1, 4}, {2, 0}},
         {2, 0}},
        {"a chapter with no sections is passed",
         {{"Probe"}, {}, {"Probe"}},
         {0, 0},
         {0, 0},
         {{0, 0}, {2, 0}},
         {2, 0}},
        {"a start section past its chapter goes on with the next chapter",
         {{"Probe", "Probe"}, {"Probe"}},
         {0, 0},
         {0, 5},
         {{1, 0}},
         {1, 0}},
        {"entering a chapter past the recorded one resets the section",
         {{"Probe", "Probe", "Probe", "Probe"}, {}},
         {0, 0},
         {0, 3},
         {{0, 3}},
         {0, 0}},
        {"an explicit start past the story plays nothing",
         {{"Probe"}, {"Probe"}},
         {0, 0},
         {5, 0},
         {},
         {0, 0}},
        {"a given section past the last chapter plays nothing",
         {{"Probe"}, {"Probe", "Probe"}},
         {1, 0},
         {-1, 5},
         {},
         {1, 0}},
        {"a saved section past the last chapter given plays nothing",
         {{"Probe"}, {"Probe", "Probe"}},
         {1, 7},
         {1, -1},
         {},
         {1, 7}},
        {"a saved section past its chapter goes on with the next chapter",
         {{"Probe", "Probe"}, {"Probe"}},
         {0, 9},
         {-1, -1},
         {{1, 0}},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Visits().clear();
        NovelsConfig::SetInstance(Story(c.Chapters));
        SetRecord(c.Record.first, c.Record.second);
        // The runners of earlier cases stay in the scene, but their walks have already ended
        // inside Install.
        Runner().Install(c.Start.first, c.Start.second);
        EXPECT_EQ(Positions(), c.Played);
        EXPECT_EQ(Recorded(), c.RecordAfter);
    }
    // Not even the starts that play nothing are reported. Each of those gives at least one half
    // itself; the next test takes both from the save.
    EXPECT_THAT(Logged(), testing::IsEmpty());
}

// A story shortened since the save would otherwise leave a continuing player on a blank screen.
TEST_F(NovelsManagerTest, ASavedPositionPastTheStoryGoesOnFromItsLastSection) {
    // One position in a chapter that does not exist, one past the sections of chapter 1, and one
    // in the empty chapter 2.
    const Position saved[] = {{4, 0}, {1, 7}, {2, 0}};
    for (Position position : saved) {
        SCOPED_TRACE(testing::PrintToString(position));
        Visits().clear();
        // Each case expects exactly one message, so those of the case before must go.
        log.Clear();
        // The last chapter has no sections, so the story's last section is (1, 1), one chapter
        // earlier.
        NovelsConfig::SetInstance(Story({{"Probe"}, {"Probe", "Probe"}, {}}));
        SetRecord(position.first, position.second);
        Runner().Install(-1, -1);
        EXPECT_EQ(Positions(), (std::vector<Position>{{1, 1}}));
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_THAT(Logged()[0], testing::HasSubstr("past the end of the story"));
    }
}

TEST_F(NovelsManagerTest, ASectionWithNoNodesIsRecordedAndPassedInTheSameStep) {
    NovelsConfig::SetInstance(Story({{"Probe"}, {"Probe", "Empty"}}));
    NovelsManager& runner = Runner();
    runner.Install(1, 0);
    EXPECT_FALSE(runner.MainCoroutine.IsRunning());
    EXPECT_EQ(Recorded(), (Position{1, 1}));
    // No node runs in the empty section, so no visit can show its checkpoint and the store is read
    // directly.
    auto stored = SaveManager::Instance()->Store().Get("Save");
    ASSERT_TRUE(stored);
    EXPECT_THAT(*stored, testing::HasSubstr("\"SectionIndex\":1"));
}

TEST_F(NovelsManagerTest, NodesRunOneAfterAnotherAndEndWithTheRunnersObject) {
    NovelsConfig::SetInstance(Story({{"Wait", "Wait", "Probe"}}));
    NovelsManager& runner = Runner();
    runner.Install(0, 0);
    EXPECT_EQ(Positions(), (std::vector<Position>{{0, 0}}));
    // One frame ends the first wait, and the second section starts within the same frame.
    scene.Frame(0.1);
    EXPECT_EQ(Positions(), (std::vector<Position>{{0, 0}, {0, 1}}));

    // Copied first, because the runner is destroyed along with its object and must not be read
    // afterwards.
    stage::RoutineHandle main = runner.MainCoroutine;
    scene.Destroy(runner.Object());
    EXPECT_FALSE(main.IsRunning());
    // One frame was enough to get past the first wait, so two would have brought a surviving walk
    // to section 2.
    scene.Frame(0.1);
    scene.Frame(0.1);
    EXPECT_EQ(Positions(), (std::vector<Position>{{0, 0}, {0, 1}}));
}

TEST_F(NovelsManagerTest, SectionsThatDoNotLoadAndEmptySlotsAreReportedAndSkipped) {
    NovelsConfig::SetInstance(Story({{"Probe", "Missing", "NotASection", "Holes", "Probe"}}));
    Runner().Install(0, 0);
    // Skipped sections keep their numbers, so the walk goes from 0 to 3. "Holes" is still visited
    // once, as its empty slot does not stop the nodes after it.
    EXPECT_EQ(Positions(), (std::vector<Position>{{0, 0}, {0, 3}, {0, 4}}));

    // Counts the matching lines, so a message logged twice fails the test just as a missing one
    // does.
    auto reported = [this](const std::string& what) {
        const std::vector<std::string> lines = Logged();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(what) != std::string::npos;
        });
    };
    EXPECT_EQ(reported("Story chapter 0, section 1: \"Story/Missing\""), 1);
    EXPECT_EQ(reported("Story chapter 0, section 2: \"Story/NotASection\""), 1);
    EXPECT_EQ(reported("Story chapter 0, section 3 (\"Story/Holes\"): node slot 0 is empty"), 1);
}

TEST_F(NovelsManagerTest, TheNewestRunnerIsTheInstanceWhileItLives) {
    NovelsConfig::SetInstance(Story({{"Wait"}}));
    NovelsManager& older = Runner("Older");
    older.Install(0, 0);
    NovelsManager& newer = Runner("Newer");
    EXPECT_EQ(NovelsManager::Instance(), &newer);
    // The older one plays on.
    EXPECT_TRUE(older.MainCoroutine.IsRunning());
    scene.Destroy(newer.Object());
    // The older runner is still alive, but the instance does not fall back to it.
    EXPECT_EQ(NovelsManager::Instance(), nullptr);
}

// Entering the title from inside the story makes a newer runner while the older one is in a
// section ("Handover": a node that waits a frame, then one more). The older walk still runs the
// rest of that section, then plays no further section: it leaves the checkpoint of the section
// it would have played next, when that one writes one, and ends. The position in memory stays
// the title runner's.
TEST_F(NovelsManagerTest, AWalkThatAnotherRunnerTookOverLeavesTheNextCheckpointAndEnds) {
    struct Case {
        const char* What;
        std::vector<std::vector<std::string>> Chapters;
        // The checkpoint left in the store, which differs from the position in memory: that one
        // ends at (0, 0) in all three cases.
        Position Stored;
    };
    const Case cases[] = {
        {"the next section writes one", {{"Probe"}, {"Probe", "Handover", "Probe"}}, {1, 2}},
        {"the next opens a chapter, which writes none",
         {{"Probe"}, {"Probe", "Handover"}, {"Probe", "Probe"}},
         {1, 1}},
        {"the story ends with the section", {{"Probe"}, {"Probe", "Handover"}}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Visits().clear();
        NovelsConfig::SetInstance(Story(c.Chapters));
        NovelsManager& story = Runner("Story");
        // Starting at (1, 1) writes that checkpoint, so (1, 1) is what remains when the walk
        // writes no further one.
        story.Install(1, 1);
        // The title's runner, as EnterTitle makes it: it records the title section.
        Runner("Title");
        SetRecord(0, 0);
        scene.Frame(0.1);
        scene.Frame(0.1);

        // The second visit is not a section of the title, whose runner is never installed here. It
        // is the later node of "Handover", run by the older walk after SetRecord and so reading
        // (0, 0) from the shared record.
        EXPECT_EQ(Positions(), (std::vector<Position>{{1, 1}, {0, 0}}));
        EXPECT_FALSE(story.MainCoroutine.IsRunning());
        EXPECT_EQ(Recorded(), (Position{0, 0}));
        auto text = SaveManager::Instance()->Store().Get("Save");
        ASSERT_TRUE(text);
        std::vector<std::string> problems;
        std::optional<SaveConfig> stored = SaveConfig::FromJson(*text, SaveConfig{}, problems);
        ASSERT_TRUE(stored);
        EXPECT_EQ((Position{stored->ChapterIndex, stored->SectionIndex}), c.Stored);
        scene.Destroy(story.Object());
        // With the story's runner gone, the instance is the title's. Both are removed so that the
        // next case starts without them.
        scene.Destroy(NovelsManager::Instance()->Object());
    }
    EXPECT_THAT(Logged(), testing::IsEmpty());
}

TEST_F(NovelsManagerTest, TimelinePauseAndContinueDriveTheCurrentPlayer) {
    NovelsManager& runner = Runner();
    runner.PauseTimeLine();
    runner.ContineTimeLine();
    EXPECT_FALSE(runner.IsPlayableOver) << "nothing without a player";

    // The marker at 3 s lies beyond the 1.25 s reached in this test, so the calls alone pause the
    // player.
    stage::TimelinePlayer& player = PausingPlayer(scene, 3);
    runner.CurrentPlayable = &player;
    runner.ContineTimeLine();
    EXPECT_EQ(player.State(), stage::TimelineState::Playing) << "a stopped player plays";
    for (int i = 0; i < 4; ++i)
        scene.Frame(0.25);
    runner.PauseTimeLine();
    EXPECT_TRUE(runner.IsPlayableOver);
    EXPECT_EQ(player.State(), stage::TimelineState::Paused);
    // A frame that passes while paused must leave the time at 1 s, where four frames of 0.25 s
    // have brought it.
    scene.Frame(0.25);
    EXPECT_DOUBLE_EQ(player.Time(), 1);
    runner.ContineTimeLine();
    EXPECT_FALSE(runner.IsPlayableOver);
    scene.Frame(0.25);
    EXPECT_DOUBLE_EQ(player.Time(), 1.25) << "it plays on from where it was paused";

    // A destroyed player reads as none.
    runner.IsPlayableOver = true;
    scene.Destroy(player.Object());
    runner.ContineTimeLine();
    // With a live player the call clears the flag, as seen above. That it is still set shows that
    // the call did nothing.
    EXPECT_TRUE(runner.IsPlayableOver);
}

TEST_F(NovelsManagerTest, APauseSignalToTheRunnersObjectPausesTheStorysTimeline) {
    NovelsManager& runner = Runner();
    stage::TimelinePlayer& player = PausingPlayer(scene, 1);
    runner.CurrentPlayable = &player;
    runner.ContineTimeLine();
    // Eight frames would reach 2 s, twice the marker's time, so a signal that never comes fails
    // the checks below instead of looping forever.
    for (int i = 0; i < 8 && !runner.IsPlayableOver; ++i)
        scene.Frame(0.25);
    EXPECT_TRUE(runner.IsPlayableOver);
    EXPECT_EQ(player.State(), stage::TimelineState::Paused);
    EXPECT_DOUBLE_EQ(player.Time(), 1) << "held at the marker";

    // A receiver authored on the runner's object keeps its reactions and gains the pause.
    stage::SceneObject& other = scene.CreateObject("Other");
    // Kept inactive while both behaviours are added, so the receiver already has its "Wave"
    // reaction when the object with the runner is activated.
    other.SetActive(false);
    auto& authored = other.AddBehaviour<stage::SignalReceiver>();
    authored.Add("Wave", std::make_shared<stage::CallMethodReaction>());
    other.AddBehaviour<NovelsManager>();
    other.SetActive(true);
    EXPECT_EQ(authored.Reactions.size(), 2u);
    EXPECT_EQ(authored.Reactions.count(std::string(NovelsManager::PauseSignal)), 1u);
    EXPECT_THAT(Logged(), testing::IsEmpty());
}

}  // namespace
