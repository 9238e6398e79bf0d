#include "engine/app/Platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"

namespace stage {
namespace {

// Headless, the input layer knows the target's size from the renderer: a finger, which SDL
// reports in 0..1 of the window, lands on the target's pixels. The clock runs 1/60 s a frame.
TEST(PlatformTest, AHeadlessPlatformScalesTouchesToItsTargetAndRunsAFixedClock) {
    Platform platform({.Display = PlatformDisplay::Headless,
                       .Width = 1280,
                       .Height = 720,
                       .Audio = PlatformAudio::None});
    EXPECT_TRUE(platform.Headless());
    EXPECT_EQ(platform.GetRenderer().ScreenSize(), (Vec2{1280, 720}));

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    platform.GetInput().OnSdlEvent(finger);
    platform.Step();
    ASSERT_EQ(platform.GetInput().TouchCount(), 1);
    EXPECT_EQ(platform.GetInput().GetTouch(0).Position, (Vec2{640, 540}));
    EXPECT_NEAR(platform.GetScene().GetTime().RealtimeExact(), 1.0 / 60, 1e-12);
}

// In a window the renderer owns SDL's queue; what a player does there reaches the input layer
// within the frame.
TEST(PlatformTest, AWindowsEventsReachTheInputLayerInTheSameFrame) {
    Platform platform(
        {.Display = PlatformDisplay::Window, .FixedDelta = 1.0 / 60, .Audio = PlatformAudio::None});
    if (platform.Headless()) GTEST_SKIP() << "no window can be opened here";

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    platform.Step();
    EXPECT_TRUE(platform.GetInput().KeyDown("Space"));
}

// Something the program adds after the platform (a transcript a player follows).
class Witness : public System {
public:
    void OnPhase(FramePhase) override {}
};

class Player : public InputSource {
public:
    explicit Player(int* polls) : _polls(polls) {}
    void Poll(Input& input, Scene&) override {
        if ((*_polls)++ == 0) input.Feed(InputEvent::TouchDown(7, {10, 20}));
    }

private:
    int* _polls;
};

// The source is made once, before the first frame, when what the program added stands; what it
// feeds reaches that first frame.
TEST(PlatformTest, AGivenInputSourceIsMadeBeforeTheFirstFrameAndPolledInEvery) {
    int made = 0, polls = 0;
    bool sawWitness = false;
    Platform platform({.Display = PlatformDisplay::Headless,
                       .Audio = PlatformAudio::None,
                       .MakeInput = [&](Platform& p) -> std::unique_ptr<InputSource> {
                           ++made;
                           sawWitness = p.GetScene().GetSystem<Witness>() != nullptr;
                           return std::make_unique<Player>(&polls);
                       }});
    platform.GetScene().AddSystem<Witness>();
    EXPECT_EQ(made, 0);

    platform.Step();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(sawWitness);
    EXPECT_EQ(platform.GetInput().TouchCount(), 1);
    platform.Step();
    platform.Step();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(polls, 3);
}

TEST(PlatformTest, TheAudioIsTheOneAskedFor) {
    const struct {
        PlatformAudio Asked;
        bool HasSystem;
        AudioOutput Output;
    } cases[] = {
        {PlatformAudio::None, false, AudioOutput::Device},
        {PlatformAudio::Loopback, true, AudioOutput::Loopback},
        {PlatformAudio::Device, true, AudioOutput::Device},
    };
    for (const auto& c : cases) {
        Platform platform({.Display = PlatformDisplay::Headless, .Audio = c.Asked});
        Audio* audio = platform.GetAudio();
        EXPECT_EQ(audio, platform.GetScene().GetSystem<Audio>());
        ASSERT_EQ(audio != nullptr, c.HasSystem) << int(c.Asked);
        if (audio) {
            EXPECT_EQ(audio->Def().Output, c.Output);
        }
    }
}

}  // namespace
}  // namespace stage
