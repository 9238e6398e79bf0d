// What is heard: the mix rendered through OpenAL Soft's loopback device, frame by frame in step
// with the scene's fixed clock.
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace stage;
using stage::testing::Rms;
using stage::testing::Tone;
using testsupport::LogCapture;

constexpr int kRate = 48000;
constexpr double kMixDt = 0.01;
constexpr size_t kFramesPerStep = size_t(kRate * kMixDt);  // one 10 ms window per scene frame
// Far below anything a listener would hear, far above rounding noise of a silent mix.
constexpr double kSilence = 1e-4;

class AudioMixTest : public ::testing::Test {
protected:
    AudioMixTest() {
        _audio = &_scene.AddSystem<Audio>(
            _scene, AudioDef{.Output = AudioOutput::Loopback, .LoopbackRate = kRate});
        SceneObject& ear = _scene.CreateObject("Ear");
        ear.AddBehaviour<AudioListener>();
        _source = &_scene.CreateObject("Speaker").AddBehaviour<AudioSource>();
        _source->OutputAudioMixerGroup = _mixer->FindGroup("Effect");
    }

    // Runs `steps` frames, rendering each frame's share of the mix; returns the RMS of each
    // 10 ms window of one channel (both channels of a centred sound are the same).
    std::vector<double> Run(int steps, int channel = 0) {
        std::vector<double> windows;
        std::vector<float> block(kFramesPerStep * 2);
        for (int i = 0; i < steps; ++i) {
            _scene.Frame(kMixDt);
            _audio->Render(block);
            windows.push_back(Rms(block, 2, channel, 0, kFramesPerStep));
        }
        return windows;
    }

    LogCapture _log;
    Scene _scene;
    Audio* _audio = nullptr;
    AudioSource* _source = nullptr;
    std::shared_ptr<AudioMixer> _mixer = AudioMixer::CreateDefault();
};

TEST_F(AudioMixTest, AClipIsHeardForItsLengthAtItsGroupsLevel) {
    auto tone = Tone("Tone", 0.3);
    const struct {
        const char* Parameter;
        float Decibels;
        double Level;  // RMS relative to 0 dB
    } cases[] = {
        {"SoundVolume", 0, 1},
        {"SoundVolume", -6.0206f, 0.5},
        {"BgmVolume", -80, 1},  // another group's parameter
        {"SoundVolume", -80, 0},
    };
    double loud = 0;
    for (const auto& c : cases) {
        _mixer->SetFloat("SoundVolume", 0);
        _mixer->SetFloat("BgmVolume", 0);
        _mixer->SetFloat(c.Parameter, c.Decibels);
        _source->Clip = tone;
        _source->Play();
        std::vector<double> windows = Run(45);
        if (loud == 0) loud = windows[10];
        ASSERT_GT(loud, 0.05) << "the tone is not heard at all";
        // Throughout the clip (its first and last window are partly ramps)...
        for (size_t w = 1; w < 29; ++w)
            EXPECT_NEAR(windows[w], loud * c.Level, loud * 0.05 + kSilence)
                << c.Parameter << " " << c.Decibels << " dB, window " << w;
        // ...and nothing once it is over.
        for (size_t w = 31; w < windows.size(); ++w)
            EXPECT_LT(windows[w], kSilence)
                << c.Parameter << " " << c.Decibels << " dB, window " << w;
        EXPECT_FALSE(_source->IsPlaying());
    }
}

TEST_F(AudioMixTest, PauseIsSilenceAndUnPauseGoesOn) {
    _source->Clip = Tone("Tone", 0.2);
    _source->Play();
    std::vector<double> before = Run(5);
    _source->Pause();
    std::vector<double> paused = Run(10);
    _source->UnPause();
    std::vector<double> after = Run(25);
    EXPECT_GT(before[3], 0.05);
    for (size_t w = 1; w < paused.size(); ++w)
        EXPECT_LT(paused[w], kSilence) << w;
    // 50 ms were heard before the pause; the other 150 ms come after it.
    for (size_t w = 1; w < 14; ++w)
        EXPECT_GT(after[w], 0.05) << w;
    for (size_t w = 16; w < after.size(); ++w)
        EXPECT_LT(after[w], kSilence) << w;
}

TEST_F(AudioMixTest, ThreeDimensionalSourcesArePannedAndFadeWithDistance) {
    _source->Clip = Tone("Tone", 1.0);
    _source->Loop = true;
    _source->MinDistance = 1;
    _source->MaxDistance = 10;
    const struct {
        float Blend, X;
        const char* Expect;  // "right", "left", "centre" or "silent"
    } cases[] = {
        {1, 4, "right"}, {1, -4, "left"}, {0, 4, "centre"}, {1, 0, "centre"}, {1, 12, "silent"},
    };
    _source->Play();
    for (const auto& c : cases) {
        _source->SpatialBlend = c.Blend;
        _source->GetTransform().SetPosition({c.X, 0, 0});
        Run(3);  // let the change through the mixer
        std::vector<float> block(kFramesPerStep * 2 * 10);
        _scene.Frame(kMixDt);
        _audio->Render(block);
        double left = Rms(block, 2, 0, 0, block.size() / 2);
        double right = Rms(block, 2, 1, 0, block.size() / 2);
        std::string expect = c.Expect;
        std::string at = "blend " + std::to_string(c.Blend) + " x " + std::to_string(c.X);
        if (expect == "right") {
            EXPECT_GT(right, 1.5 * left) << at;
        } else if (expect == "left") {
            EXPECT_GT(left, 1.5 * right) << at;
        } else if (expect == "centre") {
            EXPECT_NEAR(left, right, 0.02 * (left + right)) << at;
        }
        if (expect == "silent") {
            EXPECT_LT(left + right, kSilence) << at;
        } else {
            EXPECT_GT(left + right, 0.05) << at;
        }
    }
}

// A sound from the game's content, decoded from its file, reaches the output for its length.
TEST_F(AudioMixTest, AContentSoundPlaysThroughTheMixer) {
    testsupport::ScopedResourceRoot root("content");
    auto clip = LoadAudioClip("Sound/Confirm");
    ASSERT_TRUE(clip) << _log.All();
    const size_t heard = size_t(clip->Length() / kMixDt);
    for (float decibels : {0.0f, -80.0f}) {
        _mixer->SetFloat("SoundVolume", decibels);
        _source->PlayOneShot(clip);
        std::vector<double> windows = Run(int(heard) + 20);
        double sum = 0;
        for (size_t w = 0; w < heard; ++w)
            sum += windows[w] * windows[w];
        double level = std::sqrt(sum / double(heard));
        if (decibels == 0)
            EXPECT_GT(level, 0.01);
        else
            EXPECT_LT(level, kSilence);
        for (size_t w = heard + 2; w < windows.size(); ++w)
            EXPECT_LT(windows[w], kSilence) << decibels << " dB, window " << w;
    }
}

}  // namespace
