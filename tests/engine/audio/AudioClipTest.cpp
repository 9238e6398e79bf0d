/*
 * Tests that sound files load as 16-bit clips, and that a file that cannot be used gives one error
 * and no clip. Most tests write their own files into a temporary resource root, damage some of
 * them, and load them by a path without extension. The last test loads the committed content
 * instead and checks its lengths, channels and loop ends. Both outcomes of a load are remembered:
 * a good clip is shared, and a failure is not logged again.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "engine/audio/AudioAssets.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace stage;
using testsupport::LogCapture;
namespace fs = std::filesystem;

// A resource root of its own, with sound files written by libsndfile.
class AudioClipTest : public ::testing::Test {
protected:
    // libsndfile does not create folders, so without this each write under Sound/ would fail to
    // open.
    void SetUp() override { fs::create_directories(_root / "Sound"); }

    // Writes a tone of `seconds` at half of full scale.
    fs::path WriteSound(const std::string& name, int format, int channels, int rate,
                        double seconds) {
        fs::path file = _root / name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
        EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
        // One float for each channel of each frame, interleaved. Half a second of mono at 22050
        // makes 11025 floats, and 0.2 s of stereo at 48000 makes 19200.
        std::vector<float> samples(size_t(seconds * rate) * size_t(channels));
        // i / channels is the frame, so all channels of a frame get the same value of the 440 Hz
        // sine.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                0.5f *
                float(std::sin(2 * std::numbers::pi * 440 * double(i / size_t(channels)) / rate));
        // sf_writef_float counts frames and not floats, hence the division by the channels.
        sf_writef_float(sound, samples.data(), sf_count_t(samples.size()) / channels);
        // Closing completes the file, so it has to happen before a test loads or cuts it.
        sf_close(sound);
        return file;
    }

    // Here keep is the share of the bytes to leave, so 0.4 keeps the first 40 percent. The cuts
    // inside the Vorbis headers give resize_file a number of bytes instead.
    void Truncate(const fs::path& file, double keep) {
        fs::resize_file(file, uintmax_t(double(fs::file_size(file)) * keep));
    }

    testsupport::TempResourceRoot _root{"stage-clips"};
};

TEST_F(AudioClipTest, DecodesOggAndWavWithNameAndLength) {
    const struct {
        const char* File;
        int Format, Channels, Rate;
        double Seconds;
    } cases[] = {
        {"Sound/Pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 0.5},
        {"Sound/Float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 0.25},
        {"Sound/Stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 0.2},
        {"Sound/Vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, 1.0},
    };
    LogCapture log;
    for (const auto& c : cases) {
        WriteSound(c.File, c.Format, c.Channels, c.Rate, c.Seconds);
        // Clips are asked for without an extension, so the loader has to find the .wav or .ogg
        // itself.
        std::string path = fs::path(c.File).replace_extension().generic_string();
        auto clip = LoadAudioClip(path);
        ASSERT_TRUE(clip) << c.File << "\n" << log.All();
        EXPECT_EQ(clip->Name(), fs::path(c.File).stem().string());
        EXPECT_NEAR(clip->Length(), c.Seconds, 1e-3) << c.File;
        EXPECT_EQ(clip->Channels(), c.Channels);
        EXPECT_EQ(clip->SampleRate(), c.Rate);
        // Half of full scale must arrive as such: float files are scaled, not truncated to 0.
        auto samples = clip->Samples();
        int16_t peak = *std::max_element(samples.begin(), samples.end());
        // Half of full scale is 0.5 * 32768 = 16384 in 16 bits. The tolerance is for Vorbis, which
        // is lossy and does not give back the exact peak.
        EXPECT_NEAR(peak, 16384, 1200) << c.File;
        // Compares the pointers: the second load has to return the same clip, not an equal one.
        EXPECT_EQ(LoadAudioClip(path), clip) << "a clip is decoded once and shared";
    }
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

TEST_F(AudioClipTest, ABadFileIsOneErrorNamingItAndStaysNone) {
    fs::path truncatedWav =
        WriteSound("Sound/CutWav.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 1.0);
    // The header still promises the full second, which is how the missing samples can be noticed.
    Truncate(truncatedWav, 0.4);
    fs::path truncatedOgg =
        WriteSound("Sound/CutOgg.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, 3.0);
    Truncate(truncatedOgg, 0.6);
    // Zero seconds write a valid header with no samples after it.
    WriteSound("Sound/Empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 0);
    WriteSound("Sound/Surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 22050, 0.1);
    std::ofstream(_root / "Sound/Text.ogg") << "ChapterIndex=1, not a sound";
    // Cut inside the Vorbis headers (the first page holds the identification header, the next
    // ones a few kilobytes of setup): where libsndfile's failed open would leak the decoder's
    // setup, which the sanitizer build's leak check would report.
    for (const auto& [name, keep] :
         {std::pair{"Sound/CutInId.ogg", 40}, {"Sound/CutInSetup.ogg", 2000}})
        fs::resize_file(WriteSound(name, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, 1.0), keep);
    // Begins with the mark of an Ogg page, so looking at the first four bytes is not enough to
    // reject it.
    std::ofstream(_root / "Sound/OggNoise.ogg") << "OggS" << std::string(3000, '\x5a');

    const struct {
        const char* Path;
        const char* Named;  // what the error must name
        const char* Says;
    } cases[] = {
        {"Sound/CutWav", "Sound/CutWav.wav", "truncated"},
        {"Sound/CutOgg", "Sound/CutOgg.ogg", "truncated"},
        {"Sound/Empty", "Sound/Empty.wav", "no samples"},
        {"Sound/Surround", "Sound/Surround.wav", "3 channels"},
        {"Sound/Text", "Sound/Text.ogg", "not audio"},
        {"Sound/CutInId", "Sound/CutInId.ogg", "not one whole Ogg page"},
        {"Sound/CutInSetup", "Sound/CutInSetup.ogg", "within its Vorbis headers, after 1 of 3"},
        {"Sound/OggNoise", "Sound/OggNoise.ogg", "not one whole Ogg page"},
        {"Sound/Missing", "Sound/Missing", "No clip"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the count of 1 belongs to this path alone.
        LogCapture log;
        EXPECT_FALSE(LoadAudioClip(c.Path)) << c.Path;
        ASSERT_EQ(log.Lines().size(), 1u) << c.Path << "\n" << log.All();
        EXPECT_EQ(log.Lines()[0].Kind, LogKind::Error);
        EXPECT_NE(log.Lines()[0].Message.find(c.Named), std::string::npos) << log.All();
        EXPECT_NE(log.Lines()[0].Message.find(c.Says), std::string::npos) << log.All();
        // The failure is remembered like a clip would be. Without that, a sound asked for again
        // and again would fill the log.
        EXPECT_FALSE(LoadAudioClip(c.Path));
        EXPECT_EQ(log.Lines().size(), 1u) << "asked again, " << c.Path << " is not logged again";
    }
}

// The game's own sounds, as committed: they decode, and they are the length their use needs.
TEST(ContentSoundsTest, EverySoundDecodesAndMusicLoopsFadeAtTheSeam) {
    testsupport::ScopedResourceRoot root("content");
    const struct {
        const char* Path;
        double MinSeconds, MaxSeconds;
        bool Loops;
    } sounds[] = {
        {"Sound/Type", 0.01, 0.1, false},      {"Sound/Click", 0.02, 0.3, false},
        {"Sound/Confirm", 0.1, 0.8, false},    {"Sound/Door", 0.3, 1.5, false},
        {"Sound/ItemPickup", 0.2, 1.2, false}, {"Sound/Popup", 0.1, 0.8, false},
        {"Sound/BGM_Title", 8, 20, true},      {"Sound/BGM_Story", 8, 20, true},
    };
    LogCapture log;
    for (const auto& sound : sounds) {
        auto clip = LoadAudioClip(sound.Path);
        ASSERT_TRUE(clip) << sound.Path << "\n" << log.All();
        EXPECT_GE(clip->Length(), sound.MinSeconds) << sound.Path;
        EXPECT_LE(clip->Length(), sound.MaxSeconds) << sound.Path;
        // The edge check below relies on this as well: with one channel, a number of samples is
        // also a number of frames.
        EXPECT_EQ(clip->Channels(), 1) << sound.Path << ": mono keeps the files small";
        if (!sound.Loops) continue;
        // Both ends near silence, so the loop seam does not click.
        auto samples = clip->Samples();
        // A two-hundredth of a second, or 5 ms: at a rate of 22050 that is 110 samples at each
        // end.
        size_t edge = size_t(clip->SampleRate() / 200);
        auto loudest = [](auto begin, auto end) {
            int peak = 0;
            // Widened to int before abs, because the lowest 16-bit value, -32768, has no positive
            // counterpart in 16 bits.
            for (auto it = begin; it != end; ++it)
                peak = std::max(peak, std::abs(int(*it)));
            return peak;
        };
        // 1500 is under 5 percent of full scale, so the jump from the last sample to the first
        // stays small.
        EXPECT_LT(loudest(samples.begin(), samples.begin() + ptrdiff_t(edge)), 1500) << sound.Path;
        EXPECT_LT(loudest(samples.end() - ptrdiff_t(edge), samples.end()), 1500) << sound.Path;
    }
}

}  // namespace
