/*
 * Checks how text is split into lines, measured, aligned and updated as it changes. The fixture
 * loads a real font and sums its advances, so the wrap widths and the expected widths come from
 * the same metrics. Lines() turns a layout's index ranges back into strings for comparison. The
 * later tests call Set many times on one TextLayout, then compare it with a fresh layout or check
 * how many code points it has walked.
 */
#include "engine/render/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Font.h"

namespace stage {
namespace {

constexpr int kSize = 36;

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        _font = Font::Default();
        // A failed ASSERT in SetUp keeps the test body from running, so no test dereferences a
        // null font.
        ASSERT_TRUE(_font) << "the tests need fonts-wqy-microhei installed";
    }

    // Adds up single advances at kSize, the size Wrapped() also passes on; with another size the
    // sums would not match the layout's widths.
    float Width(std::u32string_view text) {
        float width = 0;
        for (char32_t c : text)
            width += _font->Advance(c, kSize);
        return width;
    }

    // The settings hold a bare pointer to the font, which _font keeps alive for the length of the
    // test. A maxWidth of 0 means no wrapping.
    TextLayout::Settings Wrapped(float maxWidth) {
        return {.Face = _font.get(), .FontSize = kSize, .MaxWidth = maxWidth};
    }

    // The lines as UTF-32 strings, to compare with what a reader would see.
    static std::vector<std::u32string> Lines(const TextLayout& layout) {
        std::vector<std::u32string> lines;
        // First and End are a half-open range of indices into Codepoints(), not byte offsets into
        // the UTF-8 text.
        for (const TextLayout::Line& line : layout.Lines())
            lines.emplace_back(layout.Codepoints().begin() + line.First,
                               layout.Codepoints().begin() + line.End);
        return lines;
    }

    std::shared_ptr<Font> _font;
};

TEST_F(TextLayoutTest, WrapsAtLineBreakOpportunities) {
    struct Case {
        const char* Name;
        std::string Text;
        std::u32string WidthOf;  // the wrap width is the width of this plus a little
        std::vector<std::u32string> Expected;
    };
    const std::vector<Case> cases = {
        {"English breaks between words, not inside them",
         "alpha beta gamma",
         U"alpha beta",
         {U"alpha beta ", U"gamma"}},
        {"Chinese breaks between characters",
         "一二三四五六七八九十",
         U"一二三四",
         {U"一二三四", U"五六七八", U"九十"}},
        {"a closing comma never starts a line",
         "一二三四，五六",
         U"一二三四",
         {U"一二三", U"四，五六"}},
        {"a word longer than the width is cut at the width",
         "abcdefghij",
         U"abcd",
         {U"abcd", U"efgh", U"ij"}},
        {"mixed Chinese and English",
         "我说hello world好",
         U"我说hello",
         {U"我说hello ", U"world好"}},
    };
    for (const Case& c : cases) {
        TextLayout layout;
        // The extra unit keeps a line that fits exactly from being wrapped by float rounding. In
        // the comma case four characters fit, but breaking after the fourth would put the comma
        // first, so the fourth moves down with it.
        layout.Set(c.Text, Wrapped(Width(c.WidthOf) + 1));
        EXPECT_EQ(Lines(layout), c.Expected) << c.Name;
    }
}

TEST_F(TextLayoutTest, NewlinesAlwaysBreakAndTrailingSpacesDoNotCountInTheWidth) {
    TextLayout layout;
    // The pair \r\n counts as one break, and the final newline opens an empty fourth line, hence
    // four line heights below. Text with no characters has no height at all.
    layout.Set("one\r\ntwo  \nthree\n", Wrapped(0));
    EXPECT_EQ(Lines(layout), (std::vector<std::u32string>{U"one", U"two  ", U"three", U""}));
    EXPECT_FLOAT_EQ(layout.Lines()[1].Width, Width(U"two"));
    EXPECT_FLOAT_EQ(layout.Size().y, 4 * layout.LineHeight());

    TextLayout empty;
    empty.Set("", Wrapped(100));
    EXPECT_EQ(empty.Size(), Vec2(0, 0));
}

TEST_F(TextLayoutTest, AlignsEachLineInTheBox) {
    TextLayout layout;
    TextLayout::Settings settings = Wrapped(1000);
    for (auto [align, expected] : {std::pair{HorizontalAlign::Left, 0.0f},
                                   {HorizontalAlign::Center, (1000 - Width(U"abc")) / 2},
                                   {HorizontalAlign::Right, 1000 - Width(U"abc")}}) {
        // The same layout and text are used again with only the alignment changed, so Set must
        // notice a change in the settings too.
        settings.Align = align;
        layout.Set("abc", settings);
        EXPECT_FLOAT_EQ(layout.Lines()[0].Offset, expected);
    }
}

// Typing, editing and cutting must give exactly the layout that laying the text out afresh gives.
TEST_F(TextLayoutTest, IncrementalLayoutMatchesAFreshOne) {
    const std::vector<std::string> texts = {
        "The quick brown fox jumps over the lazy dog, again and again, until it is tired.",
        "天色渐渐暗了下来，我们沿着河边慢慢地走着。“你还记得吗？”她忽然问道。",
        "Mixed 混合 text with a newline\nand “quotes” 以及标点。End",
    };
    TextLayout::Settings settings = Wrapped(Width(U"一二三四五六七") + 3);
    auto expectSame = [&](const TextLayout& a, std::string_view text, const char* what) {
        TextLayout fresh;
        fresh.Set(text, settings);
        // This ASSERT leaves just the lambda, but it does so before the loop indexes a.Lines() by
        // the fresh layout's line count.
        ASSERT_EQ(Lines(a), Lines(fresh)) << what << ": " << text;
        for (size_t i = 0; i < fresh.Lines().size(); ++i)
            EXPECT_FLOAT_EQ(a.Lines()[i].Width, fresh.Lines()[i].Width) << what << ": " << text;
        EXPECT_EQ(a.PenX(), fresh.PenX()) << what << ": " << text;
    };
    for (const std::string& text : texts) {
        TextLayout typed;
        for (size_t end = 0; end <= text.size(); ++end) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so a prefix is never cut
            // inside one: a text starting with a three-byte character is tried at 0 bytes, then at
            // 3.
            if (end < text.size() && (uint8_t(text[end]) & 0xC0) == 0x80) continue;
            typed.Set(std::string_view(text).substr(0, end), settings);
            expectSame(typed, text.substr(0, end), "typed");
        }
        // An edit in the middle, then a cut back to a third.
        std::string edited = text;
        // Rounding down to a multiple of 3 keeps the edit on a character boundary in the Chinese
        // text, where each character has three bytes. In the mixed text of 68 bytes, 34 becomes 33
        // and "and" turns into "ABC".
        edited.replace(text.size() / 2 - text.size() / 2 % 3, 3, "ABC");
        typed.Set(edited, settings);
        expectSame(typed, edited, "edited");
        std::string cut = text.substr(0, text.size() / 3 - text.size() / 3 % 3);
        typed.Set(cut, settings);
        expectSame(typed, cut, "cut");
    }
}

TEST_F(TextLayoutTest, TypingLaysOutEachCharacterOnceAndAWrappedLineOnceMore) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "这是一段很长的对话，";  // 400 code points
    TextLayout layout;
    TextLayout::Settings settings = Wrapped(Width(U"一二三四五六七八九十一二三四五六七八九十"));
    size_t byte = 0;
    while (byte < text.size()) {
        // Enough for this text, whose characters all take three bytes.
        byte += (uint8_t(text[byte]) >= 0xE0) ? 3 : 1;
        layout.Set(std::string_view(text).substr(0, byte), settings);
    }
    ASSERT_EQ(layout.Codepoints().size(), 400u);
    size_t lines = layout.Lines().size();
    // At most 20 full-width characters fit in a line, so 400 need at least 20 lines. With 20 lines
    // the bound below is 820.
    EXPECT_GE(lines, 20u);
    // Each typed character is walked once; a step that wraps walks the new line's few
    // characters again. Laying the whole text out at every step would walk 80,200.
    EXPECT_LE(layout.CodepointsLaidOut(), 400 + lines * 21);
}

}  // namespace
}  // namespace stage
