// Fast-forward on the game's real content: a fast-forwarded run lives exactly the frames of the
// same run in skip mode, in a window on the wall clock too, and stops where the player must act
// (an exploration, the title) and when Ctrl is let go or the button is tapped again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/ui/ScreenPoint.h"
#include "explore/CharaterData.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UITitlePanel.h"
#include "story/NovelsConfig.h"
#include "story_ui/UINovelsPanel.h"
#include "tests/support/PlaySession.h"

namespace {

constexpr double kStep = 1.0 / 60;
// Far more frames than any run below needs; a stuck run fails, not hangs.
constexpr int kFrameLimit = 60 * 60 * 5;

// One event as the comparison reads it: its frame, name and fields, with the save record's
// IsSkip left out (the baseline reaches skip mode through that setting).
std::string Describe(const Transcript::Event& event) {
    std::string line = std::to_string(event.Frame) + " " + std::string(event.Name);
    for (const Transcript::Field& field : event.Fields) {
        const bool skip = event.Name == "save" && field.Key == "IsSkip";
        line.append(" ").append(field.Key).append("=").append(skip ? "?" : field.Value);
    }
    return line;
}

class FastForwardTest : public testsupport::PlayWorld, public testsupport::PlaySession {
protected:
    FastForwardTest() : PlayWorld("novels-fast-forward"), PlaySession(kFrameLimit) {}

    void TearDown() override {
        session.reset();
        PlayWorld::TearDown();
    }

public:
    // The player's skip setting, stored as a player's settings are, before a session opens.
    void StoreSkipSetting() {
        stage::StoreOpenResult opened = stage::KeyValueStore::Open(database);
        ASSERT_TRUE(opened.Store) << opened.Error;
        ASSERT_TRUE(opened.Store->Set("Settings", R"({"IsSkip":true})").Ok());
    }

    // Opens a session at `start`, hearing its events; `quitOn` ends a window's run at the
    // first event it accepts.
    void Open(stage::PlatformDisplay display, bool fastForward,
              std::optional<std::pair<int32_t, int32_t>> start,
              std::function<bool(const Transcript::Event&)> quitOn = {}) {
        session.reset();
        SaveManager::DestroyInstance();
        // The exploration's state is the process's: a session before left it on.
        CharaterData::IsExplore = false;
        CharaterData::CollectItemCount = 0;
        ASSERT_TRUE(PlaySession::Open(
            {.Platform = {.Display = display,
                          .FixedDelta = display == stage::PlatformDisplay::Headless ? kStep : 0,
                          .MaxFrames = kFrameLimit,
                          .Audio = stage::PlatformAudio::None},
             .StartAt = start,
             .FastForward = fastForward},
            [this, quitOn](const Transcript::Event& event) {
                std::string line = Describe(event);
                if (quitOn && quitOn(event)) session->GetScene().Quit();
                return line;
            }));
    }

    size_t Lines() const {
        size_t lines = 0;
        for (const std::string& event : events)
            lines += event.find(" line ") != std::string::npos;
        return lines;
    }
    UINovelsPanel& Panel() const { return *UINovelsPanel::Instance(); }
    bool ButtonLit() const { return Panel().Toggle_FastForward->IsOn(); }
    void Ctrl(bool down) {
        const stage::Key key = stage::Key::FromName("Left Ctrl");
        Input().Feed(down ? stage::InputEvent::KeyDown(key) : stage::InputEvent::KeyUp(key));
    }

    std::unique_ptr<GameSession>& session = game;
};

// The crossing, the keeper's yard and the cottage up to its exploration, fast-forwarded in a
// window on the wall clock, against the same sections played headless in skip mode.
TEST_F(FastForwardTest, AFastForwardedWindowLivesTheFramesOfSkipModeAndStopsAtAnExploration) {
    const auto exploring = [](const Transcript::Event& event) {
        return event.Name == "explore" && event.Find("state")->Value == "started";
    };
    StoreSkipSetting();
    Open(stage::PlatformDisplay::Headless, false, {{1, 0}});
    ASSERT_TRUE(RunUntil([&] { return Heard("explore state=started"); }));
    const std::vector<std::string> skipped = events;

    stage::SetStorePath(folder / "other.db");
    Open(stage::PlatformDisplay::Window, true, {{1, 0}}, exploring);
    ASSERT_FALSE(session->GetPlatform().Headless()) << "the window did not open";
    session->Run();
    // The window's run ends with its quit, in the frame of the exploration.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::to_string(std::stoll(skipped.back())) + " quit");
    events.pop_back();
    times.pop_back();
    EXPECT_EQ(events, skipped);
    EXPECT_GT(Lines(), 20u);

    // Every frame after the first (the wall clock's, of no time) was one fixed step.
    ASSERT_EQ(times.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const int64_t frame = std::stoll(events[i]);
        EXPECT_NEAR(times[i], double(frame - 1) * kStep, 1e-6) << events[i];
    }
    // The player walks now: fast-forward is over, and the button says so.
    EXPECT_FALSE(Panel().IsFastForward());
    EXPECT_FALSE(ButtonLit());
    EXPECT_TRUE(log.Messages({stage::LogKind::Error, stage::LogKind::Exception}).empty());
}

// The last section fast-forwarded to its end: the title stops it, and the story started again
// from the title waits for the player's confirmation.
TEST_F(FastForwardTest, TheTitleEndsAFastForward) {
    // The story's last section, whatever the story's length.
    const NovelsConfig* config = NovelsConfig::Instance();
    ASSERT_TRUE(config && !config->Chapters.empty());
    Open(stage::PlatformDisplay::Headless, true,
         {{int32_t(config->Chapters.size()) - 1,
           int32_t(config->Chapters.back().SectionNodes.size()) - 1}});
    ASSERT_TRUE(RunUntil([&] { return Heard("title state=entered"); }));
    EXPECT_GT(Lines(), 5u);
    EXPECT_FALSE(Panel().IsFastForward());

    RunFor(0.5);
    Tap(UITitlePanel::Instance()->Button_Start->Object());
    ASSERT_TRUE(RunUntil([&] { return Heard("section chapter=0 section=1"); }));
    events.clear();
    ASSERT_TRUE(RunUntil([&] { return Lines() == 1; }));
    RunFor(20);
    EXPECT_EQ(Lines(), 1u) << "a line went on without the player";
    EXPECT_FALSE(ButtonLit());
}

// Held Ctrl and the button each start a fast-forward of lines already read, and letting go of
// the key or tapping the button again ends it: the line after waits for the player again.
TEST_F(FastForwardTest, CtrlHeldOrTheButtonFastForwardsUntilReleased) {
    struct Case {
        const char* Name;
        std::function<void(FastForwardTest&)> Begin, End;
    };
    const Case cases[] = {
        {"Ctrl", [](FastForwardTest& t) { t.Ctrl(true); },
         [](FastForwardTest& t) { t.Ctrl(false); }},
        {"button", [](FastForwardTest& t) { t.Tap(t.Panel().Toggle_FastForward->Object()); },
         [](FastForwardTest& t) { t.Tap(t.Panel().Toggle_FastForward->Object()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        stage::SetStorePath(folder / (std::string(c.Name) + ".db"));
        Open(stage::PlatformDisplay::Headless, false, {{1, 0}});
        // Nothing goes on by itself: the first line waits.
        ASSERT_TRUE(RunUntil([&] { return Lines() == 1; }));
        RunFor(10);
        ASSERT_EQ(Lines(), 1u);
        EXPECT_FALSE(ButtonLit());

        c.Begin(*this);
        ASSERT_TRUE(RunUntil([&] { return Lines() == 4; }));
        EXPECT_TRUE(Panel().IsFastForward());
        EXPECT_TRUE(ButtonLit());

        c.End(*this);
        RunFor(0.1);
        EXPECT_FALSE(Panel().IsFastForward());
        EXPECT_FALSE(ButtonLit());
        // The line being typed is shown; the one after it waits.
        const size_t shown = Lines();
        RunFor(20);
        EXPECT_LE(Lines(), shown + 1);
        const size_t waiting = Lines();
        RunFor(20);
        EXPECT_EQ(Lines(), waiting);
    }
}

}  // namespace
