// Whole runs of the novels program on bad input and failing output: the exit status and the
// message a person sees, and what the run leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

using apptest::Outcome;
using apptest::ReadFile;
using apptest::RunNovels;

class MainTest : public testing::Test {
protected:
    std::filesystem::path Write(const char* name, std::string_view text) {
        return folder.Write(name, text);
    }

    // A short scripted headless run with its own save, and then `extra`.
    std::vector<std::string> ScriptedRun(std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "--headless",   "--fixed-dt", "0.02",
            "--max-frames", "30",         "--size",
            "320x180",      "--save",     (folder / "save.db").string(),
        };
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // A copy of the game's content in the test's folder, with `from` replaced by `to` in `file`
    // (where it is first found, or everywhere); returns its root.
    std::filesystem::path ContentWith(const char* file, std::string_view from, std::string_view to,
                                      bool everywhere = false) {
        const std::filesystem::path root = folder / "content";
        std::filesystem::remove_all(root);
        std::filesystem::copy(NOVELS_CONTENT, root, std::filesystem::copy_options::recursive);
        std::string text = ReadFile(root / file);
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << file << " no longer holds " << from;
        while (at != std::string::npos) {
            text.replace(at, from.size(), to);
            at = everywhere ? text.find(from, at + to.size()) : std::string::npos;
        }
        std::ofstream(root / file, std::ios::binary | std::ios::trunc) << text;
        return root;
    }

    testsupport::TempFolder folder{"novels-main"};
};

// Input that is not what the program takes is refused before the run starts, with status 2 and
// the reason, at once: nothing is read without end, nothing waits on a pipe nobody writes, and
// an empty save path never falls back to the player's own save.
TEST_F(MainTest, BadInputIsRefusedWithStatusTwoBeforeTheRun) {
    const std::filesystem::path fifo = folder / "script.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path binary = Write("binary.txt", std::string("0 tap 1 1\n\x7f"
                                                                         "ELF\0",
                                                                         15));
    const std::filesystem::path home = folder / "home", data = folder / "data";

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--headless", "--fixed-dt", "nan"}, "--fixed-dt: expected seconds per frame"},
        {{"--headless", "--save", ""}, "--save: expected a path, got an empty one"},
        {{"--headless", "--input", "/dev/zero"}, "/dev/zero: the input script is not a regular"},
        {{"--headless", "--input", fifo.string()}, "the input script is not a regular file"},
        {{"--headless", "--input", binary.string()}, "binary.txt:2: a zero byte at column 5"},
        {{"--headless", "--scene", "EventScene/Scene_Nowhere"},
         "--scene: \"EventScene/Scene_Nowhere\" loads no scene template"},
        {{"--autoplay", "--input", binary.string()}, "--autoplay cannot go with --input"},
        {{"--headless", "--report", "r.json", "--scene", "EventScene/Scene_Cottage"},
         "--report cannot go with --scene"},
    };
    for (const Case& c : cases) {
        Outcome run = RunNovels(c.args, {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string()},
                                folder / "errors.txt");
        EXPECT_EQ(run.Status, 2) << c.says << "\n" << run.Errors;
        EXPECT_NE(run.Errors.find(c.says), std::string::npos) << run.Errors;
        EXPECT_EQ(run.Errors.find("ELF"), std::string::npos) << run.Errors;
    }
    // No save was made where the player's would be.
    EXPECT_FALSE(std::filesystem::exists(home));
    EXPECT_FALSE(std::filesystem::exists(data));
}

// A transcript or a screenshot that cannot be written is said at once, on stderr, and fails the
// run (status 1) when it ends; the run itself plays on.
TEST_F(MainTest, OutputThatCannotBeWrittenFailsTheRun) {
    const std::filesystem::path script = Write("script.txt", "0.1 shot full\n");
    std::filesystem::create_directories(folder / "shots");
    std::filesystem::create_symlink("/dev/full", folder / "shots" / "full.png");

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--input", script.string(), "--shots", (folder / "shots").string(), "--transcript",
          "/dev/full"},
         "[error] cannot write the transcript /dev/full (No space left on device)"},
        {{"--input", script.string(), "--shots", (folder / "shots").string(), "--transcript",
          (folder / "run.jsonl").string()},
         "shots/full.png cannot be written (No space left on device)"},
    };
    for (const Case& c : cases) {
        Outcome run = RunNovels(ScriptedRun(c.args), {}, folder / "errors.txt");
        EXPECT_EQ(run.Status, 1) << run.Errors;
        EXPECT_NE(run.Errors.find(c.says), std::string::npos) << run.Errors;
    }
    // The run played to its end though the picture was lost; that shot is not in the record.
    const std::string transcript = ReadFile(folder / "run.jsonl");
    EXPECT_NE(transcript.find(R"({"frame":30,"time":0.600,"event":"quit"})"), std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find(R"("event":"shot")"), std::string::npos) << transcript;
}

// A `frame` line draws the frame headless and reports its pixels' hash in the transcript, with
// no picture written: a run that only has to show it reached a frame pays for no PNG. The same
// frame beside a screenshot has the same hash.
TEST_F(MainTest, AFrameLineReportsTheFramesHashWithoutAPicture) {
    struct Case {
        const char* script;
        bool picture;
    };
    const Case cases[] = {
        {"0.1 frame title\n", false},
        {"0.1 shot title\n0.1 frame title\n", true},
    };
    std::vector<std::string> hashes;
    for (const Case& c : cases) {
        const std::filesystem::path shots = folder / "shots", transcript = folder / "run.jsonl";
        std::filesystem::remove_all(shots);
        Outcome run =
            RunNovels(ScriptedRun({"--input", Write("script.txt", c.script).string(), "--shots",
                                   shots.string(), "--transcript", transcript.string()}),
                      {}, folder / "errors.txt");
        ASSERT_EQ(run.Status, 0) << run.Errors;
        EXPECT_EQ(std::filesystem::exists(shots / "title.png"), c.picture) << c.script;
        std::istringstream lines(ReadFile(transcript));
        std::string hash;
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json event = nlohmann::json::parse(line);
            if (event.value("event", "") != "frame") continue;
            EXPECT_EQ(event.value("name", ""), "title");
            hash = event.value("hash", "");
        }
        EXPECT_EQ(hash.size(), 16u) << c.script << "\n" << ReadFile(transcript);
        EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
        hashes.push_back(hash);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

// The program ends without waiting on what the OS takes back, but what must be complete is: the
// save, the transcript, and a sound file that OpenAL Soft's wave writer records (its sizes are
// written as the device closes).
TEST_F(MainTest, TheEndOfARunCompletesTheSaveTheTranscriptAndARecordedSoundFile) {
    const std::filesystem::path wave = folder / "run.wav", transcript = folder / "run.jsonl";
    const std::filesystem::path config =
        Write("alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + wave.string() + "\n");
    Outcome run =
        RunNovels(ScriptedRun({"--input", Write("script.txt", "0 tap 10 10\n").string(),
                               "--transcript", transcript.string()}),
                  {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config.string()}, folder / "errors.txt");
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_TRUE(ReadFile(transcript)
                    .ends_with(R"({"frame":30,"time":0.600,"event":"quit"})"
                               "\n"));
    EXPECT_TRUE(std::filesystem::exists(folder / "save.db"));

    // RIFF's size is the file's less 8, and the data chunk runs to the end of the file.
    const std::string bytes = ReadFile(wave);
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | uint8_t(bytes[at + size_t(i)]);
        return size_t(value);
    };
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(word(4), bytes.size() - 8) << "the device was not closed when the run ended";
    size_t at = 12;
    while (at + 8 <= bytes.size() && bytes.compare(at, 4, "data") != 0)
        at += 8 + word(at + 4);
    ASSERT_LE(at + 8, bytes.size()) << "no data chunk";
    EXPECT_EQ(at + 8 + word(at + 4), bytes.size());
}

// A run that plays by itself makes a folder of its own only for what it was not given a place
// for, names a folder only when it made one, and leaves none behind empty.
TEST_F(MainTest, ASelfPlayedRunNamesAndLeavesOnlyAFolderItNeeded) {
    struct Case {
        const char* what;
        bool giveSave;
        size_t foldersLeft;
    };
    const Case cases[] = {
        {"transcript, shots and save given", true, 0},
        {"transcript and shots given", false, 1},
    };
    for (const Case& c : cases) {
        const std::filesystem::path temporary = folder / "tmp";
        std::filesystem::remove_all(temporary);
        std::filesystem::create_directories(temporary);
        const std::filesystem::path transcript = folder / "run.jsonl", shots = folder / "shots";
        std::vector<std::string> args = {"--headless",   "--fixed-dt",   "0.02",
                                         "--max-frames", "30",           "--size",
                                         "320x180",      "--transcript", transcript.string(),
                                         "--shots",      shots.string()};
        if (c.giveSave) args.insert(args.end(), {"--save", (folder / "save.db").string()});
        Outcome run = RunNovels(args, {"TMPDIR=" + temporary.string()}, folder / "errors.txt");
        EXPECT_EQ(run.Status, 0) << c.what << "\n" << run.Errors;

        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            left.push_back(entry.path());
        ASSERT_EQ(left.size(), c.foldersLeft) << c.what;
        EXPECT_NE(run.Output.find("transcript in " + transcript.string()), std::string::npos)
            << c.what << "\n"
            << run.Output;
        if (left.empty()) {
            EXPECT_EQ(run.Output.find("novels-run-"), std::string::npos) << run.Output;
            continue;
        }
        // The folder holds the save, and the run says so.
        EXPECT_TRUE(std::filesystem::exists(left[0] / "save.db")) << c.what;
        EXPECT_NE(run.Output.find("save in " + left[0].string()), std::string::npos) << run.Output;
    }
}

// SIGTERM and SIGINT end a run cleanly with status 0 at any point of its life: raised as the
// program starts (before the command line is read) the run stops before its first frame;
// raised while it tears down it changes nothing.
TEST_F(MainTest, AStopSignalAtStartOrDuringTeardownEndsTheRunWithStatusZero) {
    const std::filesystem::path script = Write("script.txt", "0 tap 10 10\n");
    struct Case {
        const char* raise;
        const char* lastLine;
    };
    const Case cases[] = {
        {"TERM@start", R"({"frame":0,"time":0.000,"event":"quit"})"},
        {"INT@start", R"({"frame":0,"time":0.000,"event":"quit"})"},
        {"TERM@teardown", R"({"frame":30,"time":0.600,"event":"quit"})"},
        {"INT@teardown", R"({"frame":30,"time":0.600,"event":"quit"})"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path transcript = folder / "run.jsonl";
        Outcome run = RunNovels(
            ScriptedRun({"--input", script.string(), "--transcript", transcript.string()}),
            {std::string("STAGE_TEST_RAISE=") + c.raise}, folder / "errors.txt");
        EXPECT_EQ(run.Status, 0) << c.raise << "\n" << run.Errors;
        const std::string lines = ReadFile(transcript);
        EXPECT_TRUE(lines.ends_with(std::string(c.lastLine) + "\n")) << c.raise << "\n" << lines;
    }
}

// An author's build check: a strict run that logged an error fails at its end (status 1) and
// lists each distinct error once with its count; a clean one, and any run that is not strict,
// exits 0. Each run plays the story by itself to its end.
TEST_F(MainTest, AStrictRunFailsWhenItLoggedAnErrorAndSaysEachOnce) {
    struct Case {
        const char* file;  // changed in a copy of the game's content, or none: the content itself
        const char* from;
        const char* to;
        bool strict;
        int status;
        const char* reported;  // the one line of the report that names the error
    };
    const Case cases[] = {
        {nullptr, "", "", true, 0, nullptr},
        // Mira has no picture for Shy: every refresh of her portrait logs it.
        {"Story/Ch0/Prologue.json", R"("Expression": "surprised",)", R"("Expression": "Shy",)",
         true, 1, "x [error] Mira找不到表情：6\n"},
        {"Story/Ch0/Prologue.json", R"("Expression": "surprised",)", R"("Expression": "Shy",)",
         false, 0, nullptr},
        // A misspelt section path: the section is skipped.
        {"Config/NovelsConfig.json", R"("Story/Ch1/Keeper")", R"("Story/Ch1/Keepr")", true, 1,
         "1x [error] Story chapter 1, section 1: \"Story/Ch1/Keepr\""},
    };
    for (const Case& c : cases) {
        // A small window: these runs play the whole story, and drawing is most of their time.
        std::vector<std::string> args = {"--headless",
                                         "--max-frames",
                                         "100000",
                                         "--size",
                                         "320x180",
                                         "--save",
                                         (folder / "strict.db").string()};
        if (c.file)
            args.insert(args.end(), {"--content", ContentWith(c.file, c.from, c.to).string()});
        if (c.strict) args.push_back("--strict");
        std::filesystem::remove(folder / "strict.db");
        Outcome run = RunNovels(args, {"TMPDIR=" + folder.Path().string()}, folder / "errors.txt");
        const std::string label = std::string(c.file ? c.file : "the content") +
                                  (c.strict ? " strict" : "") + "\n" + run.Errors;
        EXPECT_EQ(run.Status, c.status) << label;
        const size_t report = run.Errors.find("novels: --strict: the run logged ");
        if (!c.reported) {
            EXPECT_EQ(report, std::string::npos) << label;
            continue;
        }
        ASSERT_NE(report, std::string::npos) << label;
        const std::string listed = run.Errors.substr(report);
        const size_t first = listed.find(c.reported);
        EXPECT_NE(first, std::string::npos) << label;
        EXPECT_EQ(listed.find(c.reported, first + 1), std::string::npos) << label;
    }
}

// The JSON pointer of the first object in `file` whose `field` is `value`, in document order;
// empty when none is.
std::string PointerOf(const std::filesystem::path& file, const char* field, const char* value) {
    std::ifstream in(file);
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(in, nullptr, false);
    std::string found;
    const auto search = [&](const auto& self, const nlohmann::ordered_json& node,
                            const std::string& at) -> bool {
        if (node.is_object()) {
            if (auto it = node.find(field); it != node.end() && *it == value) {
                found = at;
                return true;
            }
            for (const auto& [key, child] : node.items())
                if (self(self, child, at + "/" + key)) return true;
        } else if (node.is_array()) {
            for (size_t i = 0; i < node.size(); ++i)
                if (self(self, node[i], at + "/" + std::to_string(i))) return true;
        }
        return false;
    };
    search(search, document, "");
    return found;
}

// An author's mistake that the game plays past (a line without its portrait, an event not run, a
// picture not shown, a section skipped) fails a strict run, and the run names it once, in the
// file and at the field that hold it, as lint does. Each run starts at the section it breaks.
TEST_F(MainTest, AStrictRunNamesEachMistakeItPlaysPastAtItsFileAndField) {
    struct Case {
        const char* file;  // changed in a copy of the game's content
        const char* from;
        const char* to;
        bool everywhere;
        // Where it is said: the first object of `file` whose `field` is `value`, or the run as
        // a whole (no field).
        const char* field;
        const char* value;
        const char* says;              // "{root}": the copy's folder
        const char* before = nullptr;  // a line said just before it, as it stands
        const char* section = "1";     // of chapter 1, where the run starts
    };
    const Case cases[] = {
        {"Story/Ch1/Keeper.json", R"("ShowStr": "Tomo_Center", "Expression": "Angry")",
         R"("ShowStr": "Ada_Left", "Expression": "Angry")", false, "ShowStr", "Ada_Left",
         "no portrait placement \"Ada_Left\" in GlobalConfig.CharaMap; the line plays without a "
         "portrait"},
        // Every line of Tomo's in the middle: said once, at the first.
        {"Story/Ch1/Keeper.json", R"("ShowStr": "Tomo_Center")", R"("ShowStr": "Tomo_Centre")",
         true, "ShowStr", "Tomo_Centre",
         "no portrait placement \"Tomo_Centre\" in GlobalConfig.CharaMap; the line plays without "
         "a portrait"},
        {"Story/Ch1/Keeper.json", R"("Str": "Knock"})", R"("Str": "Knok"})", false, "Str", "Knok",
         "no story command \"Knok\" in GlobalConfig.EventMap; the content is passed"},
        {"Story/Ch1/Keeper.json", R"("ShowStr": "Kai_Right", "Expression": "Happy")",
         R"("ShowStr": "Kai_Right", "Expression": "Shy")", false, "Expression", "Shy",
         "the character \"Kai\" has no picture for the expression Shy; it has Normal, Happy, Sad, "
         "Angry, surprised; its first picture is shown",
         "Kai找不到表情：6"},
        {"EventScene/Scene_KeeperDoor.json", R"("Backdrops/KeeperDoor")", R"("Backdrops/KeepDoor")",
         false, "Sprite", "Backdrops/KeepDoor",
         "no sprite at resource path 'Backdrops/KeepDoor' (looked for .png, .svg under {root})"},
        // A backdrop under a line on black: nothing draws it in a run without shots, and it is
        // named all the same, when the scene is made.
        {"EventScene/Scene_Boat.json", R"("Backdrops/Boat")", R"("Backdrops/Boatt")", false,
         "Sprite", "Backdrops/Boatt",
         "no sprite at resource path 'Backdrops/Boatt' (looked for .png, .svg under {root})",
         nullptr, "0"},
        // A sound, named by a resource path (a string) rather than an asset field.
        {"Config/GlobalConfig.json", R"("AudioClip": "Sound/Door", "AudioRes": "Sound/Door")",
         R"("AudioClip": "Sound/Dor", "AudioRes": "Sound/Dor")", false, "AudioClip", "Sound/Dor",
         "no clip at resource path 'Sound/Dor' (looked for .ogg, .wav under {root})"},
        // A timeline's dialogue clip plays copies of its lines: the line like it is named.
        {"Timeline/Lamp.json", R"("ShowStr": "Tomo_Right", "Expression": "surprised")",
         R"("ShowStr": "Tomo_Rite", "Expression": "surprised")", false, "ShowStr", "Tomo_Rite",
         "no portrait placement \"Tomo_Rite\" in GlobalConfig.CharaMap; the line plays without a "
         "portrait",
         nullptr, "5"},
        {"Story/Ch1/Keeper.json", R"("EventNodes": [)", R"("EventNodes": [ ,)", false, nullptr,
         nullptr,
         "Story chapter 1, section 1: \"Story/Ch1/Keeper\" does not load as a "
         "NovelsSectionData; the section is skipped"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path root = ContentWith(c.file, c.from, c.to, c.everywhere);
        std::string says = c.says;
        if (size_t at = says.find("{root}"); at != std::string::npos)
            says.replace(at, 6, root.generic_string());
        const std::string mistake = says + "\n";  // at any place
        if (c.field) {
            const std::string pointer = PointerOf(root / c.file, c.field, c.value);
            ASSERT_FALSE(pointer.empty()) << c.file << " holds no " << c.field << " " << c.value;
            says =
                (root / c.file).generic_string() + " at " + pointer + "/" + c.field + ": " + says;
        }
        std::filesystem::remove(folder / "strict.db");
        Outcome run =
            RunNovels({"--headless", "--strict", "--start", "1", c.section, "--size", "320x180",
                       "--fixed-dt", "0.02", "--max-frames", "1500", "--content", root.string(),
                       "--save", (folder / "strict.db").string()},
                      {"TMPDIR=" + folder.Path().string()}, folder / "errors.txt");
        const std::string label = std::string(c.file) + ": " + c.to + "\n" + run.Errors;
        EXPECT_EQ(run.Status, 1) << label;
        const size_t report = run.Errors.find("novels: --strict: the run logged ");
        ASSERT_NE(report, std::string::npos) << label;
        const std::string listed = run.Errors.substr(report);
        EXPECT_NE(listed.find("  1x [error] " + says + "\n"), std::string::npos) << label;
        // Once in the log, and once in the list, though the mistake plays again (at another
        // place in the same file, which is not said).
        const std::string line = "[error] " + says + "\n";
        size_t count = 0;
        for (size_t at = run.Errors.find(mistake); at != std::string::npos;
             at = run.Errors.find(mistake, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << label;
        // After the line it explains, which stays as it was.
        if (c.before) {
            EXPECT_LT(run.Errors.find(std::string("[error] ") + c.before + "\n"),
                      run.Errors.find(line))
                << label;
        }
    }
}

// A start past the story would play nothing: it is refused as any bad option is, saying what
// the story has.
TEST_F(MainTest, AStartPastTheStoryIsRefusedSayingWhatTheStoryHas) {
    // The story's shape is the shipped configuration's, so that the story can grow.
    std::ifstream configFile(std::filesystem::path(NOVELS_CONTENT) / "Config/NovelsConfig.json");
    const nlohmann::json config = nlohmann::json::parse(configFile);
    const auto& chapters = config.at("Chapters");
    std::string outline = std::to_string(chapters.size()) + " chapters: ";
    for (size_t i = 0; i < chapters.size(); ++i)
        outline += (i ? ", chapter " : "chapter ") + std::to_string(i) + " with " +
                   std::to_string(chapters[i].at("SectionNodes").size()) + " sections";
    const std::string past = std::to_string(chapters.size());
    const std::string last = std::to_string(chapters.size() - 1);
    const std::string sections = std::to_string(chapters.back().at("SectionNodes").size());
    const std::string lastSection = std::to_string(chapters.back().at("SectionNodes").size() - 1);
    struct Case {
        std::string chapter;
        std::string section;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"9", "0", 2, "--start 9 0: the story has no chapter 9; it has " + outline},
        {past, "0", 2,
         "--start " + past + " 0: the story has no chapter " + past + "; it has " + outline},
        {last, sections, 2,
         "--start " + last + " " + sections + ": chapter " + last + " has no section " + sections +
             "; the story has " + outline},
        {last, lastSection, 0, ""},
    };
    for (const Case& c : cases) {
        Outcome run = RunNovels(ScriptedRun({"--start", c.chapter, c.section, "--input",
                                             Write("quit.txt", "1 quit\n").string()}),
                                {}, folder / "errors.txt");
        EXPECT_EQ(run.Status, c.status) << c.chapter << " " << c.section << "\n" << run.Errors;
        if (!c.says.empty()) {
            EXPECT_NE(run.Errors.find(c.says), std::string::npos) << run.Errors;
        }
    }
}

// A story that stops moving ends the self-played run with status 1, saying where it stood and
// on what it waited, and a story that misses a section fails a run with a report; the report
// says both. The stuck story: the letter no longer brings in the bed that ends the cottage's
// exploration, so Mira has nothing left to walk to.
TEST_F(MainTest, AStuckStoryOrAMissedSectionFailsTheSelfPlayedRunSayingWhy) {
    const std::filesystem::path stuck =
        ContentWith("EventScene/Scene_Cottage.json", R"("$ref": "Rooms/BedRoom/Item_Bed")",
                    R"("$ref": "Rooms/BedRoom")");
    struct Case {
        std::filesystem::path content;
        const char* ending;
        const char* says;
    };
    const Case cases[] = {
        {stuck, "stuck",
         "the story is stuck at chapter 1, section 2 (Story/Ch1/Cottage): nothing moved for 30 s "
         "of game time (no transcript event, no timeline time, no character or chase actor "
         "moving) while it waited for the exploration to end"},
        {NOVELS_CONTENT, "end", "the story fails: 3 sections not reached"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path report = folder / "report.json";
        std::filesystem::remove(report);
        Outcome run = RunNovels(
            {"--headless", "--fixed-dt", "0.02", "--size", "320x180", "--content",
             c.content.string(), "--start", "1", "2", "--save", (folder / "save.db").string(),
             "--shots", (folder / "shots").string(), "--transcript",
             (folder / "transcript.jsonl").string(), "--report", report.string()},
            {}, folder / "errors.txt");
        EXPECT_EQ(run.Status, 1) << c.ending << "\n" << run.Errors << run.Output;
        EXPECT_NE((run.Errors + run.Output).find(c.says), std::string::npos)
            << run.Errors << run.Output;
        std::ifstream in(report);
        ASSERT_TRUE(in) << c.ending;
        const nlohmann::json written = nlohmann::json::parse(in);
        EXPECT_EQ(written["result"], "failed");
        EXPECT_EQ(written["ending"], c.ending);
        EXPECT_EQ(written["sections"]["list"][1]["reached"], false);
    }
}

// A chapter break put at the end of its chapter: the next section is the following chapter's
// section 0, which writes no checkpoint, so the save stays on the break and Continue plays it
// again. The self-played run stops at the second title whose save has not moved since the last
// Continue, saying where, and fails with status 1 and a report that says it was stuck.
TEST_F(MainTest, AChapterBreakThatContinueComesBackToEndsTheSelfPlayedRun) {
    const std::filesystem::path broken =
        ContentWith("Config/NovelsConfig.json",
                    "\"Story/Ch2/Signal\"]},\n    {\"SectionNodes\": [\"Story/Ch3/Break\", ",
                    "\"Story/Ch2/Signal\", \"Story/Ch3/Break\"]},\n    {\"SectionNodes\": [");
    const std::filesystem::path transcript = folder / "transcript.jsonl";
    const std::filesystem::path report = folder / "report.json";
    // A frame ceiling, so that a run going round fails here rather than never ends.
    Outcome run = RunNovels({"--headless", "--fixed-dt", "0.02", "--max-frames", "100000", "--size",
                             "320x180", "--content", broken.string(), "--save",
                             (folder / "save.db").string(), "--shots", (folder / "shots").string(),
                             "--transcript", transcript.string(), "--report", report.string()},
                            {}, folder / "errors.txt");
    EXPECT_EQ(run.Status, 1) << run.Errors << run.Output;
    EXPECT_NE(run.Errors.find("novels: the story is going round: chapter 2, section 4 "
                              "(Story/Ch3/Break) went back to the title with the save kept (a "
                              "chapter break), but the section after it in the story writes no "
                              "checkpoint"),
              std::string::npos)
        << run.Errors;
    // Played once, and once more by the Continue that showed the save had not moved.
    const std::string events = ReadFile(transcript);
    size_t breaks = 0;
    for (size_t at = events.find(R"("event":"section","chapter":2,"section":4)");
         at != std::string::npos;
         at = events.find(R"("event":"section","chapter":2,"section":4)", at + 1))
        ++breaks;
    EXPECT_EQ(breaks, 2u);
    std::ifstream in(report);
    ASSERT_TRUE(in);
    const nlohmann::json written = nlohmann::json::parse(in);
    EXPECT_EQ(written["result"], "failed");
    EXPECT_EQ(written["ending"], "stuck");
}

// What --replay cannot play is refused before anything runs, with status 2: a file that is not a
// recording, one of another version, a line that does not read (by its number). A recording
// whose last line was cut off (the recorded run died) plays the frames it holds and says so.
TEST_F(MainTest, ARecordingThatCannotBeReplayedIsRefusedWithStatusTwo) {
    const std::string header =
        R"({"recording":"novels","version":1,"size":[320,180],"seed":1,"store":{}})"
        "\n";
    struct Case {
        std::string text;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"", 2, "session.jsonl is not a recording of novels: it is empty"},
        {R"({"frame":1,"time":0.000,"event":"title","state":"entered"})"
         "\n",
         2, "session.jsonl is not a recording of novels: its first line should be"},
        {"PNG\x89\n", 2, "is not a recording of novels"},
        {R"({"recording":"novels","version":2,"size":[320,180],"seed":1})"
         "\n",
         2, "session.jsonl is a recording of version 2; this novels replays version 1"},
        {R"({"recording":"novels","version":1,"size":[0,180],"seed":1})"
         "\n",
         2, "session.jsonl:1: \"size\" is not [WIDTH, HEIGHT] in pixels"},
        {header + R"({"dt":-1,"real":0})"
                  "\n",
         2, "session.jsonl:2: \"dt\" is not a number of seconds, 0 or more"},
        {header + R"({"dt":0.02,"real":0.02,"input":[["wave",1,2]]})"
                  "\n",
         2, "session.jsonl:2: \"wave\" is no input event"},
        {header + R"({"dt":0.02,"real":0.02,"input":[["key-down","NoSuchKey"]]})"
                  "\n",
         2, "session.jsonl:2: \"key-down\": \"NoSuchKey\" is no key"},
        {header + R"({"end":3})"
                  "\n",
         2, "session.jsonl:2: the end line counts 3 frames, the file holds 0"},
        {header + R"({"dt":0.02,"real":0.02})"
                  "\n"
                  R"({"dt":0.0)",
         0,
         "session.jsonl has no end line: the recorded run stopped before it could end; its 1 "
         "frames are replayed"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path recording = Write("session.jsonl", c.text);
        Outcome run = RunNovels(
            {"--replay", recording.string(), "--transcript", (folder / "replay.jsonl").string()},
            {"TMPDIR=" + folder.Path().string()}, folder / "errors.txt");
        EXPECT_EQ(run.Status, c.status) << c.text << "\n" << run.Errors;
        EXPECT_NE(run.Errors.find(c.says), std::string::npos) << run.Errors;
    }
}

}  // namespace
