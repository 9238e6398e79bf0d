#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/AudioGroupType.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "engine/tween/Tween.h"
#include "foundation/AudioClipData.h"
#include "foundation/MonoSingleton.h"

// The game's music and sound effects. One music track at a time plays on the music source, with
// fades through the tween service; short and looping sounds play on a pool of at most
// MaxSoundCount sound sources, each started sound known by a handle id. The sound sources are
// two-dimensional to the engine: distance attenuation is the manager's own, measured from the
// listener node.
//
// It lives on the root of the template "Prefabs/Base/AudioManager", which carries the mixer, the
// names of its groups, the listener node, the node that parents the sound sources (its active
// flag is the sound switch), the music source and the two distances. Sounds requested during a
// frame start in that frame's late pass; the same pass releases finished ones and follows
// moving looping sounds.
class AudioManager : public MonoSingleton<AudioManager> {
    STAGE_BEHAVIOUR(AudioManager, MonoSingleton<AudioManager>)

public:
    // One requested sound. Handles come from and go back to their default object pool, so a
    // taken handle may hold values of its previous use until it is filled.
    struct AudioHandle {
        uint32_t HandleId = 0;
        // Real time since start at which the sound started.
        float StartTime = 0;
        // Real time at which a non-looping sound ends.
        float FinishTime = 0;
        // Followed by a looping sound.
        stage::Ref<stage::SceneObject> PosNode;
        // Set while the sound waits for the late pass to start it.
        std::shared_ptr<stage::AudioClip> Clip;
        stage::Ref<stage::AudioSource> Source;
        bool Loop = false;
        float Volume = 1;
        float ClipLength = 0;
    };
    using HandlePtr = std::shared_ptr<AudioHandle>;
    using FinishTimeCallback = std::function<void(float)>;

    static constexpr int PreAllocSourceCount = 10;
    static constexpr int MaxSoundCount = 64;
    static constexpr float MinVolumeDb = -20.0f;
    static constexpr float MaxVolumeDb = 0.0f;

    AudioManager();

    // Exposes "BgmVolume" and "SoundVolume" in decibels.
    stage::AssetRef<stage::AudioMixer> Mixer;
    // Indexed by AudioGroupType (Count slots); every started sound is routed to its group's.
    // The music source's routing is authored on the source.
    std::vector<stage::AudioMixerGroupRef> MixerGroups;
    // Distances are measured from here; sounds without a position are placed here.
    stage::Ref<stage::SceneObject> AudioListenerNode;
    // Parent of every sound source; its active flag is the sound switch.
    stage::Ref<stage::SceneObject> AudioNode;
    stage::Ref<stage::AudioSource> BgmSource;
    // Name of the clip on the music source; empty when there is none.
    std::string CurrentBgm;
    // Up to this distance a sound plays at full volume.
    float SourceFadeDistance = 20.0f;
    // From this distance on a sound is silent.
    float MaxSourceDistance = 30.0f;

    STAGE_RECORD(AudioManager) {
        STAGE_ABOUT("the game's music and sound effects, sounds played on a pool of sources");
        STAGE_FIELD(Mixer, "the mixer that exposes BgmVolume and SoundVolume");
        STAGE_FIELD(MixerGroups, "the mixer group of each audio group type, in that type's order");
        STAGE_FIELD(AudioListenerNode,
                    "where sounds are heard from; a sound without a place plays here");
        STAGE_FIELD(AudioNode, "parent of every sound source; its active flag is the sound switch");
        STAGE_FIELD(BgmSource, "the source the music plays on");
        STAGE_FIELD(SourceFadeDistance, "units within which a sound plays at full volume");
        STAGE_FIELD(MaxSourceDistance, "units from which on a sound is silent");
    }

    // The sound switch: the active flag of AudioNode's object (off when there is none).
    bool AudioEnable() const;
    void SetAudioEnable(bool enable);
    // The active flag of the music source's object. Turning it on restarts a looping clip that
    // the source holds but does not play.
    bool BgmEnable() const;
    void SetBgmEnable(bool enable);
    // User volumes, linear 0..1; setting one also writes VolumeToDb of it to its mixer
    // parameter.
    float BgmVolume() const { return _bgmVolume; }
    void SetBgmVolume(float volume);
    float SoundVolume() const { return _soundVolume; }
    void SetSoundVolume(float volume);

    // -80 dB for exactly 0; otherwise linear in decibels from MinVolumeDb towards 0 up to
    // MaxVolumeDb at 1 (not clamped above 1).
    static float VolumeToDb(float volume);

    // Empties the clip cache.
    void Clear();
    // The clip "Sound/" + clipName, loaded once; a name that loads nothing is cached as none.
    std::shared_ptr<stage::AudioClip> GetAudioClip(const std::string& clipName);
    // Distance attenuation, 0..1: 1 up to SourceFadeDistance, 0 from MaxSourceDistance on.
    float GetVolume(float dist) const;

    // Starts the music at once, or stops it when data is none. A running fade goes on.
    void SetBgm(const AudioClipData* data);
    void SetBgm(const AudioClipData& data) { SetBgm(&data); }
    // Starts the music from silence and fades it in; nothing when the clip already plays.
    void SetBgmFadeIn(const AudioClipData& data, float fadeTime);
    // Fades the music out, then stops it.
    void SetBgmFadeOut(float fadeTime);
    // Fades the current music out and then the new one in: twice fadeTime in all.
    void SetBgmFadeInOut(const AudioClipData& data, float fadeTime);
    // Playback speed (and tone) of the music.
    void SetBgmSpeed(float speed);

    // An idle sound source, or a new one while fewer than MaxSoundCount exist; none otherwise.
    stage::AudioSource* AllocSoundSource();

    // A non-looping sound at the listener. Returns the clip's length whether or not the sound
    // could start (callers wait that long), 0 when data or its clip is missing.
    float PlaySound(const AudioClipData* data, AudioGroupType group,
                    const FinishTimeCallback& onFinishTime);
    float PlaySound(const AudioClipData& data, AudioGroupType group,
                    const FinishTimeCallback& onFinishTime) {
        return PlaySound(&data, group, onFinishTime);
    }
    // Requests a sound at `pos` (or at posNode's x and y); it starts in the late pass. Returns
    // its handle id, or 0 when it is not started: no clip, a non-looping sound with the sound
    // switch off or out of range, or no free source.
    uint32_t PlaySound(const std::shared_ptr<stage::AudioClip>& clip, stage::SceneObject* posNode,
                       stage::Vec3 pos, bool loop, float volume, AudioGroupType group,
                       const FinishTimeCallback& onFinishTime);
    // Starts a pending sound on its source `dt` seconds in. The callback is not called.
    void PlayHandle(AudioHandle& handle, const std::shared_ptr<stage::AudioClip>& clip, float dt,
                    const FinishTimeCallback& onFinishTime);

    // Stops and releases a sound at once; an unknown id changes nothing.
    void StopSound(uint32_t handleId);
    void StopAllSound();
    // Pause or resume every live sound (not the music); finish times stay as they are.
    void PauseAllSound();
    void UnPauseAllSound();

    // Live handles in request order, and the idle sources: for tools and tests.
    const std::vector<HandlePtr>& UsingSounds() const { return _usingSoundList; }
    size_t FreeSourceCount() const { return _freeSoundSourceList.size(); }

protected:
    void Initialize() override;
    void Uninitialize() override;
    void LateUpdate() override;

private:
    stage::Vec3 ListenerPosition() const;
    stage::AudioSource* CreateSoundSource();
    // Stops the handle's source, puts it back on the free stack and the handle in its pool.
    void Release(HandlePtr& handle);
    stage::TweenHandle FadeBgmSource(float to, float fadeTime, std::function<void()> onComplete);
    void KillVolumeTween();
    float GetBgmSourceVolume() const;
    void SetBgmSourceVolume(float volume);

    stage::TweenHandle _volumeTween;
    std::vector<stage::Ref<stage::AudioSource>> _freeSoundSourceList;
    std::vector<HandlePtr> _usingSoundList;
    uint32_t _soundHandleId = 0;
    std::unordered_map<std::string, std::shared_ptr<stage::AudioClip>> _audioClipDict;
    float _bgmVolume = 1.0f;
    float _soundVolume = 1.0f;
};
