/*
 * Checks which files a story section depends on, and whether an edit of the global configuration
 * concerns it. The fixture works on a temporary copy of the game content and keeps the parsed
 * configuration in memory. Both tests are tables: one looks up paths in the set computed for a
 * section, the other compares the configuration before and after an edit.
 */
#include "authoring/SectionUses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "tests/support/TempFolder.h"

namespace {

// Searches the array in order and returns a reference into the caller's document, so assigning
// through it edits that document. An unknown key throws, so a row cannot pass by editing nothing.
stage::Json& CharaOf(stage::Json& global, std::string_view key) {
    for (stage::Json& entry : global["NovelsCharas"])
        if (entry["Key"] == key) return entry;
    throw std::runtime_error("no character " + std::string(key));
}

class SectionUsesTest : public testing::Test {
protected:
    SectionUsesTest() {
        std::filesystem::copy(NOVELS_PLAY_CONTENT, content.Path(),
                              std::filesystem::copy_options::recursive);
        std::vector<stage::DataError> errors;
        global = *stage::ReadJsonFile((content / "Config/GlobalConfig.json").string(), errors);
    }

    // Declared before the root, which takes its path: members are built in this order and
    // destroyed in reverse, so the folder outlives the root.
    testsupport::TempFolder content{"novels-uses"};
    testsupport::ScopedResourceRoot root{content.Path()};
    stage::Json global;
};

TEST_F(SectionUsesTest, ASectionUsesWhatItNamesAndWhatThoseFilesNameInTurn) {
    struct Row {
        const char* Section;
        // A path relative to the content folder without its extension, the form in which the set
        // holds its entries.
        const char* Changed;
        bool Uses;
    };
    const Row rows[] = {
        {"Story/Ch0/Prologue", "Story/Ch0/Prologue", true},
        // The scene Cottage loads by its id, the sections of the scene's items, its sprites.
        {"Story/Ch1/Cottage", "EventScene/Scene_Cottage", true},
        {"Story/Ch1/Cottage", "Story/Ch1/Cottage/Letter", true},
        {"Story/Ch1/Cottage", "Explore/Items/Letter", true},
        {"Story/Ch0/Prologue", "EventScene/Scene_Cottage", false},
        {"Story/Ch0/Prologue", "Story/Ch1/Cottage/Letter", false},
        {"Story/Ch0/Prologue", "Story/Ch1/Crossing", false},
        // A portrait of a character that one of its placements shows; another's is not used.
        {"Story/Ch0/Prologue", "Chara/Mira/Mira_Happy", true},
        {"Story/Ch0/Prologue", "Chara/Tomo/Tomo_Happy", false},
        {"Story/Ch1/Keeper", "Chara/Tomo/Tomo_Happy", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Section) + " and " + row.Changed);
        // Without this, a row expecting false could pass merely because its section no longer
        // exists.
        ASSERT_TRUE(std::filesystem::exists(content / (std::string(row.Section) + ".json")));
        const SectionUses uses = SectionUses::Of(row.Section, &global);
        EXPECT_EQ(uses.Paths.contains(row.Changed), row.Uses);
    }
}

TEST_F(SectionUsesTest, AChangeOfTheGlobalConfigurationMattersWhenItTouchesWhatTheSectionNames) {
    struct Row {
        const char* Edit;
        std::function<void(stage::Json&)> Apply;
        bool Affected;
    };
    const std::vector<Row> rows = {
        {"a placement it shows",
         [](stage::Json& g) { g["CharaMap"]["Kai_Right"]["PosType"] = "Left"; }, true},
        {"a placement it removes from under a line",
         [](stage::Json& g) { g["CharaMap"].erase("Mira_Left"); }, true},
        {"the character behind a placement it shows",
         [](stage::Json& g) { CharaOf(g, "Mira")["Name"] = "Mira F."; }, true},
        {"a setting outside the tables", [](stage::Json& g) { g["CharSpeed"] = 0.05; }, true},
        {"another character's placement",
         [](stage::Json& g) { g["CharaMap"]["Tomo_Right"]["IsFlipX"] = true; }, false},
        {"another character", [](stage::Json& g) { CharaOf(g, "Tomo")["Name"] = "Tomo"; }, false},
        {"a new placement it does not name",
         [](stage::Json& g) { g["CharaMap"]["Nobody_Left"] = g["CharaMap"]["Tomo_Left"]; }, false},
    };
    // Computed once, from the unedited configuration, so an erased placement such as Mira_Left
    // still counts as named by the section.
    const SectionUses uses = SectionUses::Of("Story/Ch0/Prologue", &global);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Edit);
        // A fresh copy for each row keeps edits from adding up: Tomo_Right must give false
        // although earlier rows changed Kai_Right and CharSpeed.
        stage::Json after = global;
        row.Apply(after);
        EXPECT_EQ(uses.Affected(global, after), row.Affected);
    }
}

}  // namespace
