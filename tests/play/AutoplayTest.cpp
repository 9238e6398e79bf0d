// The whole game on its real content, played by itself headless from Start to the return to the
// title, as `novels` plays it with no display and no script, with its coverage report. The story's
// length is read from the report, which lists the sections of the configuration: more chapters
// change nothing here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameRun.h"
#include "engine/store/KeyValueStore.h"
#include "game/SaveManager.h"
#include "tests/support/PlaySession.h"

namespace {

class AutoplayTest : public testsupport::PlayWorld {
protected:
    AutoplayTest() : PlayWorld("novels-autoplay") {}

    // Plays the game by itself at the size given, its files in `run`, and checks the report, the
    // transcript and the save it leaves.
    void PlaysToTheEnd(int width, int height, const std::filesystem::path& run);
};

std::vector<nlohmann::json> ReadTranscript(const std::filesystem::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

// A small landscape window, and a phone held upright (its own layout: the picture in a band, the
// story's buttons and catcher laid out for portrait).
TEST_F(AutoplayTest, TheStoryPlaysItselfToTheTitleReachingEverySectionWithoutAnError) {
    struct Shape {
        int Width, Height;
    };
    for (const Shape shape : {Shape{480, 270}, Shape{390, 844}}) {
        SCOPED_TRACE(std::to_string(shape.Width) + "x" + std::to_string(shape.Height));
        // Each shape plays a story of its own, as a fresh start would.
        TearDown();
        SetUp();
        const std::filesystem::path run =
            folder / (std::to_string(shape.Width) + "x" + std::to_string(shape.Height));
        PlaysToTheEnd(shape.Width, shape.Height, run);
    }
}

void AutoplayTest::PlaysToTheEnd(int width, int height, const std::filesystem::path& run) {
    std::filesystem::create_directories(run);
    CommandLine options;
    options.Headless = true;
    options.FixedDt = 1.0 / 60;
    // Far more than the story needs; a story that gets stuck ends by the autoplay's own rule.
    options.MaxFrames = 60 * 60 * 60;
    options.Width = width;
    options.Height = height;
    options.TranscriptPath = (run / "transcript.jsonl").string();
    options.SavePath = (run / "save.db").string();
    options.ShotsDir = (run / "shots").string();
    options.ReportPath = (run / "report.json").string();
    const int status = RunGame(options);

    std::ifstream reportFile(options.ReportPath);
    ASSERT_TRUE(reportFile) << "no report was written";
    const nlohmann::json report = nlohmann::json::parse(reportFile);
    EXPECT_EQ(status, 0) << report.dump(2);
    EXPECT_EQ(report["result"], "passed") << report["failures"].dump();
    EXPECT_EQ(report["ending"], "end");
    const nlohmann::json& sections = report["sections"];
    ASSERT_GT(sections["total"].get<int>(), 1);
    for (const nlohmann::json& section : sections["list"])
        EXPECT_TRUE(section["reached"].get<bool>()) << section.dump();
    EXPECT_EQ(sections["reached"], sections["total"]);
    EXPECT_EQ(report["errors"], 0) << report["messages"].dump(2);
    EXPECT_EQ(report["items"]["actedOn"], report["items"]["total"]) << report["items"].dump(2);
    EXPECT_GT(report["lines"].get<int>(), 0);

    // The last checkpoint written is the one of the last section that writes one (both indexes
    // non-zero), and the story's end then forgets it.
    // A title entered with the save kept (the chapter break) is answered with Continue: the
    // first section played after it is the one its save holds, not the story's beginning.
    std::optional<std::pair<int, int>> lastCheckpoint, lastSaved, savedAtTitle;
    std::vector<std::pair<int, int>> resumedAfterTitle;
    bool endedAtTitle = false;
    int titles = 0;
    for (const nlohmann::json& event : ReadTranscript(options.TranscriptPath)) {
        if (event["event"] == "section") {
            const int chapter = event["chapter"], section = event["section"];
            if (chapter != 0 && section != 0) lastCheckpoint = {{chapter, section}};
            if (savedAtTitle && (chapter != 0 || section != 0)) {
                resumedAfterTitle.push_back({chapter, section});
                EXPECT_EQ(std::make_pair(chapter, section), *savedAtTitle);
                savedAtTitle.reset();
            }
        }
        if (event["event"] == "save")
            lastSaved = {{event["record"]["ChapterIndex"], event["record"]["SectionIndex"]}};
        if (event["event"] == "title") {
            endedAtTitle = event["state"] == "entered";
            if (event["state"] == "entered" && ++titles > 1) savedAtTitle = std::nullopt;
            if (event["state"] == "left" && titles > 1) savedAtTitle = lastSaved;
        }
    }
    ASSERT_TRUE(lastCheckpoint);
    EXPECT_EQ(lastSaved, lastCheckpoint);
    EXPECT_TRUE(endedAtTitle);
    // The boot's title, the chapter break's and the ending's.
    EXPECT_EQ(titles, 3);
    EXPECT_EQ(resumedAfterTitle.size(), 1u);
    stage::StoreOpenResult opened =
        stage::KeyValueStore::Open(options.SavePath, stage::UnreadableFile::Refuse);
    ASSERT_TRUE(opened.Store) << opened.Error;
    EXPECT_EQ(opened.Store->Get(SaveManager::SaveKey), std::nullopt);
}

}  // namespace
