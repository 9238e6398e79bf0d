#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

// A sound decoded once into 16-bit samples (mono or stereo, interleaved), with the name the game
// knows it by: the last segment of its resource path ("Sound/BGM_Title" is "BGM_Title").
// Clips are shared, immutable assets; every Audio system uploads its own copy to OpenAL.
class AudioClip {
public:
    // A clip made in code from samples (tones in tests, generated sounds).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> samples);
    // Decodes an OGG Vorbis or WAV file. A file that is not audio, is truncated or holds no
    // samples is one data error naming the file, and gives null.
    static std::shared_ptr<AudioClip> Decode(const std::filesystem::path& file, std::string name);

    const std::string& Name() const { return _name; }
    // Seconds at normal pitch.
    float Length() const { return float(LengthExact()); }
    double LengthExact() const { return double(Frames()) / _sampleRate; }
    int SampleRate() const { return _sampleRate; }
    int Channels() const { return _channels; }
    int64_t Frames() const { return int64_t(_samples.size()) / _channels; }
    std::span<const int16_t> Samples() const { return _samples; }

private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

    std::string _name;
    int _sampleRate;
    int _channels;
    std::vector<int16_t> _samples;
};

}  // namespace stage
