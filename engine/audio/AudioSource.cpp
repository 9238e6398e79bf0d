/*
 * Keeps play state by arithmetic and treats OpenAL as an output that may be absent. Each voice
 * stores a position and the clock time it was measured at; Advance moves it on by elapsed time
 * times pitch and ends it at the clip's length, even when it has no OpenAL source. Play and
 * PlayOneShot both go through StartVoice and then join the Audio system's active list, which the
 * object leaves in Stop or Advance once no voice remains. Sync pushes the current settings through
 * SyncVoice, which skips unchanged values.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

STAGE_REGISTER(stage::AudioSource);

namespace stage {

namespace {

bool warnedNoAudio = false;

// OpenAL takes no pitch of 0; this is slow enough to be a standstill.
constexpr float kStillPitch = 1.0f / 1024;

}  // namespace

AudioSource::AudioSource() {
    // One-shots come and go every frame in a busy scene; keep that from reaching the heap.
    _oneShots.reserve(4);
}

// OnDisable has stopped everything, so nothing is registered with the Audio system any more.
AudioSource::~AudioSource() = default;

Audio* AudioSource::FindAudio() const {
    Audio* audio = GetScene().GetSystem<Audio>();
    if (!audio && !warnedNoAudio) {
        warnedNoAudio = true;
        Log::Warning(Str("AudioSource on '", Object().Name(),
                         "' plays in a scene without an Audio system: nothing is heard"));
    }
    return audio;
}

double AudioSource::Now() const {
    return GetScene().GetTime().RealtimeExact();
}

void AudioSource::OnEnable() {
    // The active-and-enabled flag is already set when this hook runs, so the test in Play passes.
    if (PlayOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled() || !Clip) return;
    Audio* audio = FindAudio();
    if (!audio) return;
    if (_main.Clip) EndVoice(*audio, _main, VoiceEnd::Stop);
    // The offset is taken once and cleared, so a later Play starts at 0 unless SetTime is called
    // again while stopped.
    double offset = _startOffset;
    _startOffset = 0;
    StartVoice(*audio, _main, Clip.Shared(), offset, 1, Loop);
    Register(*audio);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!IsActiveAndEnabled() || !clip) return;
    Audio* audio = FindAudio();
    if (!audio) return;
    _oneShots.emplace_back();
    StartVoice(*audio, _oneShots.back(), std::move(clip), 0, volumeScale, false);
    Register(*audio);
}

void AudioSource::Stop() {
    _startOffset = 0;
    // Voices are made only after FindAudio has returned a system, so this exit also covers a scene
    // without one.
    if (!HasVoices()) return;
    Audio* audio = GetScene().GetSystem<Audio>();
    if (_main.Clip) EndVoice(*audio, _main, VoiceEnd::Stop);
    for (Voice& voice : _oneShots)
        EndVoice(*audio, voice, VoiceEnd::Stop);
    _oneShots.clear();
    audio->Deactivate(*this);
}

void AudioSource::Pause() {
    if (!HasVoices()) return;
    GetScene().GetSystem<Audio>()->MakeCurrent();
    double now = Now();
    float pitch = std::max(Pitch, 0.0f);
    auto pause = [&](Voice& voice) {
        if (voice.Paused) return;
        // Banks the time played so far, because Advance skips paused voices. A position past the
        // clip's end is left as it is and dealt with by the first Advance after UnPause.
        voice.Position += (now - voice.Since) * pitch;
        voice.Since = now;
        voice.Paused = true;
        if (voice.Source) alSourcePause(voice.Source);
    };
    if (_main.Clip) pause(_main);
    for (Voice& voice : _oneShots)
        pause(voice);
}

void AudioSource::UnPause() {
    if (!HasVoices()) return;
    GetScene().GetSystem<Audio>()->MakeCurrent();
    double now = Now();
    auto resume = [&](Voice& voice) {
        if (!voice.Paused) return;
        voice.Paused = false;
        // Restarting the clock here keeps the pause out of the position: paused at 10 s and
        // resumed at 15 s, the voice would otherwise jump 5 s ahead at pitch 1.
        voice.Since = now;
        if (voice.Source) alSourcePlay(voice.Source);
    };
    if (_main.Clip) resume(_main);
    for (Voice& voice : _oneShots)
        resume(voice);
}

bool AudioSource::IsPlaying() const {
    if (_main.Clip && !_main.Paused) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(),
                       [](const Voice& voice) { return !voice.Paused; });
}

bool AudioSource::IsPaused() const {
    if (_main.Clip && _main.Paused) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(),
                       [](const Voice& voice) { return voice.Paused; });
}

// With a clip in the main voice this is the position as last stored, not worked out up to now, so
// during play it steps when Advance runs; otherwise it is the offset the next Play will use.
float AudioSource::Time() const {
    return float(_main.Clip ? _main.Position : _startOffset);
}

void AudioSource::SetTime(float seconds) {
    double position = std::max(0.0, double(seconds));
    if (!_main.Clip) {
        _startOffset = position;
        return;
    }
    position = std::min(position, _main.Clip->LengthExact());
    _main.Position = position;
    _main.Since = Now();
    if (_main.Source) {
        GetScene().GetSystem<Audio>()->MakeCurrent();
        alSourcef(_main.Source, AL_SEC_OFFSET, float(position));
    }
}

// Returns the distance gain and writes the pan position relative to the listener. With MinDistance
// 10, MaxDistance 110 and a sound 60 units to the right, rolloff is 0.5; at blend 0.5 the gain is
// 0.75 and the pan position (30, 0, -30).
float AudioSource::SpatialGain(Vec3 listener, Vec3* panPosition) const {
    float blend = Clamp01(SpatialBlend);
    *panPosition = {};
    if (blend <= 0) return 1;
    Vec3 offset = GetTransform().Position() - listener;
    float distance = offset.Length();
    // The first test wins, so a range with MaxDistance <= MinDistance cannot divide by zero.
    float rolloff = distance <= MinDistance ? 1
                    : distance >= MaxDistance
                        ? 0
                        : (MaxDistance - distance) / (MaxDistance - MinDistance);
    // OpenAL looks down -z; the scene's z grows away from the viewer. Towards two dimensions
    // the direction bends to straight ahead, so a half-blended sound is panned half as far.
    Vec3 direction{offset.x, offset.y, -offset.z};
    *panPosition = direction * blend + Vec3{0, 0, -distance} * (1 - blend);
    return Lerp(1, rolloff, blend);
}

float AudioSource::EffectiveGain() const {
    Audio* audio = GetScene().GetSystem<Audio>();
    Vec3 pan;
    float gain = Clamp01(Volume) * SpatialGain(audio ? audio->ListenerPosition() : Vec3{}, &pan);
    if (OutputAudioMixerGroup) gain *= OutputAudioMixerGroup->Gain();
    return gain;
}

// A false return means silent, not stopped: the clip, position and clock are set before the device
// is tried, so Advance still runs the voice to its end.
bool AudioSource::StartVoice(Audio& audio, Voice& voice, std::shared_ptr<AudioClip> clip,
                             double offset, float scale, bool loop) {
    voice = Voice{};
    voice.Clip = std::move(clip);
    voice.Position = std::min(offset, voice.Clip->LengthExact());
    voice.Since = Now();
    voice.Scale = scale;
    if (!audio.HasDevice()) return false;
    unsigned buffer = audio.BufferFor(voice.Clip);
    if (!buffer) return false;
    voice.Source = audio.AcquireSource(buffer);
    if (!voice.Source) return false;
    ALint attached = 0;
    alGetSourcei(voice.Source, AL_BUFFER, &attached);
    if (unsigned(attached) != buffer) alSourcei(voice.Source, AL_BUFFER, ALint(buffer));
    Vec3 pan;
    float gain = Clamp01(Volume) * SpatialGain(audio.ListenerPosition(), &pan);
    if (OutputAudioMixerGroup) gain *= OutputAudioMixerGroup->Gain();
    // Settings go out before playback starts, so the first samples are already heard at the
    // current gain and place.
    SyncVoice(voice, gain * scale, Pitch, loop, pan);
    if (voice.Position > 0) alSourcef(voice.Source, AL_SEC_OFFSET, float(voice.Position));
    alSourcePlay(voice.Source);
    return true;
}

// An empty Clip is what marks the main voice as free; a one-shot must also be taken out of the
// vector by the caller, since HasVoices counts entries.
void AudioSource::EndVoice(Audio& audio, Voice& voice, VoiceEnd end) {
    audio.ReleaseSource(voice.Source, end == VoiceEnd::RunOut);
    voice.Source = 0;
    voice.Clip.reset();
}

void AudioSource::Register(Audio& audio) {
    audio.Activate(*this);
}

void AudioSource::Advance(Audio& audio, double now) {
    float pitch = std::max(Pitch, 0.0f);
    // Whether the voice has run out by now.
    auto runsOut = [&](Voice& voice, bool loop) {
        if (voice.Paused) return false;
        // At pitch 2, 0.5 s of real time moves a voice from 1.5 s to 2.5 s; in a looping 2 s clip
        // the remainder, 0.5 s, becomes the new position.
        voice.Position += (now - voice.Since) * pitch;
        voice.Since = now;
        double length = voice.Clip->LengthExact();
        if (voice.Position < length) return false;
        if (!loop) return true;
        voice.Position = std::fmod(voice.Position, length);
        return false;
    };
    if (_main.Clip && runsOut(_main, Loop)) EndVoice(audio, _main, VoiceEnd::RunOut);
    // Going backwards means the last entry, moved into the gap, has already been advanced, so none
    // is skipped or advanced twice. The order of the one-shots is not kept.
    for (size_t i = _oneShots.size(); i-- > 0;) {
        if (!runsOut(_oneShots[i], false)) continue;
        EndVoice(audio, _oneShots[i], VoiceEnd::RunOut);
        _oneShots[i] = std::move(_oneShots.back());
        _oneShots.pop_back();
    }
    if (!HasVoices()) audio.Deactivate(*this);
}

void AudioSource::Sync(Audio& audio) {
    Vec3 pan;
    float gain = Clamp01(Volume) * SpatialGain(audio.ListenerPosition(), &pan);
    if (OutputAudioMixerGroup) gain *= OutputAudioMixerGroup->Gain();
    if (_main.Clip) SyncVoice(_main, gain, Pitch, Loop, pan);
    for (Voice& voice : _oneShots)
        SyncVoice(voice, gain * voice.Scale, Pitch, false, pan);
}

void AudioSource::SyncVoice(Voice& voice, float gain, float pitch, bool loop, Vec3 position) {
    if (!voice.Source) return;
    if (gain != voice.SentGain) {
        alSourcef(voice.Source, AL_GAIN, gain);
        voice.SentGain = gain;
    }
    if (pitch != voice.SentPitch) {
        alSourcef(voice.Source, AL_PITCH, std::max(pitch, kStillPitch));
        // Keeps the requested pitch, not the raised one: storing 1/1024 for a pitch of 0 would
        // make the comparison differ and resend it on every Sync.
        voice.SentPitch = pitch;
    }
    if (int(loop) != voice.SentLoop) {
        alSourcei(voice.Source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        voice.SentLoop = int(loop);
    }
    if (!(position == voice.SentPosition)) {
        alSource3f(voice.Source, AL_POSITION, position.x, position.y, position.z);
        voice.SentPosition = position;
    }
}

}  // namespace stage
