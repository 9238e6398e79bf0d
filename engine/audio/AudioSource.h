#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"

namespace stage {

class Audio;

// Plays clips from its object's place. The settings are plain fields, read by the Audio system
// every frame (so a change is heard in the frame it is made); the actions and the play state
// are methods.
//
// A source plays one clip of its own (Play) and any number of one-shots on top (PlayOneShot).
// Stop, Pause and UnPause act on all of them; a source that is disabled, or whose object is
// deactivated, stops. Play state follows the scene's real time (the fixed delta in a fixed-delta
// run), so a clip has finished exactly its length after it started, whatever the device does.
class AudioSource : public Behaviour {
    STAGE_BEHAVIOUR(AudioSource, Behaviour)
    STAGE_RECORD(AudioSource) {
        STAGE_ABOUT("plays sound clips from its object's place");
        STAGE_FIELD(Clip, "the clip Play plays; empty: none");
        STAGE_FIELD(
            OutputAudioMixerGroup,
            "the mixer group whose volume scales this source; none: straight to the output");
        STAGE_FIELD(Loop, "starts the clip again at its end");
        STAGE_FIELD(Volume, "linear volume, 0..1");
        STAGE_FIELD(Pitch,
                    "playback speed, which also moves the tone; 1: as recorded, 0: held still");
        STAGE_FIELD(SpatialBlend,
                    "0: two-dimensional (no distance, centred); 1: three-dimensional (faded by "
                    "distance, panned by direction); between: a blend");
        STAGE_FIELD(MinDistance,
                    "units from the listener within which a 3D sound plays at full volume");
        STAGE_FIELD(MaxDistance, "units from the listener at which a 3D sound has faded out");
        STAGE_FIELD(PlayOnAwake, "plays the clip every time the source becomes enabled");
    }

    AudioSource();
    ~AudioSource() override;

    // A path in a template ("Sound/BGM_Title"), or a clip given in code.
    AssetRef<AudioClip> Clip;
    // The group whose gain (and its parents') scales this source; none: the output directly.
    AudioMixerGroupRef OutputAudioMixerGroup;
    bool Loop = false;
    // Linear, 0..1 (values outside are heard clamped).
    float Volume = 1;
    // Playback speed; also raises or lowers the tone. 0 holds the sound still; below 0 is 0.
    float Pitch = 1;
    // 0: two-dimensional (no distance, centred); 1: three-dimensional (faded between
    // MinDistance and MaxDistance from the listener, panned by direction); between: a blend.
    float SpatialBlend = 0;
    float MinDistance = 1;
    float MaxDistance = 500;
    // Plays the clip every time the source becomes enabled.
    bool PlayOnAwake = false;

    // Starts the clip from the beginning (or from the position given with SetTime while
    // stopped). Nothing happens without a clip or while the source is not active and enabled.
    void Play();
    // Plays `clip` once on top of whatever plays, at Volume times `volumeScale`.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);
    void PlayOneShot(const AssetRef<AudioClip>& clip, float volumeScale = 1) {
        PlayOneShot(clip.Shared(), volumeScale);
    }
    void Stop();
    void Pause();
    void UnPause();
    // Whether anything plays and is not paused.
    bool IsPlaying() const;
    bool IsPaused() const;

    // The play position of the clip in seconds (not of one-shots).
    float Time() const;
    void SetTime(float seconds);

    // The gain this source would play at now (its volume, group and distance): what the
    // Audio system sends to OpenAL, and what tests can check without rendering.
    float EffectiveGain() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Audio;

    struct Voice {
        std::shared_ptr<AudioClip> Clip;
        unsigned Source = 0;  // the OpenAL source; 0 when silent (no device, none left)
        double Position = 0;  // seconds into the clip
        double Since = 0;     // real time the position was last brought up to date
        float Scale = 1;
        bool Paused = false;
        // The values last sent to OpenAL, so that an unchanged value costs no call.
        float SentGain = -1, SentPitch = -1;
        int SentLoop = -1;
        Vec3 SentPosition{1e30f, 0, 0};
    };
    enum class VoiceEnd { Stop, RunOut };

    Audio* FindAudio() const;
    double Now() const;
    bool StartVoice(Audio& audio, Voice& voice, std::shared_ptr<AudioClip> clip, double offset,
                    float scale, bool loop);
    void EndVoice(Audio& audio, Voice& voice, VoiceEnd end);
    void Register(Audio& audio);
    bool HasVoices() const { return _main.Clip || !_oneShots.empty(); }

    // Called by the Audio system: brings positions up to now and ends what has run out;
    // sends the current settings to OpenAL.
    void Advance(Audio& audio, double now);
    void Sync(Audio& audio);
    void SyncVoice(Voice& voice, float gain, float pitch, bool loop, Vec3 position);
    float SpatialGain(Vec3 listener, Vec3* panPosition) const;

    Voice _main;
    std::vector<Voice> _oneShots;
    double _startOffset = 0;
    size_t _activeIndex = kNotActive;  // place in the Audio system's list of sources with voices

    static constexpr size_t kNotActive = size_t(-1);
};

}  // namespace stage
