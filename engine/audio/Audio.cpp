#include "engine/audio/Audio.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

namespace stage {

namespace {

// OpenAL has one current context per process; each Audio makes its own current before it
// talks to OpenAL, so two scenes with audio (tests) do not cross.
Audio* currentAudio = nullptr;

// Sources that ran out are normally reclaimed within a frame or two; this many waiting means
// the mix is not advancing (a loopback nobody renders), so the oldest are stopped for reuse.
constexpr size_t kMaxFinishing = 32;

// Music is usually stereo, effects and voices mono: a quarter of the voices may be stereo.
ALCint StereoVoices(const AudioDef& def) {
    return std::max(1, def.Voices / 4);
}
ALCint MonoVoices(const AudioDef& def) {
    return std::max(1, def.Voices - StereoVoices(def));
}

// OpenAL Soft's wave backend completes its file (the header's sizes) when the device closes. Its
// full name (ALC_ENUMERATE_ALL_EXT) says which backend it is; the short one is "OpenAL Soft".
bool WritesFile(ALCdevice* device) {
    const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    return name && std::string_view(name).find("Wave File Writer") != std::string_view::npos;
}

// The device being opened ahead (AudioDeviceAhead), if any.
std::weak_ptr<AudioDeviceAhead::Opening> openingAhead;

}  // namespace

struct AudioDeviceAhead::Opening {
    AudioDef Def;
    std::thread Worker;
    ALCdevice* Device = nullptr;
    ALCcontext* Context = nullptr;
    bool Taken = false;

    // The device and context opened, once the worker is done; the caller owns them.
    std::pair<ALCdevice*, ALCcontext*> Take() {
        if (Worker.joinable()) Worker.join();
        Taken = true;
        return {std::exchange(Device, nullptr), std::exchange(Context, nullptr)};
    }
};

namespace {

const char* DeviceNameOf(const AudioDef& def) {
    return def.DeviceName.empty() ? nullptr : def.DeviceName.c_str();
}

// A device's context, sized for the voices the game plays.
ALCcontext* CreateContext(ALCdevice* device, const AudioDef& def) {
    const ALCint attributes[] = {ALC_MONO_SOURCES,
                                 MonoVoices(def),
                                 ALC_STEREO_SOURCES,
                                 StereoVoices(def),
                                 ALC_MAX_AUXILIARY_SENDS,
                                 0,
                                 0};
    return alcCreateContext(device, attributes);
}

}  // namespace

AudioDeviceAhead::AudioDeviceAhead(AudioDef def) : _opening(std::make_shared<Opening>()) {
    STAGE_ASSERT(openingAhead.expired(), "AudioDeviceAhead: one device is opened ahead at a time");
    if (def.Output != AudioOutput::Device) return;
    _opening->Def = std::move(def);
    try {
        _opening->Worker = std::thread([opening = _opening.get()] {
            opening->Device = alcOpenDevice(DeviceNameOf(opening->Def));
            if (opening->Device) opening->Context = CreateContext(opening->Device, opening->Def);
        });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the Audio opens its device itself
    }
    openingAhead = _opening;
}

AudioDeviceAhead::~AudioDeviceAhead() {
    if (_opening->Taken || !_opening->Worker.joinable()) return;
    auto [device, context] = _opening->Take();
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
}

Audio::Audio(Scene& scene, AudioDef def) : _scene(scene), _def(std::move(def)) {
    RegisterAudioAssets();
    // Room for a busy scene, so that the frame's work does not grow these lists.
    _active.reserve(128);
    _allSources.reserve(128);
    _freeSources.reserve(128);
    _finishing.reserve(kMaxFinishing + 1);
    OpenDevice();
    if (AudioListener* listener = scene.FindBehaviour<AudioListener>())
        _listeners.push_back(listener);
}

Audio::~Audio() {
    // The scene destroys its objects before its systems, so no source should still hold a
    // voice; if one does, it is cut loose rather than left pointing at a closed device.
    for (AudioSource* source : _active) {
        source->_main = {};
        source->_oneShots.clear();
        source->_activeIndex = AudioSource::kNotActive;
    }
    _active.clear();
    if (!_context) return;
    if (_leaveToProcessExit && !WritesFile(_device)) {
        // Never closed: kept where the leak checker sees them held.
        static auto* left = new std::vector<void*>();
        left->push_back(_context);
        left->push_back(_device);
        if (currentAudio == this) currentAudio = nullptr;
        return;
    }
    MakeCurrent();
    for (unsigned source : _allSources)
        alSourceStop(source);
    if (!_allSources.empty()) alDeleteSources(ALsizei(_allSources.size()), _allSources.data());
    for (auto& [clip, buffer] : _buffers)
        alDeleteBuffers(1, &buffer.Name);
    alcMakeContextCurrent(nullptr);
    currentAudio = nullptr;
    alcDestroyContext(_context);
    alcCloseDevice(_device);
}

void Audio::OpenDevice() {
    const char* name = _def.DeviceName.empty() ? nullptr : _def.DeviceName.c_str();
    std::string described = name ? Str("'", name, "'") : std::string("the default device");
    if (_def.Output == AudioOutput::Loopback) {
        _device = alcLoopbackOpenDeviceSOFT(name);
        ALCenum channels =
            _def.LoopbackLayout == SpeakerLayout::Mono ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
        if (_device &&
            !alcIsRenderFormatSupportedSOFT(_device, _def.LoopbackRate, channels, ALC_FLOAT_SOFT)) {
            Log::Warning(Str("The audio loopback cannot render ", _def.LoopbackRate,
                             " Hz float samples: the mix is silent"));
            alcCloseDevice(_device);
            _device = nullptr;
            return;
        }
        if (_device) {
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         channels,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY,
                                         _def.LoopbackRate,
                                         ALC_HRTF_SOFT,
                                         ALC_FALSE,
                                         ALC_MONO_SOURCES,
                                         MonoVoices(_def),
                                         ALC_STEREO_SOURCES,
                                         StereoVoices(_def),
                                         ALC_MAX_AUXILIARY_SENDS,
                                         0,
                                         0};
            _context = alcCreateContext(_device, attributes);
        }
    } else if (std::shared_ptr<AudioDeviceAhead::Opening> ahead = openingAhead.lock();
               ahead && !ahead->Taken && ahead->Def.DeviceName == _def.DeviceName &&
               ahead->Def.Voices == _def.Voices) {
        std::tie(_device, _context) = ahead->Take();
    } else {
        _device = alcOpenDevice(name);
        if (_device) _context = CreateContext(_device, _def);
    }
    if (!_device) {
        Log::Warning(Str("No audio device (", described, " did not open): the game runs silent"));
        return;
    }
    if (!_context) {
        Log::Warning(Str("The audio device ", described, " gave no context: the game runs silent"));
        alcCloseDevice(_device);
        _device = nullptr;
        return;
    }
    MakeCurrent();
    // Distance is ours (AudioSource's blend and range); OpenAL only pans.
    alDistanceModel(AL_NONE);
}

void Audio::MakeCurrent() {
    if (currentAudio == this || !_context) return;
    alcMakeContextCurrent(_context);
    currentAudio = this;
}

void Audio::Render(std::span<float> interleaved) {
    STAGE_ASSERT(_def.Output == AudioOutput::Loopback,
                 "Audio::Render is for a loopback Audio; this one plays to a device");
    size_t channels = size_t(LoopbackChannels());
    STAGE_ASSERT(interleaved.size() % channels == 0, "Audio::Render was given ", interleaved.size(),
                 " floats, not whole frames of ", channels, " channels");
    if (!_device) {
        std::fill(interleaved.begin(), interleaved.end(), 0.0f);
        return;
    }
    MakeCurrent();
    alcRenderSamplesSOFT(_device, interleaved.data(), ALCsizei(interleaved.size() / channels));
}

Vec3 Audio::ListenerPosition() const {
    AudioListener* listener = Listener();
    return listener ? listener->GetTransform().Position() : Vec3{};
}

void Audio::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Input) {
        ReclaimFinished();
        double now = _scene.GetTime().RealtimeExact();
        // Backwards: a source that runs out leaves the list by swapping in the last one, which
        // has been visited already.
        for (size_t i = _active.size(); i-- > 0;)
            _active[i]->Advance(*this, now);
    } else if (phase == FramePhase::LateUpdate) {
        if (!_context) return;
        MakeCurrent();
        // One batch: the mixer takes the whole frame's changes at once (a group's new level
        // reaches all its sources in the same pass), and each source costs one update.
        alDeferUpdatesSOFT();
        for (AudioSource* source : _active)
            source->Sync(*this);
        alProcessUpdatesSOFT();
    }
}

unsigned Audio::AcquireSource(unsigned buffer) {
    if (!_context) return 0;
    MakeCurrent();
    // Prefer an idle source that holds this clip already: attaching a buffer to a source costs
    // OpenAL Soft an allocation, so a sound played again and again reuses its source.
    for (size_t i = _freeSources.size(); i-- > 0;) {
        if (_freeSources[i].Buffer != buffer) continue;
        unsigned source = _freeSources[i].Source;
        _freeSources[i] = _freeSources.back();
        _freeSources.pop_back();
        return source;
    }
    if (!_freeSources.empty()) {
        unsigned source = _freeSources.back().Source;
        _freeSources.pop_back();
        return source;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        if (!_warnedNoSources)
            Log::Warning(Str("OpenAL gives no more sources (", _allSources.size(),
                             " in use): further sounds play silently"));
        _warnedNoSources = true;
        return 0;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    _allSources.push_back(source);
    return source;
}

void Audio::ReleaseSource(unsigned source, bool letItFinish) {
    if (source == 0) return;
    MakeCurrent();
    ALint buffer = 0;
    alGetSourcei(source, AL_BUFFER, &buffer);
    IdleSource idle{source, unsigned(buffer)};
    // A clip that ran out by our clock may have a few milliseconds left in the device; let it
    // end by itself rather than cut its tail.
    if (letItFinish) {
        _finishing.push_back(idle);
        if (_finishing.size() <= kMaxFinishing) return;
        idle = _finishing.front();
        _finishing.erase(_finishing.begin());
    }
    alSourceStop(idle.Source);
    _freeSources.push_back(idle);
}

void Audio::ReclaimFinished() {
    if (_finishing.empty()) return;
    MakeCurrent();
    for (size_t i = _finishing.size(); i-- > 0;) {
        ALint state = AL_STOPPED;
        alGetSourcei(_finishing[i].Source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) continue;
        _freeSources.push_back(_finishing[i]);
        _finishing.erase(_finishing.begin() + ptrdiff_t(i));
    }
}

unsigned Audio::BufferFor(const std::shared_ptr<AudioClip>& clip) {
    if (auto found = _buffers.find(clip.get()); found != _buffers.end()) return found->second.Name;
    MakeCurrent();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    std::span<const int16_t> samples = clip->Samples();
    alBufferData(buffer, clip->Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 samples.data(), ALsizei(samples.size_bytes()), clip->SampleRate());
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
        Log::Error(Str("OpenAL refused the samples of clip '", clip->Name(), "' (",
                       alGetString(error), "): it plays silently"));
        alDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    // A refused clip is remembered too, so it is not offered to OpenAL on every play.
    _buffers.emplace(clip.get(), Buffer{clip, buffer});
    return buffer;
}

void Audio::Activate(AudioSource& source) {
    if (source._activeIndex != AudioSource::kNotActive) return;
    source._activeIndex = _active.size();
    _active.push_back(&source);
}

void Audio::Deactivate(AudioSource& source) {
    size_t index = source._activeIndex;
    if (index == AudioSource::kNotActive) return;
    _active[index] = _active.back();
    _active[index]->_activeIndex = index;
    _active.pop_back();
    source._activeIndex = AudioSource::kNotActive;
}

void Audio::AddListener(AudioListener& listener) {
    RemoveListener(listener);
    _listeners.push_back(&listener);
}

void Audio::RemoveListener(AudioListener& listener) {
    std::erase(_listeners, &listener);
}

}  // namespace stage
