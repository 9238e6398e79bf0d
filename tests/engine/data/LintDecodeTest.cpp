// `novels lint` with the real decoders of images, sounds and fonts, over a content tree the test
// writes: each broken file the content uses is one error naming it.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Lint.h"
#include "engine/render/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/support/TempFolder.h"
#include "tools/LintCommand.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Png and Ogg make real files through the libraries and return their bytes, so a test can cut them
// at a chosen place and know that nothing else is wrong with them.
class LintDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"Prefabs", "Art", "Sound", "Fonts"})
            fs::create_directories(_root / folder);
        stage::Sprite::RegisterAssetKind();
        stage::RegisterAudioAssets();
        stage::Font::RegisterAssetKind();
    }

    void Write(const std::string& name, const std::string& bytes) { _root.Write(name, bytes); }
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string.
    std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Png() {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
        // Fills 32 * 4 * 32 = 4096 bytes with a pattern that wraps at 256: byte 6 is 222 and byte
        // 7 is 259 - 256 = 3.
        for (int i = 0; i < surface->pitch * surface->h; ++i)
            static_cast<uint8_t*>(surface->pixels)[i] = uint8_t(i * 37);
        fs::path file = _root / "scratch.png";
        IMG_SavePNG(surface, file.c_str());
        SDL_FreeSurface(surface);
        std::string bytes = Read(file);
        // The scratch file lies inside the linted root, where it would be reported as unused and
        // upset the exact list of lines.
        fs::remove(file);
        return bytes;
    }
    std::string Ogg() {
        fs::path file = _root / "scratch.ogg";
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 1;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
        std::vector<float> samples(22050);
        // A square wave that switches between 0 and 0.3 every 25 samples: 22050 / 50 gives 441
        // periods in its one second.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * float((i / 25) % 2);
        sf_writef_float(sound, samples.data(), sf_count_t(samples.size()));
        // Closing writes out what the encoder still holds, so it must come before the file is read
        // back.
        sf_close(sound);
        std::string bytes = Read(file);
        fs::remove(file);
        return bytes;
    }
    std::string At(const std::string& name) { return (_root / name).generic_string(); }

    testsupport::TempResourceRoot _root{"stage-lint-decode"};
};

// Lints one tree of good and broken files and compares the whole output. The good files that
// Media.json names must leave no line at all.
TEST_F(LintDecodeTest, EveryBrokenMediaFileTheContentUsesIsAnError) {
    // One object per file, each with the behaviour that would show or play it.
    Write("Prefabs/Media.json", R"({"$type": "Template", "Root": {"Name": "Media", "Children": [
        {"Name": "Good", "Behaviours": [{"$type": "Image", "Sprite": "Art/Good"}]},
        {"Name": "GoodPng", "Behaviours": [{"$type": "Image", "Sprite": "Art/GoodPng"}]},
        {"Name": "CutPng", "Behaviours": [{"$type": "Image", "Sprite": "Art/CutPng"}]},
        {"Name": "RandomSvg", "Behaviours": [{"$type": "Image", "Sprite": "Art/RandomSvg"}]},
        {"Name": "CutSvg", "Behaviours": [{"$type": "Image", "Sprite": "Art/CutSvg"}]},
        {"Name": "HugeSvg", "Behaviours": [{"$type": "Image", "Sprite": "Art/HugeSvg"}]},
        {"Name": "Music", "Behaviours": [{"$type": "AudioSource", "Clip": "Sound/Music"}]},
        {"Name": "CutOgg", "Behaviours": [{"$type": "AudioSource", "Clip": "Sound/CutOgg"}]},
        {"Name": "NoiseOgg", "Behaviours": [{"$type": "AudioSource", "Clip": "Sound/NoiseOgg"}]},
        {"Name": "Title", "Behaviours": [{"$type": "Text", "FontPath": "Fonts/Cut"}]}]}})");
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
        R"(<rect width="40" height="20" fill="#c9a45c"/><circle cx="20" cy="10" r="8"/></svg>)";
    const std::string png = Png(), ogg = Ogg();
    std::ifstream systemFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", std::ios::binary);
    const std::string font{std::istreambuf_iterator<char>(systemFont),
                           std::istreambuf_iterator<char>()};
    // An unopened font gives an empty string, for which font.size() - 4096 below would wrap round
    // to a huge number.
    ASSERT_FALSE(font.empty()) << "fonts-wqy-microhei is not installed";
    // The same noise on every run: the bytes start 0, 138, 25.
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 7919 % 251);

    Write("Art/Good.svg", svg);
    Write("Art/GoodPng.png", png);
    // A PNG ends with a 12-byte IEND chunk, so cutting 20 bytes also takes the last 8 of the chunk
    // before it. That IDAT chunk starts at byte 33, after the 8-byte signature and the 25-byte
    // IHDR chunk.
    Write("Art/CutPng.png", png.substr(0, png.size() - 20));
    Write("Art/RandomSvg.svg", noise);
    // The last 8 characters are "/></svg>", so the text stops inside the circle tag.
    Write("Art/CutSvg.svg", svg.substr(0, svg.size() - 8));
    // Well-formed and tiny as a file: its declared size alone, 20000 against a limit of 8192, gets
    // it refused.
    Write("Art/HugeSvg.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20000")"
                             R"( height="20000"><rect width="20000" height="20000"/></svg>)");
    // A sound picture that Media.json does not name, so it earns a warning and not an error.
    Write("Art/Spare.svg", svg);
    Write("Sound/Music.ogg", ogg);
    Write("Sound/CutOgg.ogg", ogg.substr(0, 1500));
    // "OggS" is the mark that opens an Ogg page, so the file looks like Ogg at first and fails on
    // the page itself.
    Write("Sound/NoiseOgg.ogg", "OggS" + noise);
    Write("Fonts/Cut.ttc", font.substr(0, font.size() - 4096));
    // No object above names this font, yet it is expected as an error and not as unused: lint
    // counts it as used by itself.
    Write("Fonts/Default.ttf", noise);

    std::ostringstream out;
    EXPECT_EQ(novels::RunLint(out), 1);
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    const std::string problem = ": cannot load the ";
    // The order is part of the contract: errors by path (Art, Fonts, Sound), then warnings, then
    // the summary. Eight files are broken with one error each; the warning is counted apart.
    EXPECT_THAT(
        lines,
        testing::ElementsAre(
            testing::AllOf(
                testing::StartsWith(At("Art/CutPng.png") + problem +
                                    "image: it is truncated: its IDAT chunk at byte 33"),
                testing::EndsWith("and the file ends at byte " + std::to_string(png.size() - 20))),
            testing::StartsWith(At("Art/CutSvg.svg") + problem + "image: it is truncated"),
            At("Art/HugeSvg.svg") + problem +
                "image: it is 20000x20000 pixels; images are at most 8192 pixels a side",
            testing::StartsWith(At("Art/RandomSvg.svg") + problem +
                                "image: it is not well-formed XML (line 1"),
            testing::AllOf(
                testing::StartsWith(At("Fonts/Cut.ttc") + problem + "font: it is truncated: its '"),
                testing::EndsWith(" and the file at " + std::to_string(font.size() - 4096))),
            At("Fonts/Default.ttf") + problem + "font: it is not a TrueType or OpenType font",
            testing::StartsWith(At("Sound/CutOgg.ogg") + problem +
                                "sound: it is truncated (its stream ends within its Vorbis"),
            At("Sound/NoiseOgg.ogg") + problem +
                "sound: it is truncated or damaged (not one whole Ogg page can be read)",
            At("Art/Spare.svg") + ": warning: unused: no content file names \"Art/Spare\"",
            "novels lint: " + _root.Path().generic_string() + ": 8 errors in 8 files, 1 warning"));
}

}  // namespace
