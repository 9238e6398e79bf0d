// What is heard: the manager's sounds and music rendered through OpenAL Soft's loopback device,
// one window of samples per scene frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/AudioManager.h"
#include "engine/audio/Audio.h"
#include "tests/audio/AudioManagerWorld.h"

namespace {

using namespace audiotest;
using stage::testing::Rms;

constexpr int kRate = 48000;
constexpr size_t kFramesPerStep = size_t(kRate * kDt);
// Far below anything a listener would hear, far above rounding noise of a silent mix.
constexpr double kSilence = 1e-4;

class AudioManagerMixTest : public ::testing::Test {
protected:
    // The RMS of each frame's window (left channel: the manager's sounds are centred).
    std::vector<double> Run(int steps) {
        std::vector<double> windows;
        std::vector<float> block(kFramesPerStep * 2);
        for (int i = 0; i < steps; ++i) {
            _world.Frames(1);
            _world.audio->Render(block);
            windows.push_back(Rms(block, 2, 0, 0, kFramesPerStep));
        }
        return windows;
    }

    ManagerWorld _world{{.Output = stage::AudioOutput::Loopback, .LoopbackRate = kRate}};
    AudioManager& _manager = *_world.manager;
};

TEST_F(AudioManagerMixTest, ASoundIsHeardForItsLengthAndNotWithTheSwitchOff) {
    std::shared_ptr<stage::AudioClip> clip = _manager.GetAudioClip("Confirm");
    ASSERT_NE(clip, nullptr) << _world.log.All();
    const int heard = int(clip->Length() / kDt);  // whole windows inside the clip
    for (bool enabled : {true, false}) {
        _manager.SetAudioEnable(enabled);
        EXPECT_FLOAT_EQ(_manager.PlaySound(Record(clip), AudioGroupType::Effect, nullptr),
                        clip->Length());
        std::vector<double> windows = Run(heard + 6);
        double sum = 0;
        for (int w = 0; w < heard; ++w)
            sum += windows[size_t(w)] * windows[size_t(w)];
        double level = std::sqrt(sum / heard);
        if (enabled)
            EXPECT_GT(level, 0.01) << "the sound does not reach the output";
        else
            EXPECT_LT(level, kSilence) << "the sound is heard with the sound switch off";
        for (size_t w = size_t(heard) + 2; w < windows.size(); ++w)
            EXPECT_LT(windows[w], kSilence) << "switch " << enabled << ", window " << w;
        EXPECT_TRUE(_manager.UsingSounds().empty());
    }
}

TEST_F(AudioManagerMixTest, TheMusicIsHeardUntilItsVolumeIsZero) {
    std::shared_ptr<stage::AudioClip> title = _manager.GetAudioClip("BGM_Title");
    ASSERT_NE(title, nullptr) << _world.log.All();
    _manager.SetBgmFadeIn(Record(title), 0.5f);
    std::vector<double> fading = Run(FramesOf(0.5));
    std::vector<double> full = Run(4);
    EXPECT_LT(fading[0], full[3]) << "the music does not fade in";
    for (double window : full)
        EXPECT_GT(window, 0.01) << "the music does not reach the output";

    // The settings panel's slider at 0: the mixer parameter silences the music's group.
    _manager.SetBgmVolume(0);
    std::vector<double> muted = Run(4);
    for (size_t w = 1; w < muted.size(); ++w)
        EXPECT_LT(muted[w], kSilence) << w;
}

TEST_F(AudioManagerMixTest, DistanceFadesWhatIsHeard) {
    auto tone = stage::testing::Tone("Tone", 1);
    double near = 0;
    const struct {
        float Distance;
        double Level;  // of the level at 10
    } cases[] = {{10, 1}, {25, 0.5}, {35, 0}};
    for (const auto& c : cases) {
        uint32_t id = _manager.PlaySound(tone, nullptr, {c.Distance, 0, 0}, true, 1,
                                         AudioGroupType::Effect, nullptr);
        ASSERT_NE(id, 0u);
        double level = Run(4).back();
        if (c.Distance == 10) near = level;
        ASSERT_GT(near, 0.05);
        EXPECT_NEAR(level, near * c.Level, near * 0.05 + kSilence) << "at " << c.Distance;
        _manager.StopSound(id);
        Run(2);
    }
}

}  // namespace
