/*
 * Steps a scene by fixed frames and checks what audio sources report: play state, position, gain
 * and the number of active sources. The parameterised tests run once for each of three outputs,
 * since none of these answers may depend on whether sound can come out. Positions follow scene
 * time, so a test counts frames instead of waiting. The tests after them cover a missing device, a
 * scene without an audio system, and a source authored in a template that resolves its clip and
 * group from the content.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Scene.h"
#include "engine/data/Json.h"
#include "engine/data/Template.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace stage;
using stage::testing::Tone;
using testsupport::LogCapture;

// An exact binary fraction, so that play positions add up without rounding.
constexpr double kDt = 0.125;

// Play state must be the same whatever the output: OpenAL's null backend, a loopback nobody
// renders, or no device at all.
struct Output {
    const char* Name;
    AudioDef Def;
};

class AudioSourceTest : public ::testing::TestWithParam<Output> {
protected:
    // The system and the source belong to the scene; the fixture keeps plain pointers, valid until
    // the scene or a test destroys them.
    AudioSourceTest() {
        _audio = &_scene.AddSystem<Audio>(_scene, GetParam().Def);
        SceneObject& object = _scene.CreateObject("Speaker");
        _source = &object.AddBehaviour<AudioSource>();
        _source->Clip = _halfSecond;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            _scene.Frame(kDt);
    }

    LogCapture _log;  // first, so that it outlives the scene's last words
    Scene _scene;
    Audio* _audio = nullptr;
    AudioSource* _source = nullptr;
    // At the tone's 22050 Hz this is exactly 11025 samples, so the clip ends on the boundary of
    // the fourth frame of 0.125 s.
    std::shared_ptr<AudioClip> _halfSecond = Tone("Half", 0.5);
};

TEST_P(AudioSourceTest, PlaysForItsLengthOverPitch) {
    const struct {
        float Pitch;
        // Half a second divided by pitch and kDt: at pitch 2 the clip lasts 0.25 s of scene time,
        // two frames; at 0.5 it lasts one second, eight frames.
        int Frames;  // frames of kDt until the clip has run out
    } cases[] = {{1, 4}, {2, 2}, {0.5f, 8}};
    for (const auto& c : cases) {
        _source->Pitch = c.Pitch;
        _source->Play();
        EXPECT_TRUE(_source->IsPlaying());
        Frames(c.Frames - 1);
        EXPECT_TRUE(_source->IsPlaying()) << "pitch " << c.Pitch;
        // Time() is the position in the clip, not the time elapsed: after one frame at pitch 2 it
        // reads 1 * 0.125 * 2 = 0.25.
        EXPECT_NEAR(_source->Time(), (c.Frames - 1) * kDt * c.Pitch, 1e-6) << "pitch " << c.Pitch;
        Frames(1);
        EXPECT_FALSE(_source->IsPlaying()) << "pitch " << c.Pitch;
        // A source that runs out leaves the active set by itself, without a call to Stop().
        EXPECT_EQ(_audio->ActiveSourceCount(), 0u);
    }
}

TEST_P(AudioSourceTest, ALoopWrapsAndPlaysOn) {
    _source->Loop = true;
    _source->Play();
    // Six frames are 0.75 s: one full pass of 0.5 s and 0.25 s into the second. That leaves two
    // frames until the end of the pass once Loop is off.
    Frames(6);
    EXPECT_TRUE(_source->IsPlaying());
    EXPECT_NEAR(_source->Time(), 0.25, 1e-6);
    // Turned off, the loop ends at the end of the pass it is in.
    _source->Loop = false;
    Frames(1);
    EXPECT_TRUE(_source->IsPlaying());
    Frames(1);
    EXPECT_FALSE(_source->IsPlaying());
}

TEST_P(AudioSourceTest, PauseHoldsThePositionUntilUnPause) {
    _source->Play();
    Frames(2);
    _source->Pause();
    EXPECT_FALSE(_source->IsPlaying());
    EXPECT_TRUE(_source->IsPaused());
    // 2.5 s, five times the clip's length, so that paused time counted by mistake would have to
    // show in the position.
    Frames(20);
    EXPECT_NEAR(_source->Time(), 0.25, 1e-6);
    // Resumes at 0.25: one frame brings it to 0.375 and the next to 0.5, the end.
    _source->UnPause();
    EXPECT_TRUE(_source->IsPlaying());
    Frames(1);
    EXPECT_NEAR(_source->Time(), 0.375, 1e-6);
    Frames(1);
    EXPECT_FALSE(_source->IsPlaying());
}

TEST_P(AudioSourceTest, OneShotsPlayOverTheClipAndStopEndsEverything) {
    auto quarter = Tone("Quarter", 0.25);
    _source->Loop = true;
    _source->Play();
    _source->PlayOneShot(quarter, 0.5f);
    _source->PlayOneShot(quarter);
    Frames(2);
    EXPECT_TRUE(_source->IsPlaying()) << "the clip plays on after the one-shots";
    EXPECT_NEAR(_source->Time(), 0.25, 1e-6) << "one-shots do not move the clip's position";

    // Stop() also clears the looping clip, so what IsPlaying() reports next can come only from the
    // one-shot.
    _source->Stop();
    _source->PlayOneShot(quarter);
    EXPECT_TRUE(_source->IsPlaying()) << "a one-shot alone plays";
    _source->PlayOneShot(quarter);
    // One call must end both one-shots, though they overlap and no clip is playing.
    _source->Stop();
    EXPECT_FALSE(_source->IsPlaying());
    EXPECT_EQ(_audio->ActiveSourceCount(), 0u);
    EXPECT_EQ(_source->Time(), 0);
}

TEST_P(AudioSourceTest, SetTimeSeeksOrSetsWhereTheNextPlayStarts) {
    // On a stopped source the position is only stored for the next Play(); on a playing one, as
    // further down, it moves playback at once.
    _source->SetTime(0.25f);
    EXPECT_FALSE(_source->IsPlaying());
    _source->Play();
    EXPECT_NEAR(_source->Time(), 0.25, 1e-6);
    Frames(1);
    // The clip had reached 0.375, one frame from its end. Back at 0 it needs four frames again,
    // hence still playing after three and finished after the fourth.
    _source->SetTime(0.0f);
    Frames(3);
    EXPECT_TRUE(_source->IsPlaying());
    Frames(1);
    EXPECT_FALSE(_source->IsPlaying());
    _source->Play();
    EXPECT_EQ(_source->Time(), 0) << "a start position is used once";
}

TEST_P(AudioSourceTest, ADisabledSourceStopsAndDoesNotStart) {
    _source->Loop = true;
    _source->Play();
    _source->Object().SetActive(false);
    EXPECT_FALSE(_source->IsPlaying());
    // Both ways of starting are ignored while the object is inactive, and nothing is queued up for
    // later.
    _source->Play();
    _source->PlayOneShot(_halfSecond);
    EXPECT_FALSE(_source->IsPlaying());
    EXPECT_EQ(_audio->ActiveSourceCount(), 0u);

    _source->PlayOnAwake = true;
    _source->Object().SetActive(true);
    EXPECT_TRUE(_source->IsPlaying()) << "PlayOnAwake plays whenever the source is enabled";
    // Disabling the behaviour alone stops it just as deactivating its whole object did.
    _source->SetEnabled(false);
    EXPECT_FALSE(_source->IsPlaying());
}

TEST_P(AudioSourceTest, DestroyingPlayingSourcesMidFrameLeavesNothingBehind) {
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 8; ++i) {
        auto& source = _scene.CreateObject("S").AddBehaviour<AudioSource>();
        source.Clip = _halfSecond;
        // Even sources loop and odd ones do not. The odd ones are destroyed after one frame, while
        // their clip and one-shot are both still running.
        source.Loop = i % 2 == 0;
        source.Play();
        source.PlayOneShot(_halfSecond);
        sources.push_back(&source);
    }
    Frames(1);
    for (int i = 1; i < 8; i += 2)
        _scene.Destroy(sources[size_t(i)]->Object());
    // One second outlasts the survivors' half-second one-shots, leaving their four looping clips.
    // The fixture's own source was never played and does not count.
    Frames(8);
    EXPECT_EQ(_audio->ActiveSourceCount(), 4u) << "the looping survivors";
    _scene.Destroy(_source->Object());
    Frames(1);
}

TEST_P(AudioSourceTest, GainIsVolumeTimesGroupTimesDistance) {
    auto mixer = AudioMixer::CreateDefault();
    mixer->SetFloat("SoundVolume", -6.0206f);
    SceneObject& ear = _scene.CreateObject("Ear");
    ear.AddBehaviour<AudioListener>();
    // Away from the origin, so that distance has to be measured from the listener: taken from the
    // origin it would be at least 100 and out of every range in the table.
    ear.GetTransform().SetPosition({100, 0, 0});

    // Gain is the clamped volume, times the group's gain, times a fade that SpatialBlend mixes in.
    // The fade drops in a straight line from 1 at Min to 0 at Max: at 5.5 it is (10 - 5.5) / 9 =
    // 0.5. With a blend of 0.5 and a fade of 0, half the gain remains.
    const struct {
        float Volume, Blend, Distance, Min, Max;
        bool Routed;
        float Gain;
    } cases[] = {
        {1, 0, 50, 1, 10, false, 1},        // two-dimensional: distance is not heard
        {0.8f, 0, 0, 1, 10, true, 0.4f},    // the group halves it
        {1, 1, 5.5f, 1, 10, false, 0.5f},   // half way between Min and Max
        {1, 1, 0.5f, 1, 10, false, 1},      // inside Min
        {1, 1, 10, 1, 10, false, 0},        // at Max
        {1, 0.5f, 10, 1, 10, false, 0.5f},  // half blended, out of range
        {1, 1, 3, 5, 5, false, 1},          // an empty range does not divide by zero
        {1, 1, 5, 5, 5, false, 1},         {1, 1, 6, 5, 5, false, 0},
        {2, 0, 0, 1, 10, false, 1},  // volume is clamped to 0..1
        {-1, 0, 0, 1, 10, false, 0},
    };
    for (const auto& c : cases) {
        _source->Volume = c.Volume;
        _source->SpatialBlend = c.Blend;
        _source->MinDistance = c.Min;
        _source->MaxDistance = c.Max;
        // Without a group nothing scales the volume; the routed row gets 0.8 * 0.5 = 0.4.
        _source->OutputAudioMixerGroup = c.Routed ? mixer->FindGroup("Effect") : nullptr;
        _source->GetTransform().SetPosition({100, c.Distance, 0});
        EXPECT_NEAR(_source->EffectiveGain(), c.Gain, 1e-4f)
            << "volume " << c.Volume << " blend " << c.Blend << " distance " << c.Distance;
    }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Outputs, AudioSourceTest,
                         ::testing::Values(Output{"NullBackend", {}},
                                           Output{"Loopback", {.Output = AudioOutput::Loopback}},
                                           Output{"NoDevice",
                                                  {.DeviceName = "no such sound card"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AudioDeviceTest, NoDeviceIsOneWarningThenSilence) {
    // In place before the system is added, so a warning given while the device is being opened is
    // caught too.
    LogCapture log;
    Scene scene;
    Audio& audio = scene.AddSystem<Audio>(scene, AudioDef{.DeviceName = "no such sound card"});
    EXPECT_FALSE(audio.HasDevice());
    auto clip = Tone("Beep", 0.25);
    for (int i = 0; i < 10; ++i) {
        auto& source = scene.CreateObject("S").AddBehaviour<AudioSource>();
        source.Clip = clip;
        source.Play();
        source.PlayOneShot(clip);
        scene.Frame(kDt);
    }
    // Ten clips and ten one-shots over ten frames add nothing to the log. Asserted rather than
    // expected, because the next line reads the first entry.
    ASSERT_EQ(log.Count(LogKind::Warning), 1) << log.All();
    EXPECT_NE(log.Lines()[0].Message.find("No audio device"), std::string::npos);
    EXPECT_EQ(log.Lines().size(), 1u) << log.All();
}

TEST(AudioDeviceTest, TheDefaultDeviceOpensOnTheNullBackend) {
    Scene scene;
    EXPECT_TRUE(scene.AddSystem<Audio>(scene).HasDevice())
        << "tests run with ALSOFT_DRIVERS=null, which always has a device";
}

TEST(AudioDeviceTest, ASourceInASceneWithoutAudioPlaysNothing) {
    LogCapture log;
    Scene scene;
    auto& source = scene.CreateObject("Lonely").AddBehaviour<AudioSource>();
    source.Clip = Tone("Beep", 0.25);
    for (int i = 0; i < 3; ++i)
        source.Play();
    EXPECT_FALSE(source.IsPlaying());
    // Once per process: an earlier test may have had it already.
    EXPECT_LE(log.Count(LogKind::Warning), 1);
}

// A music source as a template authors it: its clip and its group by path and name.
TEST(AudioSourceTemplateTest, AnAuthoredSourceFindsItsClipAndGroup) {
    testsupport::ScopedResourceRoot root("content");
    LogCapture log;
    Scene scene;
    scene.AddSystem<Audio>(scene, AudioDef{.Output = AudioOutput::Loopback});
    // The second source names a group on purpose that the mixer lacks. Reading still has to
    // succeed without errors: the missing group is reported through the log, not as a mistake in
    // the template.
    const char* text = R"({"$type": "Template", "Root": {"Name": "Music", "Behaviours": [
        {"$type": "AudioListener"},
        {"$type": "AudioSource", "Clip": "Sound/BGM_Title", "Loop": true, "Volume": 0.5,
         "OutputAudioMixerGroup": {"Mixer": "Audio/MainMixer", "Group": "Bgm"}},
        {"$type": "AudioSource", "Clip": "Sound/Click",
         "OutputAudioMixerGroup": {"Mixer": "Audio/MainMixer", "Group": "Music"}}]}})";
    std::vector<DataError> errors;
    auto authored = Template::Read(Json::parse(text), "", "(test)", errors);
    ASSERT_TRUE(authored && errors.empty()) << (errors.empty() ? "" : errors[0].Text());
    SceneObject* music = authored->Instantiate(scene);
    ASSERT_TRUE(music);
    auto* source = music->Get<AudioSource>();
    ASSERT_TRUE(source);

    ASSERT_TRUE(source->Clip) << log.All();
    EXPECT_EQ(source->Clip->Name(), "BGM_Title");
    ASSERT_TRUE(source->OutputAudioMixerGroup) << log.All();
    EXPECT_EQ(source->OutputAudioMixerGroup->Name(), "Bgm");
    // The mixer is the shared asset: the settings' parameter reaches the authored source.
    LoadAudioMixer("Audio/MainMixer")->SetFloat("BgmVolume", -6.0206f);
    // The authored volume of 0.5 times the group's gain of 0.5.
    EXPECT_NEAR(source->EffectiveGain(), 0.25f, 1e-4f);
    source->Play();
    scene.Frame(0.5);
    EXPECT_TRUE(source->IsPlaying());

    // A group the mixer does not have: one error, and the source plays to the output directly.
    std::vector<AudioSource*> sources;
    music->GetAllInChildren<AudioSource>(sources);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_FALSE(sources[1]->OutputAudioMixerGroup);
    // Asked a second time on purpose: the failed lookup may be logged only once.
    EXPECT_FALSE(sources[1]->OutputAudioMixerGroup);
    EXPECT_EQ(log.Count(LogKind::Error), 1) << log.All();
    EXPECT_NE(log.All().find("Music"), std::string::npos);
    // The mixer is shared, so the level is put back to 0 dB for whoever uses it next in this
    // process.
    LoadAudioMixer("Audio/MainMixer")->SetFloat("BgmVolume", 0);
}

}  // namespace
