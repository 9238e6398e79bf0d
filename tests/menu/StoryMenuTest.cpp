// The in-story menu, its history and the questions before something is lost, on the real
// content, headless, played with synthetic taps, keys, wheel turns and swipes as a player plays
// them. The story is followed through its transcript and the save database itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/ui/ScreenPoint.h"
#include "engine/ui/Slider.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UISetPanel.h"
#include "game/UITitlePanel.h"
#include "menu/StoryHistory.h"
#include "menu/UIStoryMenu.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story_ui/UINovelsPanel.h"
#include "tests/support/PlaySession.h"

namespace {

constexpr double kDt = 1.0 / 60;
constexpr int kFrameLimit = 60 * 120;

struct Line {
    std::string Kind, Text, Speaker;
    bool operator==(const Line&) const = default;
};

// One session of the game as `novels` opens it, and the hands of a player.
class Player : public testsupport::PlaySession {
public:
    Player() : PlaySession(kFrameLimit) {
        Open({.Platform = {.Display = stage::PlatformDisplay::Headless,
                           .FixedDelta = kDt,
                           .Audio = stage::PlatformAudio::Loopback}},
             [this](const Transcript::Event& event) {
                 if (event.Name == "line")
                     lines.push_back({std::string(event.Find("kind")->Value),
                                      std::string(event.Find("text")->Value),
                                      std::string(event.Find("speaker")->Value)});
                 if (event.Name == "section") ++sections;
                 std::string line(event.Name);
                 if (const Transcript::Field* state = event.Find("state"))
                     line.append(" ").append(state->Value);
                 return line;
             });
    }

    UIStoryMenu& Menu() {
        UIStoryMenu* menu = Scene().FindBehaviour<UIStoryMenu>();
        EXPECT_NE(menu, nullptr) << "the UI root holds no in-story menu";
        return *menu;
    }

    void RunFor(double seconds) { RunFrames(int(seconds / kDt + 0.5)); }

    // A tap, and the two frames in which the finger is down and lifted.
    void Tap(const stage::SceneObject& object) {
        if (!PlaySession::Tap(object)) return;
        game->Step();
        game->Step();
    }
    stage::Vec2 Centre() { return game->GetPlatform().GetRenderer().ScreenSize() * 0.5f; }
    void WheelUp() {
        Input().Feed(stage::InputEvent::MouseMove(Centre()));
        Input().Feed(stage::InputEvent::Wheel({0, 1}));
        game->Step();
    }
    // A finger drawn down the screen over a quarter of a second.
    void SwipeDown() {
        const int64_t touch = NewTouch();
        const stage::Vec2 from = Centre() + stage::Vec2{0, 200};
        Input().Feed(stage::InputEvent::TouchDown(touch, from));
        for (int step = 1; step <= 15; ++step) {
            game->Step();
            Input().Feed(stage::InputEvent::TouchMove(touch, from - stage::Vec2{0, 30.0f * step}));
        }
        Input().Feed(stage::InputEvent::TouchUp(touch, from - stage::Vec2{0, 450}));
        game->Step();
        game->Step();
    }

    // Waits for the title and presses its Start.
    void Start() {
        ASSERT_TRUE(RunUntil([&] { return Count("title entered") >= 1; }));
        RunFor(0.3);
        Tap(UITitlePanel::Instance()->Button_Start.get()->Object());
    }
    // Reads on with Space until `count` lines have been shown: each line that waits is
    // confirmed once, a moment after it is on screen.
    void ReadLines(size_t count) {
        while (lines.size() < count) {
            if (lines.size() > _confirmed) {
                RunFor(0.3);
                Key("Space");
                _confirmed = lines.size();
            }
            const size_t shown = lines.size();
            ASSERT_TRUE(RunUntil([&] { return lines.size() > shown; })) << "the story stalls";
        }
        RunFor(0.3);
    }

    std::vector<Line> lines;
    int sections = 0;

private:
    size_t _confirmed = 0;
};

class StoryMenuTest : public testsupport::PlayWorld {
protected:
    StoryMenuTest() : PlayWorld("novels-menu") {}

    std::unique_ptr<stage::KeyValueStore> Store() {
        stage::StoreOpenResult opened =
            stage::KeyValueStore::Open(database, stage::UnreadableFile::Refuse);
        EXPECT_TRUE(opened.Store) << opened.Error;
        return std::move(opened.Store);
    }
    // A save at a checkpoint, as an earlier session left it.
    void StoreCheckpoint() {
        ASSERT_TRUE(Store()->Set(SaveManager::SaveKey,
                                 R"({"ChapterIndex":1,"SectionIndex":1,"BgmVolume":100,)"
                                 R"("CharSpeed":20,"ForceTextWait":500,"IsSkip":false})"));
    }
    std::optional<std::string> Stored(std::string_view key) {
        if (SaveManager::HasInstance()) {
            EXPECT_TRUE(SaveManager::Instance()->WaitForWrites());
        }
        return Store()->Get(key);
    }
};

// However the history is opened, it holds every line shown so far, in order, with the names on
// their plates; while it is up nothing the player does moves the story, and once it is closed
// the story goes on from the very line it was on, on the clock it had.
TEST_F(StoryMenuTest, HistoryHoldsTheLinesInOrderWithTheirSpeakersAndNeverAdvancesTheStory) {
    struct Way {
        const char* Name;
        std::function<void(Player&)> Open;
    };
    const Way ways[] = {
        {"the menu",
         [](Player& p) {
             p.Tap(p.Menu().Button_Menu.get()->Object());
             p.Tap(p.Menu().Button_History.get()->Object());
         }},
        {"the wheel", [](Player& p) { p.WheelUp(); }},
        {"a swipe down", [](Player& p) { p.SwipeDown(); }},
    };
    Player player;
    ASSERT_NE(player.game, nullptr);
    player.Start();
    size_t read = 4;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        player.ReadLines(read);
        ASSERT_EQ(player.lines.size(), read);
        UIStoryMenu& menu = player.Menu();
        UIHistoryPanel& history = *menu.History.get();
        stage::Time& time = player.Scene().GetTime();
        time.SetTimeScale(0.5f);

        way.Open(player);
        ASSERT_TRUE(history.IsOpen());
        std::vector<Line> held;
        for (const StoryHistory::Entry& entry : StoryHistory::Of(player.Scene()).Entries())
            held.push_back({entry.Type == StoryHistory::Kind::Black ? "black" : "dialog",
                            entry.Text, entry.Speaker});
        EXPECT_EQ(held, player.lines);
        EXPECT_EQ(history.ShownRows(), player.lines.size());
        EXPECT_EQ(time.TimeScale(), 0);

        // What would confirm a line, scroll the list or tap the sheet moves nothing beneath it.
        const size_t events = player.events.size();
        const int sections = player.sections;
        for (const char* key : {"Space", "Return", "Up", "PageDown", "End"})
            player.Key(key);
        player.TapAt(player.Centre());
        player.RunFor(3);
        EXPECT_EQ(player.lines.size(), read);
        EXPECT_EQ(player.sections, sections);
        EXPECT_EQ(player.events.size(), events) << player.events.back();
        EXPECT_FALSE(NovelsManager::Instance()->IsAcceptConfirm);

        // Escape closes what is open, the history first.
        while (history.IsOpen() || menu.IsOpen())
            player.Key("Escape");
        EXPECT_EQ(time.TimeScale(), 0.5f);
        EXPECT_FALSE(NovelsManager::Instance()->IsAcceptConfirm);
        time.SetTimeScale(1);
        player.RunFor(1);
        EXPECT_EQ(player.lines.size(), read) << "the story went on without the player";
        read += 1;
    }
    player.ReadLines(read);
    EXPECT_TRUE(Problems().empty()) << log.All();
}

// Back to title asks first; No leaves the story as it was, Yes returns to the title with the
// save where the last checkpoint put it and the settings as the player set them, so Continue
// comes back to that checkpoint.
TEST_F(StoryMenuTest, BackToTitleAsksFirstAndKeepsTheSaveAndTheSettings) {
    StoreCheckpoint();
    Player player;
    ASSERT_NE(player.game, nullptr);
    ASSERT_TRUE(player.RunUntil([&] { return player.Count("title entered") == 1; }));
    player.RunFor(0.3);
    player.Tap(UITitlePanel::Instance()->Button_Continue.get()->Object());
    player.ReadLines(1);
    GameManager* game = player.game->Game();

    // A setting changed during the story is written as the settings panel writes it.
    UISetPanel* settings = player.Scene().FindBehaviour<UISetPanel>();
    ASSERT_NE(settings, nullptr);
    settings->Slider_BGM.get()->SetValue(40);
    player.RunFor(0.1);

    UIStoryMenu& menu = player.Menu();
    player.Tap(menu.Button_Menu.get()->Object());
    player.Tap(menu.Button_BackTitle.get()->Object());
    UIConfirmDialog& confirm = *menu.Confirm.get();
    ASSERT_TRUE(confirm.IsOpen());
    EXPECT_EQ(confirm.Question(), UIStoryMenu::BackTitleQuestion);
    EXPECT_EQ(confirm.Text_Question.get()->GetText(), UIStoryMenu::BackTitleQuestion);
    player.Tap(confirm.Button_No.get()->Object());
    player.RunFor(1.5);
    EXPECT_EQ(player.Count("title entered"), 1u);
    EXPECT_TRUE(menu.IsOpen()) << "No returns to the menu it was asked from";
    EXPECT_EQ(player.Scene().GetTime().TimeScale(), 0);

    player.Tap(menu.Button_BackTitle.get()->Object());
    player.Tap(confirm.Button_Yes.get()->Object());
    EXPECT_FALSE(menu.IsOpen());
    ASSERT_TRUE(player.RunUntil([&] { return player.Count("title entered") == 2; }, 120));
    EXPECT_TRUE(game->IsTitle());
    EXPECT_EQ(player.Scene().GetTime().TimeScale(), 1);
    EXPECT_EQ(Stored(SaveManager::SaveKey),
              R"({"ChapterIndex":1,"SectionIndex":1,"BgmVolume":40,"CharSpeed":20,)"
              R"("ForceTextWait":500,"IsSkip":false})");
    EXPECT_EQ(SaveManager::Instance()->Cfg->BgmVolume, 40);
    EXPECT_TRUE(StoryHistory::Of(player.Scene()).Entries().empty());
    UINovelsPanel* panel = UINovelsPanel::Instance();
    EXPECT_FALSE(panel->IsDialogShow);
    EXPECT_EQ(panel->Text_Dialog.get()->GetText(), "");
    EXPECT_FALSE(menu.Button_Menu.get()->Object().ActiveInHierarchy());

    // Continue comes back to the checkpoint, as after a restart.
    const int sections = player.sections;
    player.RunFor(0.5);
    player.Tap(UITitlePanel::Instance()->Button_Continue.get()->Object());
    ASSERT_TRUE(player.RunUntil([&] { return player.sections > sections; }));
    EXPECT_EQ(SaveManager::Instance()->Cfg->ChapterIndex, 1);
    EXPECT_EQ(SaveManager::Instance()->Cfg->SectionIndex, 1);
    EXPECT_TRUE(Problems().empty()) << log.All();
}

// Start replaces a saved game only when the player says so; with no progress saved (no record,
// or the record a setting changed on a first run wrote, at chapter 0, section 0) it asks nothing.
// The question opens on No, so the key that confirms lines keeps the save; Tab reaches Yes.
TEST_F(StoryMenuTest, StartOverProgressAsksFirstAndOtherwiseStartsAtOnce) {
    struct Case {
        const char* what;
        const char* stored;  // the record under "Save", or none
        bool asks;
    };
    const Case cases[] = {
        {"with no save", nullptr, false},
        {"over a settings change on a first run",
         R"({"ChapterIndex":0,"SectionIndex":0,"BgmVolume":60,"CharSpeed":20,)"
         R"("ForceTextWait":500,"IsSkip":true})",
         false},
        {"over a section of the prologue",
         R"({"ChapterIndex":0,"SectionIndex":1,"BgmVolume":100,"CharSpeed":20,)"
         R"("ForceTextWait":500,"IsSkip":false})",
         true},
        {"over a checkpoint",
         R"({"ChapterIndex":1,"SectionIndex":1,"BgmVolume":100,"CharSpeed":20,)"
         R"("ForceTextWait":500,"IsSkip":false})",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored) {
            ASSERT_TRUE(Store()->Set(SaveManager::SaveKey, c.stored));
        }
        Player player;
        ASSERT_NE(player.game, nullptr);
        GameManager* game = player.game->Game();
        ASSERT_TRUE(player.RunUntil([&] { return player.Count("title entered") == 1; }));
        player.RunFor(0.3);
        UIConfirmDialog& confirm = *player.Menu().Confirm.get();
        player.Tap(UITitlePanel::Instance()->Button_Start.get()->Object());
        if (c.asks) {
            ASSERT_TRUE(confirm.IsOpen());
            EXPECT_EQ(confirm.Question(), UITitlePanel::StartQuestion);
            // A tap outside the card is No: the title stays, nothing is asked to start.
            player.TapAt({5, 5});
            player.RunFor(0.5);
            EXPECT_FALSE(confirm.IsOpen());
            EXPECT_TRUE(game->IsTitle());
            EXPECT_EQ(player.Count("title left"), 0u);
            // Enter at once, as a player confirming lines would: No, and the save stays.
            player.Tap(UITitlePanel::Instance()->Button_Start.get()->Object());
            ASSERT_TRUE(confirm.IsOpen());
            EXPECT_FALSE(confirm.FocusIsYes());
            player.Key("Return");
            player.RunFor(0.5);
            EXPECT_FALSE(confirm.IsOpen());
            EXPECT_TRUE(game->IsTitle());
            EXPECT_EQ(Stored(SaveManager::SaveKey), std::optional<std::string>(c.stored));
            player.Tap(UITitlePanel::Instance()->Button_Start.get()->Object());
            player.Key("Tab");
            player.Key("Return");
        }
        EXPECT_FALSE(confirm.IsOpen());
        EXPECT_EQ(player.Count("confirm asked"), c.asks ? 3u : 0u);
        EXPECT_EQ(player.Count("title left"), 1u);
        ASSERT_TRUE(player.RunUntil([&] { return !player.lines.empty(); }));
        EXPECT_EQ(SaveManager::Instance()->Cfg->ChapterIndex, 0);
        player.game.reset();
        SaveManager::DestroyInstance();
        Store()->Delete(SaveManager::SaveKey);
    }
    EXPECT_TRUE(Problems().empty()) << log.All();
}

// Every question asked before a loss opens with No focused, so that Space or Enter, which also
// confirm the story's lines, answer No; the keys and taps still reach both answers.
TEST_F(StoryMenuTest, QuestionsBeforeALossOpenOnNo) {
    StoreCheckpoint();
    Player player;
    ASSERT_NE(player.game, nullptr);
    ASSERT_TRUE(player.RunUntil([&] { return player.Count("title entered") == 1; }));
    player.RunFor(0.3);
    UIStoryMenu& menu = player.Menu();
    UIConfirmDialog& confirm = *menu.Confirm.get();
    struct Case {
        const char* what;
        std::function<void()> ask;
        std::string_view question;
    };
    const Case onTitle[] = {
        {"Start over a save",
         [&] { player.Tap(UITitlePanel::Instance()->Button_Start.get()->Object()); },
         UITitlePanel::StartQuestion},
        {"Ctrl+Q on the title", [&] { player.Key("Q", {"Left Ctrl"}); },
         UIStoryMenu::QuitTitleQuestion},
    };
    const Case overStory[] = {
        {"Back to title",
         [&] {
             player.Tap(menu.Button_Menu.get()->Object());
             player.Tap(menu.Button_BackTitle.get()->Object());
         },
         UIStoryMenu::BackTitleQuestion},
        {"Quit from the menu",
         [&] {
             player.Tap(menu.Button_Menu.get()->Object());
             player.Tap(menu.Button_Quit.get()->Object());
         },
         UIStoryMenu::QuitQuestion},
        {"Ctrl+Q over the story", [&] { player.Key("Q", {"Left Ctrl"}); },
         UIStoryMenu::QuitQuestion},
    };
    auto askAndRefuse = [&](const Case& c, const char* key) {
        SCOPED_TRACE(std::string(c.what) + ", " + key);
        c.ask();
        ASSERT_TRUE(confirm.IsOpen());
        EXPECT_EQ(confirm.Question(), c.question);
        EXPECT_FALSE(confirm.FocusIsYes());
        EXPECT_FALSE(confirm.Focus_Yes.get()->ActiveSelf());
        EXPECT_TRUE(confirm.Focus_No.get()->ActiveSelf());
        const size_t refused = player.Count("confirm no");
        player.Key(key);
        EXPECT_FALSE(confirm.IsOpen());
        EXPECT_EQ(player.Count("confirm no"), refused + 1);
        EXPECT_EQ(player.Count("confirm yes"), 0u);
        if (menu.IsOpen()) player.Key("Escape");
        player.RunFor(0.2);
    };
    for (const Case& c : onTitle)
        for (const char* key : {"Return", "Space"})
            askAndRefuse(c, key);
    EXPECT_TRUE(player.game->Game()->IsTitle());

    player.Tap(UITitlePanel::Instance()->Button_Continue.get()->Object());
    player.ReadLines(1);
    for (const Case& c : overStory)
        for (const char* key : {"Return", "Space"})
            askAndRefuse(c, key);
    EXPECT_FALSE(player.Scene().QuitRequested());
    EXPECT_EQ(player.Count("title entered"), 1u);
    EXPECT_EQ(Stored(SaveManager::SaveKey),
              R"({"ChapterIndex":1,"SectionIndex":1,"BgmVolume":100,"CharSpeed":20,)"
              R"("ForceTextWait":500,"IsSkip":false})");

    // Down moves the focus to Yes as Tab does, and the arrow back returns it to No.
    overStory[2].ask();
    player.Key("Down");
    EXPECT_TRUE(confirm.FocusIsYes());
    player.Key("Up");
    EXPECT_FALSE(confirm.FocusIsYes());
    player.Key("Tab");
    player.Key("Space");
    EXPECT_TRUE(player.Scene().QuitRequested());
    EXPECT_TRUE(Problems().empty()) << log.All();
}

// The desktop's keys over the story: Escape opens and closes the menu, Enter confirms a line as
// Space does but not with Alt (that is full screen), and Ctrl+Q asks before it quits.
TEST_F(StoryMenuTest, TheDesktopKeysOverTheStory) {
    Player player;
    ASSERT_NE(player.game, nullptr);
    player.Start();
    player.ReadLines(2);
    UIStoryMenu& menu = player.Menu();

    player.Key("Escape");
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_EQ(menu.FocusIndex(), 0);
    player.Key("Down");
    player.Key("Down");
    EXPECT_EQ(menu.FocusIndex(), 2);
    player.Key("Up");
    player.Key("Up");
    player.Key("Space");  // Resume, and no confirmation of the line beneath
    EXPECT_FALSE(menu.IsOpen());
    player.RunFor(1);
    EXPECT_EQ(player.lines.size(), 2u);

    player.Key("Return", {"Left Alt"});
    player.RunFor(1);
    EXPECT_EQ(player.lines.size(), 2u) << "Alt+Enter confirmed the line";
    player.Key("Return");
    ASSERT_TRUE(player.RunUntil([&] { return player.lines.size() == 3; }));

    player.Key("Q", {"Left Ctrl"});
    UIConfirmDialog& confirm = *menu.Confirm.get();
    ASSERT_TRUE(confirm.IsOpen());
    EXPECT_EQ(confirm.Question(), UIStoryMenu::QuitQuestion);
    player.Key("Escape");
    EXPECT_FALSE(confirm.IsOpen());
    EXPECT_FALSE(player.Scene().QuitRequested());
    player.Key("Q", {"Right Ctrl"});
    player.Key("Tab");
    EXPECT_TRUE(confirm.FocusIsYes());
    player.Key("Tab");
    EXPECT_FALSE(confirm.FocusIsYes());
    player.Key("Tab");
    player.Key("Return");
    EXPECT_TRUE(player.Scene().QuitRequested());
    EXPECT_TRUE(Problems().empty()) << log.All();
}

}  // namespace
