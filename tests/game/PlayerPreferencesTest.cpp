#include "game/PlayerPreferences.h"

#include <gtest/gtest.h>

namespace {

// A stored object is read key by key: what is valid is taken, what is not keeps the field and is
// named, and keys a later version keeps beside these survive the next write.
TEST(PlayerPreferencesTest, ReadsWhatIsValidAndNamesWhatIsNot) {
    struct Case {
        const char* Stored;
        bool IsObject;
        PlayerPreferences Read;
        size_t Problems;
    };
    const PlayerPreferences defaults;
    const Case cases[] = {
        {R"({"SoundVolume": 35, "IsTapFinishLine": true})", true, {35, true}, 0},
        {R"({})", true, defaults, 0},
        {R"({"SoundVolume": 101, "IsTapFinishLine": 1})", true, defaults, 2},
        {R"({"SoundVolume": -1})", true, defaults, 1},
        {R"({"SoundVolume": 12.5})", true, defaults, 1},
        {R"([1, 2])", false, defaults, 0},
        {R"(not json)", false, defaults, 0},
    };
    for (const Case& c : cases) {
        PlayerPreferences prefs;
        std::vector<std::string> problems;
        EXPECT_EQ(prefs.Read(c.Stored, problems), c.IsObject) << c.Stored;
        EXPECT_EQ(prefs, c.Read) << c.Stored;
        EXPECT_EQ(problems.size(), c.Problems) << c.Stored;
    }

    const PlayerPreferences written{.SoundVolume = 7, .IsTapFinishLine = true};
    EXPECT_EQ(written.ToJson(R"({"Later": "kept", "SoundVolume": 90})"),
              R"({"Later":"kept","SoundVolume":7,"IsTapFinishLine":true})");
}

}  // namespace
