#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

// OpenAL's own names for its device and context, so that its headers stay out of this one.
struct ALCdevice_struct;
struct ALCcontext_struct;

namespace stage {

class AudioClip;
class AudioListener;
class AudioSource;

enum class AudioOutput {
    Device,    // the sound card (or whatever OpenAL Soft's configuration names: null, wave)
    Loopback,  // no device: the mix is rendered into memory on request (Render), for tests
};

enum class SpeakerLayout { Mono, Stereo };

struct AudioDef {
    AudioOutput Output = AudioOutput::Device;
    // The OpenAL device to open; empty: the default one.
    std::string DeviceName = {};
    // The format Render produces, for AudioOutput::Loopback.
    int LoopbackRate = 44100;
    SpeakerLayout LoopbackLayout = SpeakerLayout::Stereo;
    // The voices the context is made for: OpenAL Soft sizes its mixing state by them (256 and
    // two effect sends each, by default: 8 MB). A scene plays its music, a voice and a few
    // effects at once, and the engine uses no OpenAL effects.
    int Voices = 64;
};

// Opens the sound device (AudioOutput::Device, as `def` names it) on a worker thread while the
// program goes on starting (OpenAL Soft reads its configuration, loads its backend and starts its
// mixer: milliseconds), for the next Audio made with the same device and voices to take. What no
// Audio took is closed when this goes. One at a time.
class AudioDeviceAhead {
public:
    explicit AudioDeviceAhead(AudioDef def = {});
    ~AudioDeviceAhead();
    AudioDeviceAhead(const AudioDeviceAhead&) = delete;
    AudioDeviceAhead& operator=(const AudioDeviceAhead&) = delete;

    // Shared with the Audio that takes the device.
    struct Opening;

private:
    std::shared_ptr<Opening> _opening;
};

// The scene's audio: opens the device once, owns the OpenAL context, hands out OpenAL sources
// to AudioSources and keeps each clip's buffer. Every frame it brings play positions up to the
// scene's real time (input phase) and sends volumes, group gains and positions to OpenAL (after
// the late-frame updates). Closing happens in the destructor, which is what completes a file
// recorded by OpenAL Soft's wave backend.
//
// Without a device (a machine with no sound card) it logs one warning and everything plays
// silently: sources still start, run for their clip's length and stop.
class Audio : public System {
public:
    Audio(Scene& scene, AudioDef def = {});
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool HasDevice() const { return _context != nullptr; }
    const AudioDef& Def() const { return _def; }
    int LoopbackChannels() const { return _def.LoopbackLayout == SpeakerLayout::Mono ? 1 : 2; }

    // Mixes the next frames into `interleaved` (LoopbackChannels() floats per frame). Only for a
    // loopback system; without a device it fills silence.
    void Render(std::span<float> interleaved);

    // The listener the mix is heard from: the most recently enabled AudioListener, or none
    // (then sounds are heard from the origin).
    AudioListener* Listener() const { return _listeners.empty() ? nullptr : _listeners.back(); }
    Vec3 ListenerPosition() const;

    // Sources that have something playing or paused.
    size_t ActiveSourceCount() const { return _active.size(); }

    // The process ends right after this system: its destructor leaves the device open for the
    // OS to take back, instead of waiting for OpenAL's mixer thread to wind down (a period of
    // the device, 10 ms or more). A device that writes a file (OpenAL Soft's wave writer) is
    // still closed, since closing is what completes the file.
    void LeaveToProcessExit() { _leaveToProcessExit = true; }

    void OnPhase(FramePhase phase) override;

private:
    friend class AudioSource;
    friend class AudioListener;

    struct Buffer {
        std::shared_ptr<AudioClip> Clip;  // keeps the key alive as long as the buffer
        unsigned Name = 0;
    };

    void MakeCurrent();
    void OpenDevice();
    // An OpenAL source for a voice that will play `buffer`, or 0 (no device, none left).
    unsigned AcquireSource(unsigned buffer);
    void ReleaseSource(unsigned source, bool letItFinish);
    unsigned BufferFor(const std::shared_ptr<AudioClip>& clip);
    void ReclaimFinished();
    void Activate(AudioSource& source);
    void Deactivate(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);

    Scene& _scene;
    AudioDef _def;
    bool _leaveToProcessExit = false;
    ALCdevice_struct* _device = nullptr;
    ALCcontext_struct* _context = nullptr;
    std::vector<AudioSource*> _active;
    std::vector<AudioListener*> _listeners;
    // Idle sources keep their last buffer attached, so that playing it again attaches nothing.
    struct IdleSource {
        unsigned Source;
        unsigned Buffer;
    };
    std::vector<unsigned> _allSources;
    std::vector<IdleSource> _freeSources, _finishing;
    std::unordered_map<const AudioClip*, Buffer> _buffers;
    bool _warnedNoSources = false;
};

}  // namespace stage
