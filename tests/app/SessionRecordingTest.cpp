#include "app/SessionRecording.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/Platform.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"

namespace {

using stage::InputEvent;
using stage::Key;
using stage::Platform;
using stage::PlatformAudio;
using stage::PlatformDisplay;

// What the frame saw: its clocks, the screen, the touches, the mouse, the keys and the text.
std::string Seen(Platform& platform) {
    const stage::Input& input = platform.GetInput();
    const stage::Time& time = platform.GetScene().GetTime();
    std::ostringstream out;
    out.precision(17);
    out << "time " << time.UnscaledTimeExact() << " real " << time.RealtimeExact() << " screen "
        << platform.GetRenderer().ScreenSize().x << "x" << platform.GetRenderer().ScreenSize().y;
    for (const stage::Touch& touch : input.Touches())
        out << " touch " << touch.Id << "@" << touch.Position.x << "," << touch.Position.y << ":"
            << int(touch.Phase);
    out << " mouse " << input.MousePosition().x << "," << input.MousePosition().y
        << (input.MouseHeld() ? " held" : "") << (input.MouseUp() ? " up" : "");
    for (const char* key : {"Space", "Left", "Keypad 5"})
        if (input.KeyHeld(key) || input.KeyUp(key))
            out << " " << key << (input.KeyHeld(key) ? " held" : " up");
    out << " text '" << input.TypedText() << "'";
    return out.str();
}

// Every kind of input event, a change of the screen's size and the clocks go through a
// recording: a session fed them and recorded, replayed into a new platform (on another clock),
// sees in every frame what the recorded one saw.
TEST(SessionRecordingTest, AReplayedSessionSeesWhatTheRecordedOneSawFrameForFrame) {
    const std::vector<std::vector<InputEvent>> fed = {
        {InputEvent::TouchDown(1, {10.5f, 20.25f}), InputEvent::KeyDown(Key::FromName("Space"))},
        // A touch that goes down and up in one frame is released in the next.
        {InputEvent::TouchMove(1, {11.f, 21.f}), InputEvent::TouchDown(2, {0.1f, 179.9f}),
         InputEvent::TouchUp(2, {0.1f, 179.9f}), InputEvent::KeyUp(Key::FromName("Space")),
         InputEvent::TypedText("é字\"\n")},
        {},
        {InputEvent::TouchUp(1, {12.f, 22.f}), InputEvent::MouseMove({300.f, 5.f}),
         InputEvent::MouseDown({301.f, 6.f}), InputEvent::KeyDown(Key::FromName("Keypad 5"))},
        {InputEvent::MouseUp({302.f, 7.f}), InputEvent::KeyUp(Key::FromName("Keypad 5")),
         InputEvent::KeyDown(Key::FromName("Left"))},
        {},
    };
    constexpr size_t kResizedAt = 2;

    // The session as it is played, on a clock of its own.
    auto out = std::make_unique<std::ostringstream>();
    std::ostringstream* written = out.get();  // the recorder's, until the platform goes
    std::string text;
    std::vector<std::string> recorded;
    {
        Platform platform({.Display = PlatformDisplay::Headless,
                           .Width = 320,
                           .Height = 180,
                           .FixedDelta = 0.02,
                           .Audio = PlatformAudio::None});
        auto& recorder = platform.GetScene().AddSystem<SessionRecorder>(
            platform, std::move(out), "the test's recording",
            RecordedStart{.Width = 320,
                          .Height = 180,
                          .Seed = 7,
                          .StartAt = {{1, 2}},
                          .FastForward = true,
                          .Store = {{"Save", R"({"ChapterIndex":1})"}, {"Settings", "{}"}}});
        for (size_t frame = 0; frame < fed.size(); ++frame) {
            if (frame == kResizedAt) platform.GetRenderer().Resize(640, 360);
            for (const InputEvent& event : fed[frame])
                platform.GetInput().Feed(event);
            platform.Step();
            recorded.push_back(Seen(platform));
        }
        recorder.Finish();
        EXPECT_FALSE(recorder.WriteFailed());
        text = written->str();
    }

    std::string error;
    std::optional<SessionRecording> recording =
        SessionRecording::Parse(text, "session.jsonl", error);
    ASSERT_TRUE(recording) << error << "\n" << text;
    EXPECT_TRUE(recording->Ended);
    EXPECT_EQ(recording->Start.Seed, 7u);
    EXPECT_EQ(recording->Start.StartAt, (std::pair<int32_t, int32_t>{1, 2}));
    EXPECT_TRUE(recording->Start.FastForward);
    EXPECT_EQ(recording->Start.Store,
              (stage::StoreEntries{{"Save", R"({"ChapterIndex":1})"}, {"Settings", "{}"}}));
    ASSERT_EQ(recording->Frames.size(), fed.size()) << text;

    // Replayed on the headless clock (1/60 s), it runs on the recorded one.
    auto replay = std::make_shared<SessionReplay>(
        std::make_shared<const SessionRecording>(std::move(*recording)));
    Platform platform({.Display = PlatformDisplay::Headless,
                       .Width = 320,
                       .Height = 180,
                       .Audio = PlatformAudio::None,
                       .MakeInput = [&](Platform& self) {
                           return SessionReplay::MakeInput(replay, self.GetRenderer());
                       }});
    SessionReplay::DriveClock(replay, platform.GetApp());
    std::vector<std::string> replayed;
    for (size_t frame = 0; frame < fed.size(); ++frame) {
        platform.Step();
        replayed.push_back(Seen(platform));
    }
    EXPECT_EQ(replayed, recorded) << text;
}

}  // namespace
