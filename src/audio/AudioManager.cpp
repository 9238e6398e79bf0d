#include "audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "foundation/ObjectPool.h"

STAGE_REGISTER(AudioManager);

using stage::AudioClip;
using stage::AudioSource;
using stage::SceneObject;
using stage::Vec3;

namespace {

using HandlePool = ObjectPool<AudioManager::AudioHandle>;

constexpr float kSilenceDb = -80.0f;

}  // namespace

AudioManager::AudioManager() : MixerGroups(size_t(AudioGroupType::Count)) {
    // The live list and the free stack never grow past the source limit, so reserving it once
    // keeps request, release and the late pass off the heap.
    _usingSoundList.reserve(MaxSoundCount);
    _freeSoundSourceList.reserve(MaxSoundCount);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle.

void AudioManager::Initialize() {
    MaxSourceDistance = std::max(SourceFadeDistance, MaxSourceDistance);

    if (MixerGroups.size() < size_t(AudioGroupType::Count))
        stage::Log::Error(stage::Str("AudioManager on '", Object().Name(), "' has ",
                                     MixerGroups.size(), " MixerGroups; it needs one per group (",
                                     int(AudioGroupType::Count), "): the others play unrouted"));

    SetBgmVolume(1.0f);
    SetSoundVolume(1.0f);

    for (int i = 0; i < PreAllocSourceCount; ++i)
        _freeSoundSourceList.emplace_back(CreateSoundSource());
}

void AudioManager::Uninitialize() {
    KillVolumeTween();
    // The handles go back to their pool; the sources go with this object's tree.
    for (HandlePtr& handle : _usingSoundList) {
        handle->Source.Reset();
        handle->PosNode.Reset();
        handle->Clip.reset();
        PoolObjectExt::RecycleToObjectPool(std::move(handle));
    }
    _usingSoundList.clear();
    _freeSoundSourceList.clear();
}

// ---------------------------------------------------------------------------------------------
// Switches and volumes.

bool AudioManager::AudioEnable() const {
    SceneObject* node = AudioNode.get();
    return node && node->ActiveSelf();
}

void AudioManager::SetAudioEnable(bool enable) {
    if (SceneObject* node = AudioNode.get()) node->SetActive(enable);
}

bool AudioManager::BgmEnable() const {
    AudioSource* bgm = BgmSource.get();
    return bgm && bgm->Object().ActiveSelf();
}

void AudioManager::SetBgmEnable(bool enable) {
    AudioSource* bgm = BgmSource.get();
    if (!bgm) return;
    bgm->Object().SetActive(enable);
    if (enable && bgm->Clip && !bgm->IsPlaying() && bgm->Loop) bgm->Play();
}

void AudioManager::SetBgmVolume(float volume) {
    _bgmVolume = volume;
    if (stage::AudioMixer* mixer = Mixer.get()) mixer->SetFloat("BgmVolume", VolumeToDb(volume));
}

void AudioManager::SetSoundVolume(float volume) {
    _soundVolume = volume;
    if (stage::AudioMixer* mixer = Mixer.get()) mixer->SetFloat("SoundVolume", VolumeToDb(volume));
}

float AudioManager::VolumeToDb(float volume) {
    if (volume == 0) return kSilenceDb;
    return volume * (MaxVolumeDb - MinVolumeDb) + MinVolumeDb;
}

float AudioManager::GetVolume(float dist) const {
    // The first test wins, so equal distances cannot divide by zero.
    if (dist >= MaxSourceDistance) return 0;
    if (dist <= SourceFadeDistance) return 1;
    return (MaxSourceDistance - dist) / (MaxSourceDistance - SourceFadeDistance);
}

// ---------------------------------------------------------------------------------------------
// Clips.

void AudioManager::Clear() {
    _audioClipDict.clear();
}

std::shared_ptr<AudioClip> AudioManager::GetAudioClip(const std::string& clipName) {
    if (clipName.empty()) return nullptr;
    if (auto found = _audioClipDict.find(clipName); found != _audioClipDict.end())
        return found->second;
    // A name that loads nothing is kept as none, so it is not looked for again until Clear.
    std::shared_ptr<AudioClip> clip = stage::LoadAudioClip("Sound/" + clipName);
    _audioClipDict.emplace(clipName, clip);
    return clip;
}

// ---------------------------------------------------------------------------------------------
// Music.

float AudioManager::GetBgmSourceVolume() const {
    AudioSource* bgm = BgmSource.get();
    return bgm ? bgm->Volume : 0.0f;
}

void AudioManager::SetBgmSourceVolume(float volume) {
    if (AudioSource* bgm = BgmSource.get()) bgm->Volume = volume;
}

stage::TweenHandle AudioManager::FadeBgmSource(float to, float fadeTime,
                                               std::function<void()> onComplete) {
    // No easing, clock or loop option: the tween service's defaults. The manager is the
    // target, so a fade ends with it instead of calling into a destroyed manager.
    stage::TweenDef def;
    def.Getter = [this] { return GetBgmSourceVolume(); };
    def.Setter = [this](float volume) { SetBgmSourceVolume(volume); };
    def.To = to;
    def.Duration = fadeTime;
    def.OnComplete = std::move(onComplete);
    def.Target = stage::Ref<stage::Entity>(this);
    return stage::TweenSystem::Of(GetScene()).Start(std::move(def));
}

void AudioManager::KillVolumeTween() {
    _volumeTween.Kill();
    _volumeTween = {};
}

void AudioManager::SetBgm(const AudioClipData* data) {
    AudioSource* bgm = BgmSource.get();
    if (!bgm) return;
    std::shared_ptr<AudioClip> clip = data ? data->AudioClip.Shared() : nullptr;
    if (!data) {
        bgm->Stop();
        bgm->Clip.Reset();
        CurrentBgm.clear();
        return;
    }
    // A record without a clip leaves the source silent, like the engine's Play without a clip.
    CurrentBgm = clip ? clip->Name() : std::string();
    bgm->Clip = clip;
    bgm->Loop = true;
    bgm->Volume = data->Volume * _bgmVolume;
    if (clip) {
        bgm->Play();
    } else {
        bgm->Stop();
    }
}

void AudioManager::SetBgmFadeIn(const AudioClipData& data, float fadeTime) {
    AudioSource* bgm = BgmSource.get();
    if (!bgm) return;
    if (data.AudioClip.Shared() == bgm->Clip.Shared()) return;
    SetBgm(&data);
    if (!bgm->Clip) return;
    KillVolumeTween();
    bgm->Volume = 0;
    _volumeTween = FadeBgmSource(_bgmVolume * data.Volume, fadeTime, [this] { _volumeTween = {}; });
}

void AudioManager::SetBgmFadeOut(float fadeTime) {
    AudioSource* bgm = BgmSource.get();
    if (!bgm || !bgm->Clip) return;
    KillVolumeTween();
    _volumeTween = FadeBgmSource(0, fadeTime, [this] {
        _volumeTween = {};
        CurrentBgm.clear();
        if (AudioSource* source = BgmSource.get()) {
            source->Stop();
            source->Clip.Reset();
        }
    });
}

void AudioManager::SetBgmFadeInOut(const AudioClipData& data, float fadeTime) {
    AudioSource* bgm = BgmSource.get();
    if (!bgm) return;
    if (!bgm->Clip) {
        SetBgmFadeIn(data, fadeTime);
        return;
    }
    KillVolumeTween();
    // The record is copied: the caller's may be gone by the time the fade-out ends.
    _volumeTween = FadeBgmSource(0, fadeTime, [this, next = data, fadeTime] {
        _volumeTween = {};
        if (AudioSource* source = BgmSource.get()) {
            source->Stop();
            source->Clip.Reset();
        }
        // CurrentBgm keeps the old name until the fade-in sets the new one.
        SetBgmFadeIn(next, fadeTime);
    });
}

void AudioManager::SetBgmSpeed(float speed) {
    // Only the pitch: the music's volume is the user's setting and the fades', not the speed's.
    if (AudioSource* bgm = BgmSource.get()) bgm->Pitch = speed;
}

// ---------------------------------------------------------------------------------------------
// Sounds.

Vec3 AudioManager::ListenerPosition() const {
    SceneObject* listener = AudioListenerNode.get();
    return listener ? listener->GetTransform().Position() : Vec3{};
}

AudioSource* AudioManager::CreateSoundSource() {
    SceneObject* parent = AudioNode.get();
    SceneObject& object = GetScene().CreateObject("SoundSource", parent ? parent : &Object());
    auto& source = object.AddBehaviour<AudioSource>();
    source.SpatialBlend = 0;
    source.PlayOnAwake = false;
    return &source;
}

AudioSource* AudioManager::AllocSoundSource() {
    // Last in, first out; a source destroyed behind the manager's back is skipped.
    while (!_freeSoundSourceList.empty()) {
        stage::Ref<AudioSource> source = _freeSoundSourceList.back();
        _freeSoundSourceList.pop_back();
        if (source) return source.get();
    }
    if (_freeSoundSourceList.size() + _usingSoundList.size() >= size_t(MaxSoundCount))
        return nullptr;
    return CreateSoundSource();
}

float AudioManager::PlaySound(const AudioClipData* data, AudioGroupType group,
                              const FinishTimeCallback& onFinishTime) {
    if (!data) return 0;
    const std::shared_ptr<AudioClip>& clip = data->AudioClip.Shared();
    if (!clip) return 0;
    PlaySound(clip, nullptr, ListenerPosition(), false, data->Volume, group, onFinishTime);
    return clip->Length();
}

uint32_t AudioManager::PlaySound(const std::shared_ptr<AudioClip>& clip, SceneObject* posNode,
                                 Vec3 pos, bool loop, float volume, AudioGroupType group,
                                 const FinishTimeCallback& onFinishTime) {
    STAGE_ASSERT(int(group) >= 0 && group < AudioGroupType::Count,
                 "AudioManager::PlaySound: group ", int(group),
                 " is not an AudioGroupType below Count");
    if (!clip) return 0;
    if (!loop && !AudioEnable()) return 0;

    // Distances are in the listener's plane: the sound takes the listener's z.
    Vec3 listener = ListenerPosition();
    if (posNode) {
        Vec3 at = posNode->GetTransform().Position();
        pos.x = at.x;
        pos.y = at.y;
    }
    pos.z = listener.z;
    Vec3 offset = pos - listener;
    float distanceSquared = Vec3::Dot(offset, offset);
    if (!loop && distanceSquared > MaxSourceDistance * MaxSourceDistance) return 0;

    AudioSource* source = AllocSoundSource();
    if (!source) return 0;
    // Sources are mostly reused for the same group; an unchanged route is not copied again.
    stage::AudioMixerGroup* route =
        size_t(group) < MixerGroups.size() ? MixerGroups[size_t(group)].get() : nullptr;
    if (source->OutputAudioMixerGroup.get() != route)
        source->OutputAudioMixerGroup =
            route ? MixerGroups[size_t(group)] : stage::AudioMixerGroupRef();

    HandlePtr handle = HandlePool::DefaultAlloc();
    handle->HandleId = ++_soundHandleId;
    handle->StartTime = GetScene().GetTime().RealtimeSinceStartup();
    handle->Source = source;
    handle->PosNode = posNode;
    handle->Loop = loop;
    handle->Volume = volume;
    source->GetTransform().SetPosition(pos);
    _usingSoundList.push_back(handle);

    source->Volume = _soundVolume > 0
                         ? _soundVolume * volume * GetVolume(std::sqrt(distanceSquared))
                         : _soundVolume;
    source->Loop = loop;
    handle->Clip = clip;
    if (onFinishTime) onFinishTime(clip->Length());
    return handle->HandleId;
}

void AudioManager::PlayHandle(AudioHandle& handle, const std::shared_ptr<AudioClip>& clip, float dt,
                              const FinishTimeCallback& /*onFinishTime*/) {
    AudioSource* source = handle.Source.get();
    if (!source || !clip) return;
    if (handle.Loop) {
        source->Clip = clip;
        source->Loop = true;
        if (AudioEnable()) source->Play();
        return;
    }
    handle.ClipLength = clip->Length();
    handle.FinishTime = handle.StartTime + handle.ClipLength;
    source->Loop = false;
    source->PlayOneShot(clip);
    if (dt > 0) source->SetTime(dt);
}

void AudioManager::Release(HandlePtr& handle) {
    if (AudioSource* source = handle->Source.get()) {
        source->Stop();
        source->Clip.Reset();
        _freeSoundSourceList.emplace_back(source);
    }
    handle->Source.Reset();
    handle->PosNode.Reset();
    // A handle stopped while pending would keep its clip alive in the pool.
    handle->Clip.reset();
    PoolObjectExt::RecycleToObjectPool(std::move(handle));
}

void AudioManager::StopSound(uint32_t handleId) {
    auto found = std::find_if(_usingSoundList.begin(), _usingSoundList.end(),
                              [handleId](const HandlePtr& h) { return h->HandleId == handleId; });
    if (found == _usingSoundList.end()) return;
    Release(*found);
    _usingSoundList.erase(found);
}

void AudioManager::StopAllSound() {
    for (HandlePtr& handle : _usingSoundList)
        Release(handle);
    _usingSoundList.clear();
}

void AudioManager::PauseAllSound() {
    for (const HandlePtr& handle : _usingSoundList)
        if (AudioSource* source = handle->Source.get()) source->Pause();
}

void AudioManager::UnPauseAllSound() {
    for (const HandlePtr& handle : _usingSoundList)
        if (AudioSource* source = handle->Source.get()) source->UnPause();
}

void AudioManager::LateUpdate() {
    const float now = GetScene().GetTime().RealtimeSinceStartup();
    const Vec3 listener = ListenerPosition();

    // One walk that keeps the order and compacts in place: kept handles slide down to the write
    // index, released ones leave a gap that the single erase at the end removes.
    size_t write = 0;
    for (size_t read = 0; read < _usingSoundList.size(); ++read) {
        HandlePtr& handle = _usingSoundList[read];
        if (handle->Clip) {
            // Requested since the last pass: starts now.
            handle->StartTime = now;
            PlayHandle(*handle, handle->Clip, 0, nullptr);
            handle->Clip.reset();
        } else if (handle->Loop || now < handle->FinishTime) {
            if (AudioSource* source = handle->Source.get()) {
                stage::Transform& at = source->GetTransform();
                Vec3 position;
                if (SceneObject* node = handle->Loop ? handle->PosNode.get() : nullptr) {
                    // The place just set is the source's place: no need to read it back up
                    // the parent chain.
                    Vec3 followed = node->GetTransform().Position();
                    position = {followed.x, followed.y, listener.z};
                    at.SetPosition(position);
                } else {
                    position = at.Position();
                }
                float distance = Vec3::Distance(position, listener);
                source->Volume = _soundVolume * handle->Volume * GetVolume(distance);
            }
        } else {
            Release(handle);
            continue;
        }
        if (write != read) _usingSoundList[write] = std::move(handle);
        ++write;
    }
    _usingSoundList.erase(_usingSoundList.begin() + ptrdiff_t(write), _usingSoundList.end());
}
