// The whole game on its real content, headless, played as a reader plays it: Start on the
// title, then a tap on the story's confirm catcher for every line once it is shown. The story
// is followed through its transcript and checked against the real save database; a second
// session on the same database continues from the checkpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AutoPlay.h"
#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/ResourcePath.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/ScreenPoint.h"
#include "engine/ui/Slider.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UISetPanel.h"
#include "game/UITitlePanel.h"
#include "input/UIConfirmBlock.h"
#include "story/NovelsConfig.h"
#include "tests/support/PlaySession.h"

namespace {

constexpr double kDt = 1.0 / 60;
// Far more than the story needs to be played to its end; a stuck story fails, not hangs.
constexpr int kFrameLimit = 60 * 60 * 25;

// One session of the game as `novels` opens it (headless, the sound mixed into memory), and a
// reader who answers the transcript's events with taps: the first title with Start or Continue,
// a later title that offers Continue (a chapter break) with Continue unless told to wait there,
// every line with a tap on the confirm catcher once it is shown; and who walks through the
// story's explorations as the autoplay does (its AutoExplorer).
class Session : public testsupport::PlaySession {
public:
    enum class Answer { Start, Continue };
    enum class AtChapterBreak { Continue, Wait };

    explicit Session(Answer answer, int width = 1920, int height = 1080,
                     AtChapterBreak atBreak = AtChapterBreak::Continue)
        : PlaySession(kFrameLimit), _answer(answer), _atBreak(atBreak) {
        auto out = std::make_unique<std::ostringstream>();
        _written = out.get();
        const bool opened = Open({.Platform = {.Display = stage::PlatformDisplay::Headless,
                                               .Width = width,
                                               .Height = height,
                                               .FixedDelta = kDt,
                                               .Audio = stage::PlatformAudio::Loopback},
                                  .TranscriptOut = std::move(out)},
                                 ShortForm);
        if (!opened) return;
        game->GetTranscript()->AddObserver(
            [this](const Transcript::Event& event) { OnEvent(event); });
        beforeFrame = [this] { TapWhatIsDue(); };
    }

    // The events so far as short strings ("title entered", "section 1 0", "save 1 1 ...",
    // "line dialog", "command LeaveTitle").
    const std::vector<std::string>& Events() const { return events; }
    std::string Written() const { return _written->str(); }
    int ConfirmTaps() const { return _confirmTaps; }
    // Titles entered after the first with no Continue on them: the story's end, which forgets
    // the save.
    int Endings() const { return _endings; }
    bool SawSave(int chapter, int section) const {
        for (const std::string& e : events)
            if (e.starts_with("save " + std::to_string(chapter) + " " + std::to_string(section)))
                return true;
        return false;
    }

private:
    static std::string ShortForm(const Transcript::Event& event) {
        std::string line(event.Name);
        for (const Transcript::Field& field : event.Fields)
            if (event.Name != "line" || field.Key == "kind") line.append(" ").append(field.Value);
        return line;
    }

    void OnEvent(const Transcript::Event& event) {
        if (event.Name == "title" && event.Find("state")->Value == "entered") {
            if (!_answered) {
                _answered = true;
                _titleTapAt = Now() + 0.5;
                _titleAnswer = _answer;
            } else if (!ContinueShown()) {
                ++_endings;
            } else if (_atBreak == AtChapterBreak::Continue) {
                _titleTapAt = Now() + 0.5;
                _titleAnswer = Answer::Continue;
            }
        }
        if (event.Name == "line") _confirmAt = Now() + 0.2;
        if (event.Name == "explore")
            _explorer.OnExplore(event.Find("state")->Value == "started", Now());
    }

    void TapWhatIsDue() {
        _explorer.Poll(Input(), Now());
        if (_titleTapAt && *_titleTapAt <= Now()) {
            _titleTapAt.reset();
            UITitlePanel* title = UITitlePanel::Instance();
            ASSERT_NE(title, nullptr);
            const stage::Ref<stage::Button>& button =
                _titleAnswer == Answer::Start ? title->Button_Start : title->Button_Continue;
            ASSERT_TRUE(button) << "the title panel has no button to tap";
            Tap(button.get()->Object());
        }
        if (_confirmAt && *_confirmAt <= Now()) {
            _confirmAt.reset();
            UIConfirmBlock* catcher = Scene().FindBehaviour<UIConfirmBlock>();
            ASSERT_NE(catcher, nullptr) << "a line is shown with no confirm catcher";
            Tap(catcher->Object());
            ++_confirmTaps;
        }
    }

    static bool ContinueShown() {
        UITitlePanel* title = UITitlePanel::Instance();
        return title && title->Button_Continue &&
               title->Button_Continue.get()->Object().ActiveInHierarchy();
    }

    Answer _answer, _titleAnswer = Answer::Start;
    AtChapterBreak _atBreak;
    int _endings = 0;
    std::ostringstream* _written = nullptr;
    std::optional<double> _titleTapAt, _confirmAt;
    bool _answered = false;
    int _confirmTaps = 0;
    AutoExplorer _explorer;
};

class WholeGameTest : public testsupport::PlayWorld {
protected:
    WholeGameTest() : PlayWorld("novels-play") {}
};

const SaveConfig kCheckpoint{.ChapterIndex = 1,
                             .SectionIndex = 1,
                             .BgmVolume = 100,
                             .CharSpeed = 20,
                             .ForceTextWait = 500,
                             .IsSkip = false};

TEST_F(WholeGameTest, StartReadsIntoChapterOneAndContinueResumesAtTheCheckpoint) {
    {
        ASSERT_TRUE(GameManager::MissingBootAssets().empty());
        Session first(Session::Answer::Start);
        ASSERT_NE(first.game, nullptr);
        const bool reached = first.RunUntil([&] { return first.SawSave(1, 1); });
        ASSERT_TRUE(reached) << "the story did not reach its checkpoint at (1,1):\n"
                             << first.Written();

        const std::vector<std::string>& events = first.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "title entered");
        auto at = [&](const std::string& wanted) {
            return std::find(events.begin(), events.end(), wanted) - events.begin();
        };
        // Start, the title section's commands, then the story's lines in order of sections.
        EXPECT_LT(at("title left"), at("command LeaveTitle"));
        EXPECT_LT(at("command LeaveTitle"), at("section 0 1"));
        EXPECT_LT(at("section 0 1"), at("section 1 0"));
        EXPECT_LT(at("section 1 0"), at("section 1 1"));
        EXPECT_LT(at("section 1 1"), at("save 1 1"));
        // No write before the checkpoint: chapter 0 and section 0 of a chapter are passed.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.starts_with("save"); }),
                  1);
        EXPECT_GT(first.ConfirmTaps(), 0) << first.Written();
        EXPECT_NE(first.Written().find(R"("event":"save","record":)" + kCheckpoint.ToJson()),
                  std::string::npos)
            << first.Written();
        EXPECT_EQ(StoredRecord(), kCheckpoint);
    }

    // A new session on the same database: Continue is offered and resumes at (1,1).
    stage::Assets::ClearCache();
    Session second(Session::Answer::Continue);
    ASSERT_NE(second.game, nullptr);
    UITitlePanel* title = UITitlePanel::Instance();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->Button_Continue.get()->Object().ActiveSelf());
    const bool resumed = second.RunUntil([&] { return second.SawSave(1, 1); });
    ASSERT_TRUE(resumed) << second.Written();
    const std::vector<std::string>& events = second.Events();
    std::vector<std::string> sections;
    for (const std::string& e : events)
        if (e.starts_with("section")) sections.push_back(e);
    // The title section, then straight to the saved one.
    EXPECT_EQ(sections, (std::vector<std::string>{"section 0 0", "section 1 1"}));
    EXPECT_EQ(StoredRecord(), kCheckpoint);
    EXPECT_FALSE(GameManager::Instance()->IsTitle());
    EXPECT_FALSE(GameManager::Instance()->TitlePanelObject()->ActiveSelf());
    EXPECT_TRUE(Problems().empty()) << log.All();
}

// Start tapped again while the title fades out (easy on a phone) is a request nobody takes. When
// the story has been played to its end and returns to the title, that title must not take the
// old request: it stands opaque and answering before its section's first step, waits for Start,
// and Start then begins the story again.
TEST_F(WholeGameTest, AStartTappedTwiceDuringTheFadeDoesNotLeaveTheTitleTheStoryReturnsTo) {
    Session session(Session::Answer::Start);
    ASSERT_NE(session.game, nullptr);
    UITitlePanel* title = UITitlePanel::Instance();
    GameManager* game = session.game->Game();
    ASSERT_TRUE(title && game);
    auto alpha = [&] { return title->Group.get()->Alpha(); };

    // The second tap, half a second into the title's two-second fade.
    ASSERT_TRUE(session.RunUntil([&] { return session.Count("command LeaveTitle") == 1; }));
    session.RunFor(0.5);
    ASSERT_GT(alpha(), 0);
    ASSERT_LT(alpha(), 1);
    session.Tap(title->Button_Start.get()->Object());

    // What the title is at the first step of every title section.
    struct AtTitleSection {
        bool Shown;
        float Alpha;
        bool Answering;
        bool StartPending;
    };
    std::vector<AtTitleSection> seen;
    session.game->GetTranscript()->AddObserver([&](const Transcript::Event& event) {
        if (event.Name != "section" || event.Find("chapter")->Value != "0" ||
            event.Find("section")->Value != "0")
            return;
        seen.push_back({game->TitlePanelObject()->ActiveInHierarchy(), alpha(), game->IsTitle(),
                        game->IsGameStart});
    });

    // The whole story, on through the chapter break's title, to its return to the title.
    const bool returned = session.RunUntil([&] { return session.Endings() == 1; });
    ASSERT_TRUE(returned) << session.Written();
    const std::vector<std::string>& events = session.Events();
    const size_t back =
        size_t(std::find(events.rbegin(), events.rend(), "title entered").base() - events.begin()) -
        1;
    ASSERT_LT(session.Find("section 3 4"), back) << "the story ended before its last section";
    // The chapter break's title and the ending's.
    ASSERT_EQ(seen.size(), 2u);
    for (const AtTitleSection& at : seen) {
        EXPECT_TRUE(at.Shown);
        EXPECT_EQ(at.Alpha, 1);
        EXPECT_TRUE(at.Answering);
        EXPECT_FALSE(at.StartPending);
    }

    // The title waits for the player, opaque, with the story panel hidden beneath it.
    session.RunFor(3);
    EXPECT_EQ(session.Find("command LeaveTitle", back), session.Events().size());
    EXPECT_EQ(session.Find("section 0 1", back), session.Events().size());
    EXPECT_TRUE(game->IsTitle());
    EXPECT_EQ(alpha(), 1);
    EXPECT_FALSE(game->NovelsPanelObject()->ActiveSelf());

    // Start answers: the title fades and the story begins again.
    session.Tap(title->Button_Start.get()->Object());
    ASSERT_TRUE(session.RunUntil(
        [&] { return session.Find("section 0 1", back) < session.Events().size(); }));
    EXPECT_LT(session.Find("title left", back), session.Find("command LeaveTitle", back));
    EXPECT_FALSE(game->IsTitle());
    EXPECT_EQ(alpha(), 0);
    EXPECT_TRUE(game->NovelsPanelObject()->ActiveSelf());
    EXPECT_TRUE(Problems().empty()) << log.All();
}

// The chapter break: the section that opens chapter 3 ends chapter 2 on black and enters the
// title with the save kept (EnterTitlePanel).
constexpr int kBreakChapter = 3;

// The chapter break, played from the storm's checkpoint: the runner that entered the title plays
// nothing behind it, but leaves the checkpoint of chapter 3's first section that writes one,
// while the position in memory is the title's. A setting changed at the title keeps that save,
// Continue is offered, and it begins chapter 3 after the break, with the new setting.
TEST_F(WholeGameTest, TheChapterBreakKeepsThePlaceAndContinueBeginsTheNextChapter) {
    {
        stage::StoreOpenResult opened =
            stage::KeyValueStore::Open(database, stage::UnreadableFile::Refuse);
        ASSERT_TRUE(opened.Store) << opened.Error;
        SaveConfig storm = kCheckpoint;
        storm.ChapterIndex = 2;
        storm.SectionIndex = 3;
        ASSERT_TRUE(opened.Store->Set(SaveManager::SaveKey, storm.ToJson()).Ok());
    }
    Session session(Session::Answer::Continue, 480, 270, Session::AtChapterBreak::Wait);
    ASSERT_NE(session.game, nullptr);
    GameManager* game = session.game->Game();
    UITitlePanel* title = UITitlePanel::Instance();
    ASSERT_TRUE(game && title);

    // Played to the break's title, and a few seconds at it.
    ASSERT_TRUE(session.RunUntil([&] { return session.Count("title entered") == 2; }))
        << session.Written();
    session.RunFor(3);
    std::vector<std::string> sections;
    for (const std::string& e : session.Events())
        if (e.starts_with("section")) sections.push_back(e);
    EXPECT_EQ(sections, (std::vector<std::string>{"section 0 0", "section 2 3",
                                                  "section " + std::to_string(kBreakChapter) + " 0",
                                                  "section 0 0"}));
    EXPECT_TRUE(session.SawSave(kBreakChapter, 1));
    const SaveConfig& memory = *SaveManager::Instance()->Cfg;
    EXPECT_EQ(std::make_pair(memory.ChapterIndex, memory.SectionIndex), std::make_pair(0, 0));
    std::optional<SaveConfig> kept = StoredRecord();
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::make_pair(kept->ChapterIndex, kept->SectionIndex),
              std::make_pair(kBreakChapter, 1));
    EXPECT_TRUE(game->IsTitle());
    EXPECT_TRUE(title->Button_Continue.get()->Object().ActiveInHierarchy());

    // The music volume changed at the title: its write keeps the chapter break's place.
    UISetPanel* settings = session.game->GetScene().FindBehaviour<UISetPanel>();
    ASSERT_TRUE(settings && settings->Slider_BGM);
    settings->Slider_BGM->SetValue(40);
    session.RunFor(0.5);
    kept = StoredRecord();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->BgmVolume, 40);
    EXPECT_EQ(std::make_pair(kept->ChapterIndex, kept->SectionIndex),
              std::make_pair(kBreakChapter, 1));

    // Continue: chapter 3 goes on after the break, not the storm again.
    const size_t before = session.Events().size();
    session.Tap(title->Button_Continue.get()->Object());
    std::string resumed;
    ASSERT_TRUE(session.RunUntil([&] {
        for (size_t i = before; i < session.Events().size(); ++i)
            if (session.Events()[i].starts_with("section")) resumed = session.Events()[i];
        return !resumed.empty();
    }));
    EXPECT_EQ(resumed, "section " + std::to_string(kBreakChapter) + " 1");
    EXPECT_FALSE(game->IsTitle());
    EXPECT_EQ(SaveManager::Instance()->Cfg->BgmVolume, 40);
    EXPECT_TRUE(Problems().empty()) << log.All();
}

// Continue from the first checkpoint of every chapter (its section 1: section 0 of a chapter
// writes none) resumes there and plays on, section after section, through the chapter break
// (where the reader presses Continue again, and the story goes on after the break) to the
// ending's return to the title, which forgets the position. Played on a small screen: a headless
// run draws nothing unless asked, and the layout is the same at every shape.
class ContinueTest : public WholeGameTest, public testing::WithParamInterface<int> {};

TEST_P(ContinueTest, FromTheChaptersFirstCheckpointThePlayGoesOnToTheEnding) {
    const int chapter = GetParam();
    {
        stage::StoreOpenResult opened =
            stage::KeyValueStore::Open(database, stage::UnreadableFile::Refuse);
        ASSERT_TRUE(opened.Store) << opened.Error;
        SaveConfig record = kCheckpoint;
        record.ChapterIndex = chapter;
        const stage::StoreStatus written = opened.Store->Set(SaveManager::SaveKey, record.ToJson());
        ASSERT_TRUE(written.Ok()) << written.Error;
    }

    Session session(Session::Answer::Continue, 480, 270);
    ASSERT_NE(session.game, nullptr);
    const NovelsConfig* config = NovelsConfig::Instance();
    ASSERT_NE(config, nullptr);
    ASSERT_LT(chapter, int(config->Chapters.size()));

    const bool ended = session.RunUntil([&] { return session.Endings() == 1; });
    ASSERT_TRUE(ended) << session.Written();

    // The title, the checkpoint, then every later section of the story in order (with the title
    // again at the chapter break), and the title again; every section past the checkpoint whose
    // indexes are both non-zero wrote its own.
    std::vector<std::string> wanted = {"section 0 0"};
    for (int i = chapter; i < int(config->Chapters.size()); ++i) {
        const int count = int(config->Chapters[size_t(i)].SectionNodes.size());
        for (int j = i == chapter ? 1 : 0; j < count; ++j) {
            wanted.push_back("section " + std::to_string(i) + " " + std::to_string(j));
            if (i == kBreakChapter && j == 0) wanted.push_back("section 0 0");
            if (j != 0) {
                EXPECT_TRUE(session.SawSave(i, j)) << "no checkpoint at " << i << " " << j;
            }
        }
    }
    wanted.push_back("section 0 0");
    std::vector<std::string> sections;
    for (const std::string& e : session.Events())
        if (e.starts_with("section")) sections.push_back(e);
    EXPECT_EQ(sections, wanted);

    // The ending forgot the position.
    EXPECT_GT(session.Count("line dialog") + session.Count("line black"), 0u);
    EXPECT_EQ(StoredRecord(), std::nullopt);
    EXPECT_TRUE(Problems().empty()) << log.All();
}

INSTANTIATE_TEST_SUITE_P(EveryChapter, ContinueTest, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Chapter" + std::to_string(info.param);
                         });

}  // namespace
