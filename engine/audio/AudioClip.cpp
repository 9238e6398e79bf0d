#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/Log.h"
#include "engine/data/DataError.h"

namespace stage {

namespace {

struct CloseFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

std::shared_ptr<AudioClip> Refuse(const std::filesystem::path& file, std::string_view why) {
    ReportDataError({file.generic_string(), "", Str("cannot load the sound: ", why)});
    return nullptr;
}

// libsndfile shortens a WAV whose data chunk runs past the end of the file without failing;
// its log is the only place that says so ("data : 88200 (should be 19920)").
bool DataChunkCutShort(SNDFILE* file) {
    char log[4096] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* line = log; line && *line; line = std::strchr(line, '\n')) {
        if (*line == '\n') ++line;
        if (std::strncmp(line, "data", 4) != 0) continue;
        const char* end = std::strchr(line, '\n');
        std::string_view text(line, end ? size_t(end - line) : std::strlen(line));
        if (text.find("should be") != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : _name(std::move(name)),
      _sampleRate(sampleRate),
      _channels(channels),
      _samples(std::move(samples)) {}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> samples) {
    STAGE_ASSERT(sampleRate > 0, "AudioClip::FromSamples('", name, "') with sample rate ",
                 sampleRate);
    STAGE_ASSERT(channels == 1 || channels == 2, "AudioClip::FromSamples('", name, "') with ",
                 channels, " channels; clips are mono or stereo");
    STAGE_ASSERT(!samples.empty(), "AudioClip::FromSamples('", name, "') without samples");
    STAGE_ASSERT(samples.size() % size_t(channels) == 0, "AudioClip::FromSamples('", name,
                 "'): ", samples.size(), " samples do not fill whole frames of ", channels);
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::filesystem::path& file, std::string name) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CloseFile> sound(sf_open(file.c_str(), SFM_READ, &info));
    if (!sound) return Refuse(file, Str("it is not audio (", sf_strerror(nullptr), ")"));
    if (info.channels != 1 && info.channels != 2)
        return Refuse(file, Str("it has ", info.channels, " channels; sounds are mono or stereo"));
    if (info.samplerate <= 0) return Refuse(file, "it has no sample rate");

    // Read to the end rather than trusting the announced length: a cut-off OGG announces none.
    std::vector<int16_t> samples;
    // The announced length is only a hint (a damaged header may announce anything).
    constexpr sf_count_t kLargestHint = sf_count_t(1) << 24;
    if (info.frames > 0)
        samples.reserve(size_t(std::min(info.frames, kLargestHint) * info.channels));
    // Read as floats in -1..1 whatever the file holds: libsndfile scales integer files that way,
    // while a float file read as integers would come out as 0 and ±1.
    constexpr sf_count_t kChunk = 4096;
    std::vector<float> chunk(size_t(kChunk) * size_t(info.channels));
    sf_count_t read = 0;
    while ((read = sf_readf_float(sound.get(), chunk.data(), kChunk)) > 0)
        for (sf_count_t i = 0; i < read * info.channels; ++i)
            samples.push_back(
                int16_t(std::lround(std::clamp(chunk[size_t(i)], -1.0f, 1.0f) * 32767)));
    sf_count_t frames = sf_count_t(samples.size()) / info.channels;

    if (sf_error(sound.get()) != SF_ERR_NO_ERROR)
        return Refuse(file, Str("it cannot be decoded (", sf_strerror(sound.get()), ")"));
    if (info.frames == SF_COUNT_MAX) return Refuse(file, "it is truncated (its end is missing)");
    if (frames < info.frames)
        return Refuse(file, Str("it is truncated (", frames, " of ", info.frames, " frames)"));
    if (DataChunkCutShort(sound.get()))
        return Refuse(file, "it is truncated (the data ends before its announced length)");
    if (frames == 0) return Refuse(file, "it holds no samples");
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), info.samplerate, info.channels, std::move(samples)));
}

}  // namespace stage
