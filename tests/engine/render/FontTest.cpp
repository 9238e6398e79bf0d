#include "engine/render/Font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The font the game falls back to, a collection of two faces: installed with the game's
// dependencies (fonts-wqy-microhei).
const fs::path kSystemFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class FontFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(kSystemFont)) << "fonts-wqy-microhei is not installed";
        std::ifstream in(kSystemFont, std::ios::binary);
        _font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void Write(const std::string& name, const std::string& bytes) { _root.Write(name, bytes); }

    testsupport::TempResourceRoot _root{"stage-fonts"};
    std::string _font;
};

// FreeType opens a font cut off near its end and draws the glyphs past the cut as blanks; the
// game's own check of the table directory refuses it.
TEST_F(FontFileTest, ABrokenFontIsOneErrorNamingTheFile) {
    Write("Fonts/Whole.ttc", _font);
    Write("Fonts/NearlyWhole.ttc", _font.substr(0, _font.size() * 99 / 100));
    Write("Fonts/Half.ttc", _font.substr(0, _font.size() / 2));
    Write("Fonts/Header.ttc", _font.substr(0, 20));
    Write("Fonts/Random.ttf", std::string(3000, '\x5a'));
    Write("Fonts/Text.otf", "ChapterIndex=1");

    DataErrorCollector quiet;
    EXPECT_TRUE(Font::Load("Fonts/Whole")) << quiet.Joined();
    const struct {
        const char* Path;
        const char* File;
        const char* Says;
    } cases[] = {
        {"Fonts/NearlyWhole", "Fonts/NearlyWhole.ttc", "it is truncated: its '"},
        {"Fonts/Half", "Fonts/Half.ttc", "it is truncated"},
        {"Fonts/Header", "Fonts/Header.ttc", "it is truncated"},
        {"Fonts/Random", "Fonts/Random.ttf", "it is not a TrueType or OpenType font"},
        {"Fonts/Text", "Fonts/Text.otf", "it is not a TrueType or OpenType font"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        DataErrorCollector errors;
        EXPECT_FALSE(Font::Load(c.Path));
        EXPECT_FALSE(Font::Load(c.Path));
        ASSERT_EQ(errors.Errors().size(), 1u) << errors.Joined();
        EXPECT_EQ(errors.Errors()[0].File, (_root / c.File).generic_string());
        EXPECT_THAT(errors.Errors()[0].Message, HasSubstr(c.Says));
    }
}

// A broken default font under the content is reported, and the text still shows in the
// system's font.
TEST_F(FontFileTest, ABrokenDefaultFontFallsBackToTheSystemFont) {
    Write("Fonts/Default.ttf", _font.substr(0, _font.size() - 100));
    testsupport::LogCapture log;
    std::shared_ptr<Font> font = Font::Default();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Name(), kSystemFont.string());
    EXPECT_GT(font->Advance(U'A', 20), 0);
    EXPECT_EQ(Font::Default(), font);
    ASSERT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
    EXPECT_THAT(log.Errors()[0], HasSubstr((_root / "Fonts/Default.ttf").generic_string()));
    EXPECT_THAT(log.Errors()[0], HasSubstr("truncated"));
}

}  // namespace
}  // namespace stage
