// The window reopens as the player left it: its size out of full screen and whether it was full
// screen, kept under "Window" in the save database, beside the save record and never in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/WindowSettings.h"
#include "engine/data/Json.h"
#include "engine/store/KeyValueStore.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(WindowSettingsTest, OnlyAWholeWindowIsReadBack) {
    struct Case {
        const char* Stored;
        std::optional<WindowSettings> Read;
    };
    const Case cases[] = {
        {R"({"Width":1280,"Height":720,"Fullscreen":true})", WindowSettings{1280, 720, true}},
        {R"({"Width":1280,"Height":720})", WindowSettings{1280, 720, false}},
        {R"({"Width":1,"Height":8192,"Fullscreen":false})", WindowSettings{1, 8192, false}},
        {R"({"Width":0,"Height":720})", std::nullopt},
        {R"({"Width":1280,"Height":9000})", std::nullopt},
        {R"({"Width":1280.5,"Height":720})", std::nullopt},
        {R"({"Width":"1280","Height":720})", std::nullopt},
        {R"({"Width":1280,"Height":720,"Fullscreen":1})", std::nullopt},
        {R"({"Height":720})", std::nullopt},
        {R"([1280,720])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(WindowSettings::FromJson(row.Stored), row.Read) << row.Stored;
        if (row.Read) {
            EXPECT_EQ(WindowSettings::FromJson(row.Read->ToJson()), row.Read);
        }
    }
    EXPECT_EQ(WindowSettings::Stored({{"Save", "{}"}, {"Window", cases[0].Stored}}), cases[0].Read);
    EXPECT_EQ(WindowSettings::Stored({{"Save", "{}"}}), std::nullopt);
}

// Three windowed sessions under Xvfb on one save database: the first, at 1000x700, goes full
// screen with F11; the second opens full screen (its recording says the screen's size) and
// leaves it with F11 again; the third opens at 1000x700 again. The save record written before
// them keeps its six keys and its values throughout.
TEST(WindowSettingsTest, TheWindowReopensAtTheSizeAndModeItWasClosedIn) {
    testsupport::TempFolder folder{"novels-window"};
    const std::string save = (folder / "save.db").string();
    const std::vector<std::string> tmp = {"TMPDIR=" + folder.Path().string()};
    apptest::Outcome saved =
        apptest::RunNovels({"--headless", "--start", "1", "1", "--max-frames", "5", "--save", save},
                           tmp, folder / "errors.txt");
    ASSERT_EQ(saved.Status, 0) << saved.Errors;
    const auto stored = [&](const char* key) {
        stage::StoreOpenResult opened = stage::KeyValueStore::Open(save);
        EXPECT_TRUE(opened.Store) << opened.Error;
        return opened.Store ? opened.Store->Get(key) : std::nullopt;
    };
    const std::optional<std::string> record = stored("Save");
    ASSERT_TRUE(record);
    EXPECT_EQ(stored("Window"), std::nullopt) << "a headless run has no window to remember";

    // One windowed session: its script, its arguments; returns the sizes its screen took, in
    // order, as its recording has them (the window system may apply full screen a few frames
    // after the window opens).
    const auto session = [&](const std::string& keys, std::vector<std::string> args) {
        const std::filesystem::path script =
            folder.Write("keys.txt", "after title state=entered\n" + keys + "3 quit\n");
        const std::string recording = (folder / "session.jsonl").string();
        args.insert(args.end(), {"--input", script.string(), "--save", save, "--record", recording,
                                 "--strict"});
        args.insert(args.begin(), {"-a", "-s", "-screen 0 1280x1024x24", NOVELS_EXECUTABLE});
        apptest::Outcome window = apptest::RunProgram(
            "xvfb-run", args, {"SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software"},
            folder / "errors.txt");
        EXPECT_EQ(window.Status, 0) << window.Errors;
        std::vector<std::string> sizes;
        std::istringstream lines(apptest::ReadFile(recording));
        for (std::string line; std::getline(lines, line);) {
            stage::Json frame = stage::Json::parse(line, nullptr, false);
            if (frame.is_object() && frame.contains("size")) {
                std::string size = frame["size"].dump();
                if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
            }
        }
        return sizes;
    };
    using Sizes = std::vector<std::string>;

    EXPECT_EQ(session("1 key F11\n", {"--size", "1000x700"}).front(), "[1000,700]");
    EXPECT_EQ(WindowSettings::FromJson(stored("Window").value_or("")),
              (WindowSettings{1000, 700, true}));
    const Sizes fullscreen = session("1.5 key F11\n", {});
    EXPECT_NE(std::find(fullscreen.begin(), fullscreen.end(), "[1280,1024]"), fullscreen.end());
    EXPECT_EQ(fullscreen.back(), "[1000,700]");
    EXPECT_EQ(WindowSettings::FromJson(stored("Window").value_or("")),
              (WindowSettings{1000, 700, false}));
    EXPECT_EQ(session("", {}), Sizes{"[1000,700]"});

    EXPECT_EQ(stored("Save"), record);
    stage::Json fields = stage::Json::parse(stored("Save").value_or("{}"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : fields.items())
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"BgmVolume", "ChapterIndex", "CharSpeed",
                                              "ForceTextWait", "IsSkip", "SectionIndex"}));
}

}  // namespace
