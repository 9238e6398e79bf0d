// A real run recorded by OpenAL Soft's wave backend: the file is complete once the game quits.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Whether the RIFF header's sizes were written: a recorder that was never closed leaves them at
// 0xFFFFFFFF, which readers take as "up to the end of the file" and so cannot tell apart.
bool HeaderSizesComplete(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 12 || word(4) != bytes.size() - 8) return false;
    // Walk the chunks to "data", which must end exactly at the end of the file.
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + word(at + 4)) {
        if (std::string(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at) + 4) == "data")
            return at + 8 + word(at + 4) == bytes.size();
        if (word(at + 4) > bytes.size()) return false;
    }
    return false;
}

TEST(AudioWaveTest, AQuitRunLeavesACompleteRecording) {
    testsupport::TempFolder folder("stage-wave");
    fs::path wave = folder / "run.wav";
    fs::path config = folder.Write("alsoft.conf",
                                   "[general]\ndrivers=wave\n[wave]\nfile=" + wave.string() + "\n");

    // A process of its own: OpenAL Soft reads its configuration once, at its first call.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ALSOFT_CONF", config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        execl(STAGE_WAVE_RECORDER, STAGE_WAVE_RECORDER, wave.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: no device, 4: nothing recorded, 127: no recorder";

    EXPECT_TRUE(HeaderSizesComplete(wave)) << "the device was not closed when the run ended";
    SF_INFO info{};
    SNDFILE* sound = sf_open(wave.c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_GE(info.frames, info.samplerate / 4);
    ASSERT_LE(uintmax_t(info.frames) * uintmax_t(info.channels) * sizeof(float),
              fs::file_size(wave))
        << "the header announces more than the file holds";
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_count_t read = sf_readf_float(sound, samples.data(), info.frames);
    EXPECT_EQ(read, info.frames);
    sf_close(sound);
    EXPECT_GT(stage::testing::Rms(samples, 2, 0, 0, size_t(read)), 0.05) << "the tone is there";
}

}  // namespace
