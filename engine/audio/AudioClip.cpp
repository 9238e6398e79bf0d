#include "engine/audio/AudioClip.h"

#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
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

// The three header packets of an Ogg Vorbis stream, decoded with libogg and libvorbis and freed
// again. libsndfile leaks the Vorbis setup it allocated (5784 bytes, from vorbis_info_init)
// whenever it fails to read these headers, so a file whose headers do not decode is refused here
// and never reaches sf_open. Anything that is not Ogg Vorbis is left to libsndfile to judge.
class VorbisHeaders {
public:
    VorbisHeaders() {
        ogg_sync_init(&_sync);
        vorbis_info_init(&_info);
        vorbis_comment_init(&_comment);
    }
    ~VorbisHeaders() {
        vorbis_comment_clear(&_comment);
        vorbis_info_clear(&_info);
        if (_streaming) ogg_stream_clear(&_stream);
        ogg_sync_clear(&_sync);
    }
    VorbisHeaders(const VorbisHeaders&) = delete;
    VorbisHeaders& operator=(const VorbisHeaders&) = delete;

    // What is wrong with the headers, or empty when they decode or the file is not Ogg Vorbis.
    std::string Problem(std::istream& in) {
        char capture[4] = {};
        if (!in.read(capture, 4) || std::memcmp(capture, "OggS", 4) != 0) return {};
        in.seekg(0);
        int headers = 0;
        while (headers < 3) {
            ogg_page page;
            int found = ogg_sync_pageout(&_sync, &page);
            if (found < 0) continue;  // bytes skipped to the next page; libsndfile skips them too
            if (found == 0) {
                constexpr long kChunk = 4096;
                char* buffer = ogg_sync_buffer(&_sync, kChunk);
                in.read(buffer, kChunk);
                long read = long(in.gcount());
                if (read == 0 && !_streaming)
                    return "it is truncated or damaged (not one whole Ogg page can be read)";
                if (read == 0)
                    return Str("it is truncated (its stream ends within its Vorbis headers, after ",
                               headers, " of 3)");
                ogg_sync_wrote(&_sync, read);
                continue;
            }
            if (!_streaming) {
                ogg_stream_init(&_stream, ogg_page_serialno(&page));
                _streaming = true;
            }
            if (ogg_stream_pagein(&_stream, &page) != 0) continue;  // another stream's page
            ogg_packet packet;
            while (headers < 3) {
                int out = ogg_stream_packetout(&_stream, &packet);
                if (out == 0) break;
                if (out < 0)
                    return Str("it is damaged (its Vorbis header ", headers + 1,
                               " of 3 has a gap)");
                if (headers == 0 && vorbis_synthesis_idheader(&packet) == 0) return {};
                if (vorbis_synthesis_headerin(&_info, &_comment, &packet) != 0)
                    return Str("it is damaged (its Vorbis header ", headers + 1,
                               " of 3 does not decode)");
                ++headers;
            }
        }
        return {};
    }

private:
    ogg_sync_state _sync;
    ogg_stream_state _stream;
    bool _streaming = false;
    vorbis_info _info;
    vorbis_comment _comment;
};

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
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) return Refuse(file, "it cannot be read");
        if (std::string problem = VorbisHeaders().Problem(in); !problem.empty())
            return Refuse(file, problem);
    }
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
