// The music source: plain starts and stops, the three fades, killed fades, switch and speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "tests/audio/AudioManagerWorld.h"

namespace {

using namespace audiotest;
using stage::testing::Tone;

// Checks the manager's one music source while a test world runs frame by frame. A test asks the
// manager for a start, a fade or a stop, then steps the world and looks at the source's clip,
// volume and play state and at the manager's CurrentBgm. Volumes steps and records, and ExpectRamp
// judges the recorded list as one fade. Fades are tweens of the scene, so TweenSystem's active
// count tells whether one is still running or was left behind.
class AudioManagerMusicTest : public ::testing::Test {
protected:
    // Declared first because the references below are taken from it, and members are initialised
    // in the order of declaration.
    ManagerWorld _world;
    AudioManager& _manager = *_world.manager;
    stage::AudioSource& _bgm = *_manager.BgmSource;
    std::shared_ptr<stage::AudioClip> _a = Tone("MusicA", 2), _b = Tone("MusicB", 2);

    // Gives the clip object itself, so the tests compare identity rather than names; null when the
    // source holds no clip.
    std::shared_ptr<stage::AudioClip> OnSource() const { return _bgm.Clip.Shared(); }

    // The music volume after each of `count` frames.
    std::vector<float> Volumes(int count) {
        std::vector<float> volumes;
        for (int i = 0; i < count; ++i) {
            // The volume is read after the frame has run, so the first entry is already one step
            // into a fade. Tests check the starting volume on their own.
            _world.Frames(1);
            volumes.push_back(_bgm.Volume);
        }
        return volumes;
    }
};

// Strictly rising (or falling) from `from` and short of `to` until the last entry, which is it.
void ExpectRamp(const std::vector<float>& volumes, float from, float to, const char* what) {
    // Guards back() below, which is undefined on an empty list; the assertion leaves this helper
    // only, not the calling test.
    ASSERT_FALSE(volumes.empty());
    float previous = from;
    // Stops before the last entry, so a fade that arrives early fails: on the way from 0 to 0.4, a
    // 0.4 in the last entry but one is not below the target.
    for (size_t i = 0; i + 1 < volumes.size(); ++i) {
        if (to > from) {
            EXPECT_GT(volumes[i], previous) << what << ", frame " << i + 1;
            EXPECT_LT(volumes[i], to) << what << ", frame " << i + 1;
        } else {
            EXPECT_LT(volumes[i], previous) << what << ", frame " << i + 1;
            EXPECT_GT(volumes[i], to) << what << ", frame " << i + 1;
        }
        previous = volumes[i];
    }
    EXPECT_FLOAT_EQ(volumes.back(), to) << what << ", last frame";
}

TEST_F(AudioManagerMusicTest, SetBgmStartsAtOnceAndNoneStops) {
    _manager.SetBgmVolume(0.8f);
    _manager.SetBgm(Record(_a, 0.5f));
    EXPECT_EQ(_manager.CurrentBgm, "MusicA");
    EXPECT_EQ(OnSource(), _a);
    EXPECT_TRUE(_bgm.Loop);
    // The user's volume times the record's own: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(_bgm.Volume, 0.4f);
    EXPECT_TRUE(_bgm.IsPlaying());
    // Three seconds outlast the clip's two, so a source that did not loop would have stopped by
    // now.
    _world.Frames(FramesOf(3));
    EXPECT_TRUE(_bgm.IsPlaying()) << "the music loops";

    _manager.SetBgm(nullptr);
    EXPECT_EQ(_manager.CurrentBgm, "");
    EXPECT_EQ(OnSource(), nullptr);
    EXPECT_FALSE(_bgm.IsPlaying());
}

TEST_F(AudioManagerMusicTest, FadeInRisesFromSilenceAndTheSameClipChangesNothing) {
    _manager.SetBgmVolume(0.8f);
    _manager.SetBgmFadeIn(Record(_a, 0.5f), 0.5f);
    EXPECT_EQ(_manager.CurrentBgm, "MusicA");
    EXPECT_TRUE(_bgm.IsPlaying());
    EXPECT_EQ(_bgm.Volume, 0);
    std::vector<float> volumes = Volumes(FramesOf(0.25));
    // Asked again for the clip that plays: no restart, and the running fade goes on.
    _manager.SetBgmFadeIn(Record(_a, 1), 2);
    EXPECT_FLOAT_EQ(_bgm.Volume, volumes.back());
    for (float volume : Volumes(FramesOf(0.25)))
        volumes.push_back(volume);
    // The target is still the first record's 0.8 * 0.5 = 0.4, reached after 0.5 s; the second
    // request would have aimed at 0.8 over 2 s.
    ExpectRamp(volumes, 0, 0.4f, "fade-in");
    // Two runs of 0.25 s since the first request; a restart at the second one would leave 0.25
    // here.
    EXPECT_FLOAT_EQ(_bgm.Time(), 0.5f) << "restarted";
    EXPECT_EQ(stage::TweenSystem::Of(_world.scene).ActiveCount(), 0u);
}

TEST_F(AudioManagerMusicTest, FadeOutEndsInSilenceWithNoClipAndWithoutMusicDoesNothing) {
    _manager.SetBgm(Record(_a));
    _manager.SetBgmFadeOut(0.5f);
    // One frame short of the end, to see that clip and name stay until the very frame that reaches
    // silence.
    std::vector<float> volumes = Volumes(FramesOf(0.5) - 1);
    EXPECT_EQ(OnSource(), _a);
    EXPECT_EQ(_manager.CurrentBgm, "MusicA");
    volumes.push_back(Volumes(1).back());
    ExpectRamp(volumes, 1, 0, "fade-out");
    EXPECT_EQ(OnSource(), nullptr);
    EXPECT_EQ(_manager.CurrentBgm, "");
    EXPECT_FALSE(_bgm.IsPlaying());

    // No music is left to fade, so no tween may be created.
    _manager.SetBgmFadeOut(0.5f);
    EXPECT_EQ(stage::TweenSystem::Of(_world.scene).ActiveCount(), 0u);
}

TEST_F(AudioManagerMusicTest, CrossFadeWithoutMusicIsAPlainFadeIn) {
    _manager.SetBgmFadeInOut(Record(_b, 0.5f), 0.5f);
    EXPECT_EQ(OnSource(), _b);
    EXPECT_EQ(_bgm.Volume, 0);
    ExpectRamp(Volumes(FramesOf(0.5)), 0, 0.5f, "fade-in");
}

TEST_F(AudioManagerMusicTest, CrossFadeGoesOutThenInTakingTwiceItsTime) {
    _manager.SetBgm(Record(_a));
    _manager.SetBgmFadeInOut(Record(_b, 0.5f), 0.5f);

    std::vector<float> out = Volumes(FramesOf(0.5) - 1);
    EXPECT_EQ(OnSource(), _a);
    EXPECT_EQ(_manager.CurrentBgm, "MusicA");
    out.push_back(Volumes(1).back());
    ExpectRamp(out, 1, 0, "fade-out");
    // Half way: the new clip is on, from silence, and named.
    EXPECT_EQ(OnSource(), _b);
    EXPECT_EQ(_manager.CurrentBgm, "MusicB");
    EXPECT_TRUE(_bgm.IsPlaying());

    ExpectRamp(Volumes(FramesOf(0.5)), 0, 0.5f, "fade-in");
    // The time passed in is that of each half: 0.5 s out plus 0.5 s in.
    EXPECT_FLOAT_EQ(_world.Now(), 1.0f);
    EXPECT_EQ(stage::TweenSystem::Of(_world.scene).ActiveCount(), 0u);
}

TEST_F(AudioManagerMusicTest, AKilledFadeNeverRunsItsCompletion) {
    // A fade-out overtaken by a fade-in does not stop the new music when its time is up.
    _manager.SetBgm(Record(_a));
    _manager.SetBgmFadeOut(0.5f);
    _world.Frames(FramesOf(0.25));
    _manager.SetBgmFadeIn(Record(_b), 0.5f);
    // The fade-out had 0.25 s left when it was overtaken, so this runs past its planned end and
    // past the 0.5 s fade-in.
    _world.Frames(FramesOf(1));
    EXPECT_EQ(OnSource(), _b);
    EXPECT_EQ(_manager.CurrentBgm, "MusicB");
    EXPECT_FLOAT_EQ(_bgm.Volume, 1);

    // A cross-fade overtaken by a fade-out never starts its new clip.
    _manager.SetBgmFadeInOut(Record(_a), 0.5f);
    // Half of the way out, before the moment at which the clips would be swapped.
    _world.Frames(FramesOf(0.25));
    _manager.SetBgmFadeOut(0.5f);
    _world.Frames(FramesOf(2));
    EXPECT_EQ(OnSource(), nullptr);
    EXPECT_EQ(_manager.CurrentBgm, "");
    EXPECT_FALSE(_bgm.IsPlaying());
}

TEST_F(AudioManagerMusicTest, AFadeEndsWithItsManager) {
    _manager.SetBgm(Record(_a));
    _manager.SetBgmFadeInOut(Record(_b), 0.5f);
    _world.Frames(2);
    // From here on _manager and _bgm must not be used; the checks go through Instance() and the
    // scene.
    GameHelper::Recycle(&_manager.Object());
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    EXPECT_EQ(stage::TweenSystem::Of(_world.scene).ActiveCount(), 0u);
    // Nothing is left to call into the destroyed manager when the fade's time is up.
    _world.Frames(FramesOf(2));
}

TEST_F(AudioManagerMusicTest, TheMusicSwitchStopsAndRestartsALoopingClip) {
    _manager.SetBgmEnable(true);  // nothing to play
    EXPECT_FALSE(_bgm.IsPlaying());
    _manager.SetBgm(Record(_a));
    // Switching off stops the source but leaves its clip, so switching on can play it again
    // without another SetBgm.
    _manager.SetBgmEnable(false);
    EXPECT_FALSE(_manager.BgmEnable());
    EXPECT_FALSE(_bgm.IsPlaying());
    _world.Frames(2);
    _manager.SetBgmEnable(true);
    EXPECT_TRUE(_manager.BgmEnable());
    EXPECT_TRUE(_bgm.IsPlaying());
    EXPECT_EQ(OnSource(), _a);
}

TEST_F(AudioManagerMusicTest, SpeedChangesThePitchAndKeepsTheUsersVolume) {
    _manager.SetBgmVolume(0.3f);
    _manager.SetBgm(Record(_a));
    _manager.SetBgmSpeed(1.5f);
    EXPECT_FLOAT_EQ(_bgm.Pitch, 1.5f);
    EXPECT_FLOAT_EQ(_bgm.Volume, 0.3f);
    _world.Frames(FramesOf(0.5));
    // Half a second at pitch 1.5 moves 0.5 * 1.5 = 0.75 s through the clip.
    EXPECT_FLOAT_EQ(_bgm.Time(), 0.75f);
}

}  // namespace
