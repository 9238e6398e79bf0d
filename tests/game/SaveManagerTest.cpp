/*
 * Stored texts are put in place through a separate store object, then a new save owner reads them,
 * and the tests check the record, the log and what went back to the file. The fixture leaves no
 * save owner at the start, so what a test stores or configures before its first Instance or
 * CreateInstance call decides what gets loaded. A second boot within a test goes through
 * DestroyInstance or Restart. Expected timings of 250 and 750 come from the fixture's
 * configuration, 20 and 500 from the class defaults.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/Json.h"
#include "engine/store/KeyValueStore.h"
#include "tests/game/GameTestSupport.h"

namespace {

using gametest::SaveFixture;
using testing::HasSubstr;

// Arguments follow the field order of SaveConfig, since the aggregate is filled by position.
// Volume, speed and wait share a type, so a swap compiles silently.
SaveConfig Record(int32_t chapter, int32_t section, int32_t volume, int32_t speed, int32_t wait,
                  bool skip) {
    return {chapter, section, volume, speed, wait, skip};
}

std::string Describe(const SaveConfig& r) {
    return stage::Str("(", r.ChapterIndex, ", ", r.SectionIndex, ", ", r.BgmVolume, ", ",
                      r.CharSpeed, ", ", r.ForceTextWait, ", ", r.IsSkip, ")");
}

class SaveManagerTest : public SaveFixture {
protected:
    // Puts a stored text in place as an earlier run would have left it.
    void Store(const std::string& text, std::string_view key = SaveManager::SaveKey) {
        // This store object is local to the helper, so the text goes in without the save owner's
        // checks. Call it before the save owner is created, because the record is read then. A
        // failed assertion here ends the helper but not the calling test.
        auto store = stage::KeyValueStore::Open(database).Store;
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Set(key, text));
    }
};

TEST_F(SaveManagerTest, FirstBootBuildsAFreshRecordAndWritesNothing) {
    // A default-built configuration replaces the fixture's, which is why the timings below are 20
    // and 500. It must be set before Instance, which builds the record.
    GlobalConfig::SetInstance(std::make_shared<GlobalConfig>());
    SaveManager& saves = *SaveManager::Instance();
    EXPECT_EQ(*saves.Cfg, Record(0, 0, 100, 20, 500, false)) << Describe(*saves.Cfg);
    EXPECT_FALSE(saves.IsHasSave());
    // Looking again through a new instance shows that the first boot left no record in the file,
    // not just none in memory. The saves reference must not be used after this.
    EXPECT_FALSE(Restart().IsHasSave());
}

TEST_F(SaveManagerTest, FreshTimingsAreTruncated32BitProducts) {
    struct Case {
        float CharSpeed, ForceTextWait;
        int32_t ExpectedSpeed, ExpectedWait;
    };
    // The first case needs the product rounded to a 32-bit float before truncation: 0.02f is
    // slightly below 0.02, so in double the product is 19.9999996 and would truncate to 19, while
    // in float it rounds to 20.
    const Case cases[] = {
        {0.02f, 0.5f, 20, 500},
        // 0.251f * 1000.0f is 250.99998 in 32-bit floats.
        {0.251f, 0.75f, 250, 750},
        {0.0f, 0.001f, 0, 1},
        // Times no record can hold fall back to the class defaults, with a warning.
        {-0.5f, 1e30f, 20, 500},
    };
    for (const Case& c : cases) {
        GlobalConfig config;
        config.CharSpeed = c.CharSpeed;
        config.ForceTextWait = c.ForceTextWait;
        SaveConfig fresh = SaveManager::FreshRecord(&config);
        EXPECT_EQ(fresh.CharSpeed, c.ExpectedSpeed) << c.CharSpeed;
        EXPECT_EQ(fresh.ForceTextWait, c.ExpectedWait) << c.ForceTextWait;
    }
    // The log is not cleared between cases, so this total also shows that the first three are
    // silent. The last case gives one warning for -500 and one for 1e33, which exceeds 32 bits.
    EXPECT_EQ(Logged().size(), 2u);
    // No configuration at all: the class defaults, and a warning naming the asset.
    EXPECT_EQ(SaveManager::FreshRecord(nullptr), Record(0, 0, 100, 20, 500, false));
    EXPECT_THAT(Logged().back(), HasSubstr("Config/GlobalConfig"));
}

TEST_F(SaveManagerTest, ACheckpointIsReadBackExactlyAfterARestart) {
    SaveManager& saves = *SaveManager::Instance();
    EXPECT_EQ(*saves.Cfg, Record(0, 0, 100, 250, 750, false));
    *saves.Cfg = Record(1, 2, 35, 40, 900, true);
    ASSERT_TRUE(saves.Save());

    SaveManager& again = Restart();
    EXPECT_TRUE(again.IsHasSave());
    EXPECT_EQ(*again.Cfg, Record(1, 2, 35, 40, 900, true)) << Describe(*again.Cfg);

    // The stored form: one flat object with exactly the six keys, whole numbers and a boolean.
    stage::Json stored = stage::Json::parse(*again.Store().Get("Save"));
    ASSERT_TRUE(stored.is_object());
    std::vector<std::string> keys;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.push_back(it.key());
    // The match is exact but ignores order, so adding or renaming a stored field has to be
    // reflected here.
    EXPECT_THAT(keys, testing::UnorderedElementsAre("ChapterIndex", "SectionIndex", "BgmVolume",
                                                    "CharSpeed", "ForceTextWait", "IsSkip"));
    EXPECT_TRUE(stored["SectionIndex"].is_number_integer());
    EXPECT_TRUE(stored["IsSkip"].is_boolean());
    EXPECT_THAT(Logged(), testing::IsEmpty());
}

TEST_F(SaveManagerTest, LoadReplacesTheRecordObject) {
    SaveManager& saves = *SaveManager::Instance();
    ASSERT_TRUE(saves.Save());
    // Holding the old pointer keeps the replaced object alive for comparison. The 7 is never
    // saved, so Load brings back chapter 0 while the held object still says 7: a pointer kept
    // across Load goes stale.
    std::shared_ptr<SaveConfig> held = saves.Cfg;
    held->ChapterIndex = 7;
    saves.Load();
    EXPECT_NE(saves.Cfg, held);
    EXPECT_EQ(held->ChapterIndex, 7);
    EXPECT_EQ(saves.Cfg->ChapterIndex, 0);
}

TEST_F(SaveManagerTest, MissingKeysReadAsZeroOrFalse) {
    Store(R"({"ChapterIndex": 2, "SectionIndex": 1, "CharSpeed": 30, "ForceTextWait": 400})");
    SaveManager& saves = *SaveManager::Instance();
    // An absent volume reads as 0, not as the fresh 100, and without a warning. Only a value that
    // is present but invalid takes the fresh default.
    EXPECT_EQ(*saves.Cfg, Record(2, 1, 0, 30, 400, false)) << Describe(*saves.Cfg);
    EXPECT_THAT(Logged(), testing::IsEmpty());
}

TEST_F(SaveManagerTest, AnUnreadableRecordIsKeptAsideAndCountsAsNone) {
    // Valid JSON is not enough: an array, a bare string or null is set aside just like the object
    // that is cut off.
    const char* texts[] = {"{\"ChapterIndex\": 1,", "[1, 2]", "\"Save\"", "", "null"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        log.Clear();
        SaveManager::DestroyInstance();
        Store(text);
        SaveManager& saves = *SaveManager::CreateInstance();
        EXPECT_EQ(*saves.Cfg, Record(0, 0, 100, 250, 750, false)) << Describe(*saves.Cfg);
        EXPECT_FALSE(saves.IsHasSave());
        // The database is shared by all the cases, so each newly rejected text must replace the
        // one set aside before it.
        EXPECT_EQ(saves.Store().Get("Save.unreadable"), std::optional<std::string>(text));
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_THAT(Logged()[0], HasSubstr("\"Save\""));
        EXPECT_THAT(Logged()[0], HasSubstr("\"Save.unreadable\""));
    }
}

TEST_F(SaveManagerTest, ValuesOutOfRangeTakeTheFreshDefaultsEachWithAWarning) {
    struct Case {
        const char* Stored;
        SaveConfig Expected;
        const char* Field;
    };
    // Two fallbacks meet in one record. With CharSpeed -20 and ForceTextWait 100, the speed
    // becomes the configured 250, the wait stays 100, and the absent volume is 0. 99999999999
    // fails because it does not fit in 32 bits.
    const Case cases[] = {
        {R"({"ChapterIndex": -3, "SectionIndex": 2, "BgmVolume": 50, "IsSkip": true})",
         Record(0, 2, 50, 0, 0, true), "ChapterIndex"},
        {R"({"ChapterIndex": 1, "SectionIndex": 99999999999, "BgmVolume": 50})",
         Record(1, 0, 50, 0, 0, false), "SectionIndex"},
        {R"({"BgmVolume": 101, "CharSpeed": 10})", Record(0, 0, 100, 10, 0, false), "BgmVolume"},
        {R"({"BgmVolume": -1})", Record(0, 0, 100, 0, 0, false), "BgmVolume"},
        {R"({"CharSpeed": -20, "ForceTextWait": 100})", Record(0, 0, 0, 250, 100, false),
         "CharSpeed"},
        {R"({"ForceTextWait": -1})", Record(0, 0, 0, 0, 750, false), "ForceTextWait"},
        // Values of the wrong kind are treated the same way.
        {R"({"CharSpeed": 20.5})", Record(0, 0, 0, 250, 0, false), "CharSpeed"},
        {R"({"BgmVolume": "loud"})", Record(0, 0, 100, 0, 0, false), "BgmVolume"},
        {R"({"IsSkip": 1})", Record(0, 0, 0, 0, 0, false), "IsSkip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        log.Clear();
        SaveManager::DestroyInstance();
        Store(c.Stored);
        SaveManager& saves = *SaveManager::CreateInstance();
        EXPECT_EQ(*saves.Cfg, c.Expected) << Describe(*saves.Cfg);
        // One bad field does not void the record: it still counts as a save, and its valid fields
        // are kept.
        EXPECT_TRUE(saves.IsHasSave());
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_THAT(Logged()[0], HasSubstr(c.Field));
    }
}

TEST_F(SaveManagerTest, DeleteSaveRemovesOnlyTheStoredRecord) {
    SaveManager& saves = *SaveManager::Instance();
    saves.Cfg->ChapterIndex = 3;
    ASSERT_TRUE(saves.Save());
    ASSERT_TRUE(saves.DeleteSave());
    EXPECT_FALSE(saves.IsHasSave());
    // The position in memory outlives the deletion, so a caller that wants a fresh start must
    // reset it separately.
    EXPECT_EQ(saves.Cfg->ChapterIndex, 3);
    EXPECT_FALSE(Restart().IsHasSave());
}

// A fresh record takes the player's settings kept on their own (after the end of the story),
// each valid one, and the configuration's timings for the rest; a position there means nothing.
TEST_F(SaveManagerTest, AFreshRecordTakesTheSettingsKeptOnTheirOwn) {
    const struct {
        const char* Stored;
        SaveConfig Expected;
        size_t Warnings;
    } cases[] = {
        {R"({"BgmVolume": 40, "CharSpeed": 35, "ForceTextWait": 900, "IsSkip": true})",
         Record(0, 0, 40, 35, 900, true), 0},
        {R"({"BgmVolume": 40})", Record(0, 0, 40, 250, 750, false), 0},
        {R"({"ChapterIndex": 3, "SectionIndex": 2, "BgmVolume": 7})",
         Record(0, 0, 7, 250, 750, false), 0},
        {R"({"BgmVolume": 400, "IsSkip": "yes", "CharSpeed": 10})",
         Record(0, 0, 100, 10, 750, false), 2},
        {"[1]", Record(0, 0, 100, 250, 750, false), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        SaveManager::DestroyInstance();
        // The file is removed after the save owner is gone and before the new text is stored, so
        // no record or settings from the previous case can leak in.
        std::filesystem::remove(database);
        log.Clear();
        Store(c.Stored, SaveManager::SettingsKey);
        SaveManager& saves = *SaveManager::CreateInstance();
        // Unlike in a save record, a key absent here keeps the fresh value: a lone volume of 40
        // still gives 250 and 750, not zeros.
        EXPECT_EQ(*saves.Cfg, c.Expected) << Describe(*saves.Cfg);
        EXPECT_FALSE(saves.IsHasSave());
        EXPECT_EQ(Logged().size(), c.Warnings) << (Logged().empty() ? "" : Logged().front());
    }
}

// The settings are written over what "Settings" held, so that keys a later version keeps there
// survive; deleting the save writes them too and leaves them in place.
TEST_F(SaveManagerTest, SettingsWritesKeepTheKeysTheyDoNotKnow) {
    Store(R"({"Theme": "dark", "BgmVolume": 10})", SaveManager::SettingsKey);
    SaveManager& saves = *SaveManager::Instance();
    saves.Cfg->BgmVolume = 60;
    ASSERT_TRUE(saves.SaveSettings());
    // This change is made after SaveSettings and not saved by itself, so finding it true in the
    // file shows that DeleteSave wrote the settings.
    saves.Cfg->IsSkip = true;
    ASSERT_TRUE(saves.DeleteSave());
    // The check below reads the file through another store object, so pending writes must have
    // reached it first.
    ASSERT_TRUE(saves.WaitForWrites());

    auto file = stage::KeyValueStore::Open(database).Store;
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->Has(SaveManager::SaveKey));
    stage::Json settings = stage::Json::parse(file->Get(SaveManager::SettingsKey).value_or("{}"));
    EXPECT_EQ(settings, stage::Json::parse(R"({"Theme": "dark", "BgmVolume": 60, "CharSpeed": 250,
                                              "ForceTextWait": 750, "IsSkip": true})"));
}

}  // namespace
