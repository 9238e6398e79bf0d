// A player's session recorded in a window becomes a file that plays back headless to the same
// transcript, event for event: the window's own events, its wall clock's deltas and the save the
// session started from are in the recording. The window runs under Xvfb and is played by an
// input script, so that the session is a real windowed one and the test repeatable.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(RecordReplayTest, AWindowedSessionRecordedUnderXvfbReplaysHeadlessToTheSameTranscript) {
    testsupport::TempFolder folder{"novels-record"};
    const std::string save = (folder / "save.db").string();
    const std::string recording = (folder / "session.jsonl").string();
    const std::filesystem::path recorded = folder / "recorded.jsonl";
    const std::filesystem::path replayed = folder / "replayed.jsonl";
    const std::vector<std::string> tmp = {"TMPDIR=" + folder.Path().string()};

    // A save at chapter 1, section 1, so that the title offers Continue.
    apptest::Outcome saved =
        apptest::RunNovels({"--headless", "--start", "1", "1", "--max-frames", "5", "--save", save},
                           tmp, folder / "errors.txt");
    ASSERT_EQ(saved.Status, 0) << saved.Errors;

    // The player continues, reads a line, confirms it, and closes the game on the next one.
    const std::filesystem::path script = folder.Write("player.txt",
                                                      "after title state=entered\n"
                                                      "0.5 tap-object Button_Continue\n"
                                                      "after line\n"
                                                      "0.3 tap-object ConfirmBlock\n"
                                                      "after line\n"
                                                      "0.3 key Space\n"
                                                      "after line\n"
                                                      "0.2 quit\n");
    apptest::Outcome window = apptest::RunProgram(
        "xvfb-run",
        {"-a", "-s", "-screen 0 1280x1024x24", NOVELS_EXECUTABLE, "--size", "960x540", "--input",
         script.string(), "--record", recording, "--transcript", recorded.string(), "--save", save,
         "--strict"},
        // A real X11 window, drawn by SDL's software renderer: the GL library of the accelerated
        // one leaks under the address sanitizer, and what is recorded does not depend on it.
        {"SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software"}, folder / "errors.txt");
    ASSERT_EQ(window.Status, 0) << window.Errors;
    EXPECT_EQ(window.Errors.find("no display"), std::string::npos) << window.Errors;
    const std::string story = apptest::ReadFile(recorded);
    for (const char* event :
         {R"("event":"title","state":"entered")", R"("event":"section","chapter":1,"section":1)",
          R"("kind":"dialog")", R"("event":"quit")"})
        EXPECT_NE(story.find(event), std::string::npos) << event << "\n" << story;

    apptest::Outcome replay =
        apptest::RunNovels({"--replay", recording, "--transcript", replayed.string(), "--strict"},
                           tmp, folder / "errors.txt");
    ASSERT_EQ(replay.Status, 0) << replay.Errors;
    EXPECT_EQ(Lines(apptest::ReadFile(replayed)), Lines(story));
}

}  // namespace
