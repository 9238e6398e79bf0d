// Sounds with handles: requests, the late pass, distances, the source limit and the clip cache.
#include "audio/AudioManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "foundation/ObjectPool.h"
#include "tests/audio/AudioManagerWorld.h"

namespace {

using namespace audiotest;
using stage::AudioSource;
using stage::SceneObject;
using stage::Vec3;
using stage::testing::Tone;

// Lengths that are whole frames of kDt.
std::shared_ptr<stage::AudioClip> Clip(const char* name, double seconds) {
    return Tone(name, seconds, 440, 16000);
}

// Gives each test its own world and manager, so ids start again at 1, with short ways to request
// an effect and to look up its live handle. A request only makes a pending handle; the tests run a
// frame when they need the late pass to start it.
class AudioManagerTest : public ::testing::Test {
protected:
    // Must stay the first member: the manager reference is taken from it during construction.
    ManagerWorld _world;
    AudioManager& _manager = *_world.manager;
    // Quarter is for sounds that should end within a test; Long is for those that must still be
    // live when the test looks.
    std::shared_ptr<stage::AudioClip> _quarter = Clip("Quarter", 0.25);
    std::shared_ptr<stage::AudioClip> _long = Clip("Long", 4);

    SceneObject& Listener() { return *_manager.AudioListenerNode; }
    SceneObject& AudioNode() { return *_manager.AudioNode; }

    // Returns the handle's id, or 0 when the request is refused. The volume is 1, so the source's
    // volume equals the distance factor.
    uint32_t Request(const std::shared_ptr<stage::AudioClip>& clip, bool loop = false,
                     Vec3 pos = {}, SceneObject* node = nullptr) {
        return _manager.PlaySound(clip, node, pos, loop, 1, AudioGroupType::Effect, nullptr);
    }
    // Keeps the order of the manager's list, so comparing the result checks the order of the
    // sounds as well as which are live.
    std::vector<uint32_t> LiveIds() const {
        std::vector<uint32_t> ids;
        for (const auto& handle : _manager.UsingSounds())
            ids.push_back(handle->HandleId);
        return ids;
    }
    // The pointer is good only while the sound lives: released handles go back to a pool and are
    // given out again. Tests that look past the release keep the Source instead.
    const AudioManager::AudioHandle* Find(uint32_t id) const {
        for (const auto& handle : _manager.UsingSounds())
            if (handle->HandleId == id) return handle.get();
        return nullptr;
    }
};

// Above zero the cases follow 20 * volume - 20: 0.01 gives -19.8, 0.5 gives -10 and 1.5 gives +10.
// Zero is a case of its own, as the formula would give -20, which can still be heard, instead of
// -80.
TEST(AudioManagerVolumeTest, VolumeToDbIsLinearInDecibelsWithSilenceAtZero) {
    const struct {
        float Volume, Decibels;
    } cases[] = {{0, -80}, {0.01f, -19.8f}, {0.5f, -10}, {1, 0}, {1.5f, 10}};
    for (const auto& c : cases)
        EXPECT_NEAR(AudioManager::VolumeToDb(c.Volume), c.Decibels, 1e-4) << c.Volume;
}

TEST_F(AudioManagerTest, UserVolumesReachTheirMixerParameters) {
    stage::AudioMixer& mixer = *_manager.Mixer;
    _manager.SetBgmVolume(0.5f);
    _manager.SetSoundVolume(0);
    EXPECT_FLOAT_EQ(_manager.BgmVolume(), 0.5f);
    EXPECT_FLOAT_EQ(*mixer.GetFloat("BgmVolume"), -10);
    EXPECT_FLOAT_EQ(*mixer.GetFloat("SoundVolume"), -80);
    // The groups the manager routes to hear it.
    EXPECT_FLOAT_EQ(_manager.MixerGroups[size_t(AudioGroupType::Effect)]->Gain(), 0);
    // -10 dB is a gain of 10^(-10/20), about 0.316, so the bound of 0.3 lies just under it.
    EXPECT_GT(_manager.MixerGroups[size_t(AudioGroupType::Bgm)]->Gain(), 0.3f);
}

// Inside the ramp the volume is (max - distance) / (max - fade), so 25 between 20 and 30 gives 5 /
// 10 = 0.5. With both distances at 30 there is no ramp, and the volume drops from 1 to 0 at 30
// itself.
TEST_F(AudioManagerTest, AttenuationIsFullThenALinearRampThenSilence) {
    const struct {
        float Fade, Max, Distance, Volume;
    } cases[] = {
        {20, 30, 10, 1}, {20, 30, 20, 1}, {20, 30, 25, 0.5f}, {20, 30, 30, 0},
        {20, 30, 40, 0}, {30, 30, 30, 0},  // equal distances: silent at the distance itself...
        {30, 30, 29, 1},                   // ...and no division by zero just inside it
    };
    for (const auto& c : cases) {
        _manager.SourceFadeDistance = c.Fade;
        _manager.MaxSourceDistance = c.Max;
        EXPECT_FLOAT_EQ(_manager.GetVolume(c.Distance), c.Volume)
            << c.Fade << "/" << c.Max << " at " << c.Distance;
    }
}

TEST_F(AudioManagerTest, InitializeMakesTenIdleTwoDimensionalSourcesAndResetsTheMixer) {
    EXPECT_EQ(_manager.FreeSourceCount(), size_t(AudioManager::PreAllocSourceCount));
    EXPECT_EQ(AudioNode().GetTransform().ChildCount(), size_t(AudioManager::PreAllocSourceCount));
    for (stage::Transform* child : AudioNode().GetTransform().Children()) {
        AudioSource* source = child->Object().Get<AudioSource>();
        ASSERT_NE(source, nullptr);
        // With no spatial blend, the volume that the manager works out from the distance is the
        // only fading by distance.
        EXPECT_EQ(source->SpatialBlend, 0);
        EXPECT_FALSE(source->PlayOnAwake);
        EXPECT_FALSE(source->IsPlaying());
    }

    // A second manager over the same (shared) mixer starts it at 0 dB again.
    _manager.Mixer->SetFloat("BgmVolume", -80);
    _manager.Mixer->SetFloat("SoundVolume", -80);
    ManagerWorld other;
    // Read through the first manager, since both hold the same mixer: starting the second one also
    // undoes volumes set through the first.
    EXPECT_FLOAT_EQ(*_manager.Mixer->GetFloat("BgmVolume"), 0);
    EXPECT_FLOAT_EQ(*_manager.Mixer->GetFloat("SoundVolume"), 0);
}

TEST(AudioManagerInitializeTest, MaxSourceDistanceIsRaisedToTheFadeDistance) {
    const struct {
        float Fade, Max, ExpectedMax;
    } cases[] = {{40, 30, 40}, {20, 30, 30}, {30, 30, 30}};
    for (const auto& c : cases) {
        stage::Scene scene;
        scene.AddSystem<stage::Audio>(scene);
        SceneObject& object = scene.CreateObject("AudioManager");
        // Inactive while the fields are set, so that the manager's start-up, run by
        // SetActive(true), sees these distances and not the defaults.
        object.SetActive(false);
        auto& manager = object.AddBehaviour<AudioManager>();
        manager.SourceFadeDistance = c.Fade;
        manager.MaxSourceDistance = c.Max;
        object.SetActive(true);
        EXPECT_FLOAT_EQ(manager.MaxSourceDistance, c.ExpectedMax) << c.Fade << "/" << c.Max;
        // The conflict is settled by raising the maximum; the fade distance stays as it was given.
        EXPECT_FLOAT_EQ(manager.SourceFadeDistance, c.Fade);
        EXPECT_EQ(AudioManager::Instance(), &manager);
    }
}

TEST_F(AudioManagerTest, HandleIdsStartAtOneAndCountStartedSoundsOnly) {
    EXPECT_EQ(Request(_long), 1u);
    EXPECT_EQ(Request(nullptr), 0u);                   // not started: takes no id
    EXPECT_EQ(Request(_long, false, {31, 0, 0}), 0u);  // nor does this
    EXPECT_EQ(Request(_long), 2u);
    _world.Frames(1);
    EXPECT_EQ(Request(_long, true), 3u);

    // Neither 0, the answer to a refused request, nor an id not handed out yet names a live sound,
    // so both calls change nothing.
    _manager.StopSound(0);
    _manager.StopSound(99);
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{1, 2, 3}));

    // Stopped at once, wherever it is in the list; its source is free again.
    size_t free = _manager.FreeSourceCount();
    // The source is taken before the stop, because afterwards the handle is no longer in the list
    // to be found.
    AudioSource* source = Find(2)->Source.get();
    _manager.StopSound(2);
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(_manager.FreeSourceCount(), free + 1);
    EXPECT_FALSE(source->IsPlaying());
    // The id of a stopped sound is not used again: the next one is 4, although 2 is free.
    EXPECT_EQ(Request(_long), 4u);
}

// Requests from per-frame updates, as story playback makes them.
class Requester : public stage::Behaviour {
    STAGE_BEHAVIOUR(Requester, stage::Behaviour)

public:
    std::shared_ptr<stage::AudioClip> Clip;
    // Zero until a request succeeds, which lets Update ask only once; a refused request also gives
    // 0 and would be tried again in the next frame.
    uint32_t Id = 0;
    // A time the clock cannot show, so the comparison with StartTime fails if Update has not run.
    float RequestedAt = -1;

protected:
    void Update() override {
        if (Id) return;
        auto* manager = AudioManager::Instance();
        Id = manager->PlaySound(Clip, nullptr, {}, false, 1, AudioGroupType::Effect, nullptr);
        RequestedAt = GetScene().GetTime().RealtimeSinceStartup();
        // Pending until the late pass: nothing plays yet.
        EXPECT_NE(manager->UsingSounds().back()->Clip, nullptr);
        // The last handle in the list is the one just requested, as the manager appends new
        // sounds.
        EXPECT_FALSE(manager->UsingSounds().back()->Source->IsPlaying());
    }
};

TEST_F(AudioManagerTest, ASoundRequestedDuringAFrameStartsInThatFramesLatePass) {
    // Moves the clock away from zero, so a StartTime that was left unset could not pass for the
    // right one.
    _world.Frames(3);
    auto& requester = _world.scene.CreateObject("Requester").AddBehaviour<Requester>();
    // Must be set before the next frame runs Update: a null clip is refused, and back() on the
    // empty list of sounds would be undefined.
    requester.Clip = _quarter;
    _world.Frames(1);
    ASSERT_NE(requester.Id, 0u);
    const AudioManager::AudioHandle* handle = Find(requester.Id);
    ASSERT_NE(handle, nullptr);
    // The handle's Clip marks a pending start: the late pass plays it and clears the field, so
    // null here means the sound has started.
    EXPECT_EQ(handle->Clip, nullptr);
    EXPECT_TRUE(handle->Source->IsPlaying());
    EXPECT_FLOAT_EQ(handle->StartTime, _world.Now());
    EXPECT_FLOAT_EQ(handle->StartTime, requester.RequestedAt);
    EXPECT_FLOAT_EQ(handle->ClipLength, 0.25f);
    EXPECT_FLOAT_EQ(handle->FinishTime, _world.Now() + 0.25f);

    // One requested between frames starts with the next frame, and its time is that frame's.
    uint32_t between = Request(_quarter);
    _world.Frames(1);
    EXPECT_FLOAT_EQ(Find(between)->StartTime, _world.Now());
    EXPECT_FLOAT_EQ(Find(between)->FinishTime, _world.Now() + 0.25f);
}

TEST_F(AudioManagerTest, AOneShotIsReleasedAtItsFinishTimeEvenWhilePaused) {
    for (bool paused : {false, true}) {
        size_t free = _manager.FreeSourceCount();
        uint32_t id = Request(_quarter);
        // This frame's late pass starts the sound and fixes its finish time. The two steps below,
        // FramesOf(0.25) - 1 frames and then one more, reach exactly that time.
        _world.Frames(1);
        AudioSource* source = Find(id)->Source.get();
        // The finish time is a point on the scene's clock, not a position in the clip, so a pause
        // does not put it off.
        if (paused) _manager.PauseAllSound();
        EXPECT_EQ(source->IsPaused(), paused);
        // Still live one frame before its end...
        _world.Frames(FramesOf(0.25) - 1);
        ASSERT_NE(Find(id), nullptr) << "paused " << paused;
        EXPECT_EQ(_manager.FreeSourceCount(), free - 1);
        // ...and gone in the pass that reaches it, never having been resumed.
        _world.Frames(1);
        EXPECT_EQ(Find(id), nullptr) << "paused " << paused;
        EXPECT_EQ(_manager.FreeSourceCount(), free);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_FALSE(source->IsPaused());
        // A freed source gives up its clip and its paused state, so the next sound that gets it
        // starts with neither.
        EXPECT_FALSE(source->Clip);
    }
}

TEST_F(AudioManagerTest, TheLatePassKeepsRequestOrderWhileReleasingAndPoolsTheHandles) {
    using HandlePool = ObjectPool<AudioManager::AudioHandle>;
    // Even steps request the short clip, so ids 1, 3 and 5 end early, while 2, 4 and 6 stay.
    for (int i = 0; i < 6; ++i)
        Request(i % 2 ? _long : _quarter);
    _world.Frames(1);
    // Requested one frame after the others, so it starts and ends one frame after them.
    uint32_t late = Request(_quarter);
    // The pool is shared by the whole process and may hold handles from other tests, so the checks
    // below count from this number rather than from zero.
    int pooled = HandlePool::Default().FreeCount();
    _world.Frames(FramesOf(0.25) - 1);
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, late}));
    _world.Frames(1);
    // The first three short ones end together; the late one is one frame behind.
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 4, 6, late}));
    EXPECT_EQ(HandlePool::Default().FreeCount(), pooled + 3);
    _world.Frames(1);
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 4, 6}));
    EXPECT_EQ(HandlePool::Default().FreeCount(), pooled + 4);
    // A pooled handle comes back for the next request, carrying nothing of its last sound.
    uint32_t next = Request(_long);
    // One of the four returned handles is in use again, which leaves three more than at the start.
    EXPECT_EQ(HandlePool::Default().FreeCount(), pooled + 3);
    EXPECT_FALSE(Find(next)->PosNode);
}

TEST_F(AudioManagerTest, DistanceIsMeasuredInTheListenersPlane) {
    Listener().GetTransform().SetPosition({5, 0, -10});
    // 31 units away in x and y, whatever the z: a one-shot is refused and takes nothing.
    size_t free = _manager.FreeSourceCount();
    EXPECT_EQ(Request(_quarter, false, {5 + 31, 0, -10}), 0u);
    EXPECT_EQ(Request(_quarter, false, {5, 31, 50}), 0u);
    EXPECT_EQ(_manager.FreeSourceCount(), free);
    // 25 units away in x and y, 100 in z: heard at the ramp's middle, placed at the listener's z.
    uint32_t id = Request(_quarter, false, {5 + 15, 20, 90});
    ASSERT_NE(id, 0u);
    AudioSource* source = Find(id)->Source.get();
    // Offsets of 15 in x and 20 in y make sqrt(225 + 400) = 25, the middle of the ramp. With the
    // 100 in z the distance would be about 103 and the one-shot would have been refused.
    EXPECT_FLOAT_EQ(source->Volume, 0.5f);
    EXPECT_EQ(source->GetTransform().Position(), (Vec3{20, 20, -10}));
    _world.Frames(1);
    // The late pass works the volume out again from the source's position and must come to the
    // same value as the request did.
    EXPECT_FLOAT_EQ(source->Volume, 0.5f);
    EXPECT_FLOAT_EQ(source->EffectiveGain(), 0.5f);
}

TEST_F(AudioManagerTest, AFarLoopingSoundStartsSilentAndFollowsItsNode) {
    SceneObject& node = _world.scene.CreateObject("Emitter");
    node.GetTransform().SetPosition({31, 0, 7});
    uint32_t id =
        _manager.PlaySound(_quarter, &node, {}, true, 0.8f, AudioGroupType::Effect, nullptr);
    // At 31 units a one-shot is refused, but a loop gets its handle and a source, since it may
    // come within hearing later.
    ASSERT_NE(id, 0u);
    _world.Frames(1);
    AudioSource* source = Find(id)->Source.get();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->Volume, 0);

    // The ramp's factor times the requested 0.8: 0.5 * 0.8 = 0.4 at 25 and the full 0.8 at 10. At
    // -40 the distance is 40, beyond the range on the other side.
    const struct { float X, Volume; } path[] = {{25, 0.4f}, {10, 0.8f}, {-40, 0}};
    for (const auto& step : path) {
        node.GetTransform().SetPosition({step.X, 0, 7});
        // The source follows its node in the late pass, so a move shows only after a frame.
        _world.Frames(1);
        EXPECT_FLOAT_EQ(source->Volume, step.Volume) << "at " << step.X;
        EXPECT_EQ(source->GetTransform().Position(), (Vec3{step.X, 0, 0}));
    }
    // A loop never ends by itself; a node that is gone leaves it where it was.
    _world.scene.Destroy(node);
    // One second is four lengths of the clip, so a sound with a finish time would be gone.
    _world.Frames(FramesOf(1));
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{id}));
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioManagerTest, TheSixtyFifthSoundIsRefusedWhileSixtyFourLive) {
    int reported = 0;
    auto onFinishTime = [&reported](float length) {
        EXPECT_FLOAT_EQ(length, 4);
        ++reported;
    };
    // Loops and one-shots take turns, as both count towards the same limit.
    for (int i = 0; i < AudioManager::MaxSoundCount; ++i)
        ASSERT_NE(_manager.PlaySound(_long, nullptr, {}, i % 2 == 0, 1, AudioGroupType::Effect,
                                     onFinishTime),
                  0u)
            << i;
    _world.Frames(1);
    EXPECT_EQ(
        _manager.PlaySound(_long, nullptr, {}, false, 1, AudioGroupType::Effect, onFinishTime), 0u);
    // The limit holds in the allocation of sources itself, so asking for one directly fails as
    // well.
    EXPECT_EQ(_manager.AllocSoundSource(), nullptr);
    // One call for each accepted sound: the refused request did not call back.
    EXPECT_EQ(reported, AudioManager::MaxSoundCount);
    EXPECT_EQ(AudioNode().GetTransform().ChildCount(), size_t(AudioManager::MaxSoundCount));
    EXPECT_EQ(_world.audio->ActiveSourceCount(), size_t(AudioManager::MaxSoundCount));

    // One stopped makes room for one, on the same source: none is ever made past the limit.
    _manager.StopSound(7);
    EXPECT_NE(Request(_long), 0u);
    EXPECT_EQ(Request(_long), 0u);
    _manager.StopAllSound();
    EXPECT_TRUE(_manager.UsingSounds().empty());
    // Sources made on demand beyond the first ten are kept for reuse and not destroyed when their
    // sounds stop.
    EXPECT_EQ(_manager.FreeSourceCount(), size_t(AudioManager::MaxSoundCount));
    EXPECT_EQ(_world.audio->ActiveSourceCount(), 0u);
    EXPECT_EQ(AudioNode().GetTransform().ChildCount(), size_t(AudioManager::MaxSoundCount));
}

TEST_F(AudioManagerTest, WithTheSoundSwitchOffOnlyLoopsAreKeptAndNoneStarts) {
    AudioClipData data = Record(_quarter);
    _manager.SetAudioEnable(false);
    EXPECT_FALSE(_manager.AudioEnable());
    bool called = false;
    auto onFinishTime = [&called](float) { called = true; };
    // Callers that wait for a sound wait its length all the same.
    EXPECT_FLOAT_EQ(_manager.PlaySound(data, AudioGroupType::Effect, onFinishTime), 0.25f);
    // Only the length is given back: with the switch off a one-shot gets no handle, and its
    // callback is not called.
    EXPECT_FALSE(called);
    EXPECT_TRUE(_manager.UsingSounds().empty());

    // A loop is accepted even with the switch off; it holds a handle and a source, but the late
    // pass does not play it.
    uint32_t loop = Request(_quarter, true);
    ASSERT_NE(loop, 0u);
    _world.Frames(1);
    EXPECT_FALSE(Find(loop)->Source->IsPlaying());
    EXPECT_EQ(_world.audio->ActiveSourceCount(), 0u);

    _manager.SetAudioEnable(true);
    EXPECT_FLOAT_EQ(_manager.PlaySound(data, AudioGroupType::Effect, onFinishTime), 0.25f);
    // No frame has run since the request, so the callback is called within PlaySound itself and
    // not when the sound ends.
    EXPECT_TRUE(called);
    // The loop kept from before and the new one-shot; the one-shot requested while the switch was
    // off is not made up for.
    EXPECT_EQ(_manager.UsingSounds().size(), 2u);
}

TEST_F(AudioManagerTest, AMissingRecordOrClipPlaysNothing) {
    AudioClipData empty;
    // This overload returns a length in seconds, not an id, so 0 tells the caller that there is
    // nothing to wait for. The cases are no record, a record without a clip and a clip that cannot
    // be loaded.
    EXPECT_EQ(_manager.PlaySound(nullptr, AudioGroupType::Effect, nullptr), 0);
    EXPECT_EQ(_manager.PlaySound(empty, AudioGroupType::Effect, nullptr), 0);
    AudioClipData missing;
    missing.AudioClip = stage::AssetRef<stage::AudioClip>("Sound/NoSuchSound");
    EXPECT_EQ(_manager.PlaySound(missing, AudioGroupType::Effect, nullptr), 0);
    EXPECT_TRUE(_manager.UsingSounds().empty());
}

TEST_F(AudioManagerTest, SoundsAreRoutedToTheirGroup) {
    const struct {
        AudioGroupType Group;
        const char* Name;
    } cases[] = {{AudioGroupType::Effect, "Effect"},
                 {AudioGroupType::Default, "Default"},
                 {AudioGroupType::Bgm, "Bgm"}};
    for (const auto& c : cases) {
        uint32_t id = _manager.PlaySound(_long, nullptr, {}, false, 1, c.Group, nullptr);
        ASSERT_NE(id, 0u);
        // The group has to be set on each request, or a source used again would keep the group of
        // its last sound.
        EXPECT_EQ(Find(id)->Source->OutputAudioMixerGroup->Name(), c.Name);
        _manager.StopSound(id);  // the same source serves the next case
    }
    EXPECT_EQ(_manager.BgmSource->OutputAudioMixerGroup->Name(), "Bgm");
}

TEST_F(AudioManagerTest, PauseAndStopAllLeaveTheMusicAlone) {
    _manager.SetBgm(Record(_long));
    uint32_t a = Request(_long), b = Request(_long, true);
    _world.Frames(1);
    _manager.PauseAllSound();
    EXPECT_TRUE(Find(a)->Source->IsPaused());
    EXPECT_TRUE(Find(b)->Source->IsPaused());
    // The music source is not among UsingSounds(), so the calls that go through all sounds do not
    // reach it.
    EXPECT_TRUE(_manager.BgmSource->IsPlaying());
    _manager.UnPauseAllSound();
    EXPECT_TRUE(Find(a)->Source->IsPlaying());
    EXPECT_TRUE(Find(b)->Source->IsPlaying());
    _manager.StopAllSound();
    EXPECT_TRUE(_manager.UsingSounds().empty());
    EXPECT_EQ(_world.audio->ActiveSourceCount(), 1u);  // the music
    EXPECT_TRUE(_manager.BgmSource->IsPlaying());
}

TEST_F(AudioManagerTest, ClipsAreLoadedByNameOnceAndMissingOnesAreRememberedAsNone) {
    std::shared_ptr<stage::AudioClip> type = _manager.GetAudioClip("Type");
    ASSERT_NE(type, nullptr) << _world.log.All();
    EXPECT_EQ(type->Name(), "Type");
    EXPECT_EQ(_manager.GetAudioClip("Type"), type);
    EXPECT_EQ(_manager.GetAudioClip(""), nullptr);
    // An empty name gives no clip and is not an error, unlike a name that cannot be found.
    EXPECT_EQ(_world.log.Count(stage::LogKind::Error), 0);

    EXPECT_EQ(_manager.GetAudioClip("NoSuchClip"), nullptr);
    EXPECT_EQ(_manager.GetAudioClip("NoSuchClip"), nullptr);
    // Two requests, one error: the failed load is remembered, so the second request does not try
    // it again.
    ASSERT_EQ(_world.log.Count(stage::LogKind::Error), 1) << _world.log.All();
    EXPECT_NE(_world.log.All().find("Sound/NoSuchClip"), std::string::npos) << _world.log.All();
    _manager.Clear();
    EXPECT_EQ(_manager.GetAudioClip("Type"), type);  // the engine keeps its decoded clips
}

TEST(AudioManagerDeviceTest, WithoutADeviceSoundsKeepTheirTimingInSilence) {
    ManagerWorld world(stage::AudioDef{.DeviceName = "no such sound card"});
    EXPECT_FALSE(world.audio->HasDevice());
    EXPECT_EQ(world.log.Count(stage::LogKind::Warning), 1) << world.log.All();
    AudioManager& manager = *world.manager;
    auto clip = Clip("Quarter", 0.25);
    EXPECT_FLOAT_EQ(manager.PlaySound(Record(clip), AudioGroupType::Effect, nullptr), 0.25f);
    manager.SetBgmFadeIn(Record(Clip("Music", 1)), 0.5f);
    world.Frames(FramesOf(0.25) + 1);  // started in the first frame's late pass
    // Sounds are released by the scene's clock and not by playback reaching its end, so they
    // finish on time with no device to play them.
    EXPECT_TRUE(manager.UsingSounds().empty());
    // The music's bookkeeping works without a device too: the clip is named as soon as its fade-in
    // is requested.
    EXPECT_EQ(manager.CurrentBgm, "Music");
}

}  // namespace
