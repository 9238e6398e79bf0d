// A real run recorded by OpenAL Soft's wave backend: the title music, faded in through the
// manager built from its template, fills a complete file once the run quits.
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

constexpr double kSeconds = 0.75;

uint32_t Word(const std::vector<unsigned char>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The RIFF and data sizes match the file: a recorder that was never closed leaves them unset.
bool SizesWritten(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 12 || Word(bytes, 4) != bytes.size() - 8) return false;
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + size_t(Word(bytes, at + 4))) {
        if (std::string(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at) + 4) == "data")
            return at + 8 + Word(bytes, at + 4) == bytes.size();
        if (Word(bytes, at + 4) > bytes.size()) return false;
    }
    return false;
}

TEST(AudioManagerWaveTest, TheTitleMusicIsRecordedToACompleteFile) {
    testsupport::TempFolder folder("novels-title");
    fs::path wave = folder / "title.wav";
    fs::path config = folder.Write("alsoft.conf",
                                   "[general]\ndrivers=wave\n[wave]\nfile=" + wave.string() + "\n");
    std::string content = (fs::current_path() / "content").string();
    std::string seconds = std::to_string(kSeconds);

    // A process of its own: OpenAL Soft reads its configuration once, at its first call.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ALSOFT_CONF", config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        execl(NOVELS_TITLE_RECORDER, NOVELS_TITLE_RECORDER, wave.c_str(), content.c_str(),
              seconds.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0)
        << "3: no device, 4: nothing recorded, 5: no template, 6: no music, 127: no recorder";

    EXPECT_TRUE(SizesWritten(wave)) << "the device was not closed when the run ended";
    SF_INFO info{};
    SNDFILE* sound = sf_open(wave.c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    EXPECT_GE(info.frames, sf_count_t(info.samplerate * kSeconds));
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_count_t read = sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    EXPECT_EQ(read, info.frames);
    // The last third: the fade-in (in scene time, far quicker than the device) is long over.
    size_t frames = size_t(read);
    EXPECT_GT(stage::testing::Rms(samples, info.channels, 0, frames * 2 / 3, frames), 0.01)
        << "the title music is not in the recording";
}

}  // namespace
