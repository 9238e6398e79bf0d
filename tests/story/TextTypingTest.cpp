#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "story/TextTyping.h"

namespace {

using Novels::Utf16Length;
using Novels::Utf16Prefix;

// Every prefix typing shows, for 0 .. length - 1 units and then the length itself.
std::vector<std::string> Steps(const std::string& text) {
    std::vector<std::string> steps;
    Utf16Prefix prefix(text);
    for (size_t n = 0; n <= Utf16Length(text); ++n)
        steps.emplace_back(prefix.Take(n));
    return steps;
}

TEST(TextTypingTest, CountsUtf16CodeUnits) {
    struct Case {
        const char* Text;
        size_t Units;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\u4f60\u597d", 2},   // two Chinese characters: one unit each
        {"\u00e9t\u00e9", 3},  // two-byte UTF-8, one unit each
        {"a\U0001F600b", 4},   // an emoji is a surrogate pair
        {"\U0001F600\U0001F61A", 4},
        {"\xff\xfe", 2},      // bytes that are no UTF-8: one unit each
        {"\xe4\xbd", 2},      // a three-byte character cut short
        {"\xed\xa0\x80", 3},  // a surrogate written as UTF-8 is no character
        {"\xc0\xaf", 2},      // an overlong slash
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16Length(c.Text), c.Units) << c.Text;
}

TEST(TextTypingTest, APrefixNeverEndsInsideACharacter) {
    // A step that would end between the two halves of a pair shows the text before the pair.
    EXPECT_THAT(Steps("a\U0001F600b"),
                testing::ElementsAre("", "a", "a", "a\U0001F600", "a\U0001F600b"));
    EXPECT_THAT(Steps("\u4f60\u597d!"),
                testing::ElementsAre("", "\u4f60", "\u4f60\u597d", "\u4f60\u597d!"));
    // Malformed bytes go one by one, and the well-formed character after them is whole.
    EXPECT_THAT(Steps("\xff\u4f60"), testing::ElementsAre("", "\xff", "\xff\u4f60"));
}

TEST(TextTypingTest, AskingForFewerUnitsWalksAgainFromTheStart) {
    const std::string text = "ab\U0001F600cd";
    Utf16Prefix prefix(text);
    EXPECT_EQ(prefix.Take(6), text);
    EXPECT_EQ(prefix.Take(1), "a");
    EXPECT_EQ(prefix.Take(3), "ab");
    EXPECT_EQ(prefix.Take(100), text);
}

}  // namespace
