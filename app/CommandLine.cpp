/*
 * Turns the program's arguments into a CommandLine, or into an exit code when the run should not
 * go on. Options with numeric, size or fixed-choice values are first taken as text and checked by
 * validators while CLI11 parses. Combinations that contradict each other are refused next, and
 * only then are the texts converted, by the same readers the validators used. The bounds in a
 * check and in its later conversion therefore have to stay equal. Messages about mistakes go to
 * stderr with exit code 2, and help goes to stdout with 0.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <string_view>

namespace {

// Every value is taken as text and read here, strictly, so that each option has one rule and
// one message: CLI11's own conversions let "nan" through a range check, and its range messages
// print a double's limits in full (309 digits).

// The value as the message echoes it: short, and in plain ASCII, so that no byte of it is one a
// terminal would act on (a number has no other).
std::string Echo(std::string_view text) {
    // Counts bytes, not letters: a value of 50 bytes shows its first 40 and then dots.
    constexpr size_t kShown = 40;
    std::string shown;
    for (char c : text.substr(0, kShown)) {
        // Compared as unsigned, so that the bounds mean the same where char is signed. Bytes 0x20
        // to 0x7e pass as they are; a letter that takes two bytes in UTF-8 shows as two question
        // marks.
        unsigned char byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte >= 0x7f ? '?' : c;
    }
    if (text.size() > kShown) shown += "...";
    return "'" + shown + "'";
}

// A number as a person writes it: 0.0001, 1, 8192.
std::string Readable(double value) {
    // The buffer is ample: "%g" prints at most six significant digits, plus a sign, a point and an
    // exponent.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Reads the whole text as one decimal number or fails. std::from_chars skips no spaces and takes
// no leading plus, and for an unsigned type no minus either.
template <class Integer>
std::optional<Integer> ReadInteger(std::string_view text, Integer min, Integer max) {
    Integer value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // Comparing `stop` with `end` refuses trailing text: "12px" reads as 12 but stops before the
    // "p". Empty text and a number too large for the type come back as errors, so neither reaches
    // the range test as a wrong value.
    if (error != std::errc() || stop != end || value < min || value > max) return std::nullopt;
    return value;
}

std::optional<double> ReadReal(std::string_view text, double min, double max) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The finite test is needed beside the range: std::from_chars accepts "nan", and since each
    // comparison with it is false, it would pass both bounds. Exponents are welcome, so "1e-3"
    // reads as 0.001.
    if (error != std::errc() || stop != end || !std::isfinite(value) || value < min || value > max)
        return std::nullopt;
    return value;
}

// A whole number from `min` to `max`; `limit` is how the message writes `max`.
template <class Integer>
CLI::Validator IntegerCheck(Integer min, Integer max, std::string what, std::string limit) {
    // CLI11 takes an empty string from a validator as success and any other text as the error
    // message. The lambda captures by copy because it runs during the parse, long after this
    // function has returned.
    return CLI::Validator(
        [=](const std::string& value) -> std::string {
            if (ReadInteger(value, min, max)) return {};
            return "expected " + what + " from " + std::to_string(min) + " to " + limit + "; got " +
                   Echo(value);
        },
        "INTEGER");
}

// A value of 2 for a range from 0.0001 to 1 is answered with "a number from 0.0001 to 1; got '2'"
// after the description in `what`.
CLI::Validator RealCheck(double min, double max, std::string what) {
    return CLI::Validator(
        [=](const std::string& value) -> std::string {
            if (ReadReal(value, min, max)) return {};
            return "expected " + what + ", a number from " + Readable(min) + " to " +
                   Readable(max) + "; got " + Echo(value);
        },
        "NUMBER");
}

struct Size {
    int Width = 0;
    int Height = 0;
};

std::optional<Size> ReadSize(std::string_view text) {
    // Splits at the first x of either case. "1280x720" gives 1280 and 720; in "1280x720x2" the
    // second part is "720x2", which ReadInteger refuses, and "x720" fails on its empty width.
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto width = ReadInteger(text.substr(0, x), 1, CommandLine::MaxSide);
    auto height = ReadInteger(text.substr(x + 1), 1, CommandLine::MaxSide);
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

// An empty path is never what was meant: for --save it would silently mean the player's own
// save, for the others a file named after nothing.
CLI::Validator NonEmptyPath(std::string hint) {
    return CLI::Validator(
        [=](const std::string& value) -> std::string {
            // Validators run on values that were given, so leaving the option out is still
            // allowed.
            if (!value.empty()) return {};
            return "expected a path, got an empty one" + hint;
        },
        "PATH");
}

}  // namespace

// Returns nothing when the program should go on, otherwise the exit code to end with. The parse
// writes flags and paths straight into `out`, so after an exit code it may be partly filled.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    CLI::App cli{"novels: a narrative adventure for touch screens", "novels"};
    const CLI::Validator path = NonEmptyPath("");

    cli.add_flag("--headless", out.Headless, "Run without a window, on an offscreen target");
    // This and the other local texts are bound by reference and filled during the parse, so they
    // must live as long as `cli` is used.
    std::string maxFrames;
    // The upper limit is passed as "2^63-1" for the message, which is easier to read than its
    // nineteen digits.
    cli.add_option("--max-frames", maxFrames, "Stop after N frames")
        ->type_name("N")
        ->check(IntegerCheck<int64_t>(0, std::numeric_limits<int64_t>::max(),
                                      "a number of frames, a whole number", "2^63-1"));
    std::string fixedDt;
    cli.add_option("--fixed-dt", fixedDt,
                   "Advance the clock by SECONDS each frame, from 0.0001 to 1 (headless default "
                   "1/60)")
        ->type_name("SECONDS")
        ->check(RealCheck(CommandLine::MinFixedDt, CommandLine::MaxFixedDt, "seconds per frame"));
    std::string seed;
    // The whole unsigned 64-bit range is open, and a negative seed is refused rather than wrapped
    // round to a large one.
    cli.add_option("--seed", seed, "Seed of the random generator (default 1)")
        ->type_name("N")
        ->check(IntegerCheck<uint64_t>(0, std::numeric_limits<uint64_t>::max(),
                                       "a seed, a whole number", "2^64-1"));
    cli.add_option("--save", out.SavePath,
                   "The save database (default: novels/save.db in the user's data folder)")
        ->type_name("PATH")
        ->check(NonEmptyPath(" (leave --save out to use the player's own save)"));
    // The check for an empty path is added ahead of the one for an existing file, so an empty
    // value gets the message made for it.
    cli.add_option(
           "--input", out.InputPath,
           "Play the input script FILE: lines 'TIME ACTION ARGS' (tap X Y, down X Y, move X "
           "Y, up, key NAME, hold NAME SECONDS, wheel up|down NOTCHES [X Y], tap-object PATH, "
           "shot NAME, quit, after EVENT [KEY=VALUE ...]; a key name with spaces in double "
           "quotes)")
        ->type_name("FILE")
        ->check(path)
        ->check(CLI::ExistingFile);

    std::string size;
    cli.add_option("--size", size,
                   "Window or offscreen size in pixels, each side from 1 to 8192 (default "
                   "1920x1080)")
        ->type_name("WxH")
        ->check(
            [](const std::string& value) -> std::string {
                // The same reader converts the value after the parse, so whatever passes here is
                // sure to read there.
                if (ReadSize(value)) return {};
                return "expected WIDTHxHEIGHT in pixels, each from 1 to " +
                       std::to_string(CommandLine::MaxSide) + ", such as 1280x720; got " +
                       Echo(value);
            },
            "WxH");
    cli.add_option("--shots", out.ShotsDir, "Write screenshots as PNG files into DIR")
        ->type_name("DIR")
        ->check(path);
    cli.add_option("--content", out.ContentDir,
                   "The resource root (default: ./content, else the source tree's content)")
        ->type_name("DIR")
        ->check(path)
        ->check(CLI::ExistingDirectory);
    cli.add_option("--transcript", out.TranscriptPath,
                   "Write the story's events (title, section, save, line, command, shot, "
                   "warning, quit) to FILE, one JSON object per line")
        ->type_name("FILE")
        ->check(path);
    std::vector<std::string> start;
    // The option is kept by pointer because --scene excludes it further down. It takes exactly two
    // values, and the check runs on each of them.
    CLI::Option* startOption =
        cli.add_option("--start", start, "Skip the title and start the story at CHAPTER SECTION")
            ->type_name("CHAPTER SECTION")
            ->expected(2)
            ->check(IntegerCheck<int32_t>(0, std::numeric_limits<int32_t>::max(),
                                          "a chapter and a section index, each a whole number",
                                          "2^31-1"));
    // The window's renderer, forced (tests, and a machine that guesses wrong).
    static const std::map<std::string, stage::RendererKind, std::less<>> renderers{
        {"software", stage::RendererKind::Software},
        {"accelerated", stage::RendererKind::Accelerated}};
    std::string renderer;
    cli.add_option("--renderer", renderer,
                   "Draw the window with SDL's software or accelerated renderer (default: "
                   "software where the only OpenGL is a software one, such as llvmpipe)")
        ->type_name("software|accelerated")
        ->check(
            [](const std::string& value) -> std::string {
                // The map is static, so the lambda can read it without a capture. Names are
                // matched exactly, case included.
                if (renderers.contains(value)) return {};
                return "expected software or accelerated, got " + Echo(value);
            },
            "software|accelerated");
    cli.add_flag("--debug", out.Debug, "Let the F1 key open and close the debug panel");
    // An author's way to a late section: the story's fast-forward, on from the start.
    cli.add_flag("--fast-forward", out.FastForward,
                 "Fast-forward the story from the start, as Ctrl or the fast-forward button "
                 "does, until the title or a place where the player must act");
    // Given together with --start, this makes the parse itself fail, so that pair needs no test of
    // its own among the combinations below.
    cli.add_option("--scene", out.ScenePath,
                   "Open the story scene template PATH (EventScene/Scene_Cottage) on its own and "
                   "play its timeline, without the story; a headless run ends with the timeline")
        ->type_name("PATH")
        ->check(NonEmptyPath(" (a story scene such as EventScene/Scene_Cottage)"))
        ->excludes(startOption);
    // An author's checks of a run.
    cli.add_flag("--strict", out.Strict,
                 "Fail the run (exit 1) when it logged an error, and list each error once with "
                 "its count");
    cli.add_option("--record", out.RecordPath,
                   "Write the session as it is played (its size, seed, save, every frame's time "
                   "and input) to FILE, for --replay")
        ->type_name("FILE")
        ->check(path);
    cli.add_option("--replay", out.ReplayPath,
                   "Play the session recorded in FILE again, headless, frame for frame")
        ->type_name("FILE")
        ->check(path)
        ->check(CLI::ExistingFile);
    // The story played by itself, and what it reached.
    cli.add_flag(
        "--autoplay", out.AutoPlay,
        "Play the story by itself, in a window too (headless runs with no --input always do); "
        "the run exits 1 when the story gets stuck");
    cli.add_option("--report", out.ReportPath,
                   "Write what the run reached (sections, items, rooms, timeline pauses, lines, "
                   "warnings, errors) to FILE as JSON, with a summary on stdout; a story that "
                   "misses a section or logs an error fails the run (exit 1)")
        ->type_name("FILE")
        ->check(path);
    // The author's tools while the game runs.
    cli.add_flag("--watch", out.Watch,
                 "Reload content files as they change on disk; the section being played starts "
                 "again when it (or something it uses) changed. Errors show on screen");

    CLI::App* lint = cli.add_subcommand(
        "lint",
        "Check every content file under DIR (default: the resource root); exit 1 on errors");
    lint->add_option("DIR", out.LintDir, "The resource root to check")
        ->type_name("DIR")
        ->check(path);
    CLI::App* schema = cli.add_subcommand(
        "schema", "Print the JSON Schema of content files (novels schema > content.schema.json)");
    // At most one subcommand, and none for an ordinary run of the game.
    cli.require_subcommand(0, 1);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // A request for help also arrives as an exception, and its type derives from
        // CLI::ParseError. Its handler has to come first, or help would be reported as a mistake
        // with exit code 2.
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "novels: " << e.what() << "\nRun 'novels --help' for the options.\n";
        return 2;
    }

    // A replay plays what its recording holds: the options that would set up the session
    // otherwise, or give it another player, are mistakes.
    if (!out.ReplayPath.empty()) {
        for (const char* name : {"--input", "--record", "--start", "--seed", "--size", "--fixed-dt",
                                 "--save", "--shots", "--scene", "--fast-forward"}) {
            // Counts how often the option was given rather than looking at its value, so a value
            // equal to the default is refused too. Each name must be spelled as it was added
            // above, as CLI11 throws for an option it does not know. The first clash found ends
            // the run.
            if (cli.count(name) == 0) continue;
            std::cerr << "novels: " << name
                      << " cannot go with --replay: the recording holds the session's size, "
                         "seed, start, scene, save, times and input, and a replay takes no "
                         "pictures\n"
                         "Run 'novels --help' for the options.\n";
            return 2;
        }
    }

    // The autoplay is the run's player: a script or a recording is another.
    if (out.AutoPlay) {
        // The loop for --replay above does not list --autoplay, so that pair is caught here.
        for (const char* name : {"--input", "--replay"}) {
            if (cli.count(name) == 0) continue;
            std::cerr << "novels: --autoplay cannot go with " << name
                      << ": the story has one player at a time\n"
                         "Run 'novels --help' for the options.\n";
            return 2;
        }
    }
    // Non-empty paths can stand for "given" here because both options refuse an empty one.
    if (!out.ReportPath.empty() && !out.ScenePath.empty()) {
        std::cerr << "novels: --report cannot go with --scene: the report follows the story, "
                     "and a scene opened on its own plays none\n"
                     "Run 'novels --help' for the options.\n";
        return 2;
    }

    // Every value below passed its check, so each reads.
    if (lint->parsed()) out.Tool = CommandLine::ToolKind::Lint;
    if (schema->parsed()) out.Tool = CommandLine::ToolKind::Schema;
    // Empty text means the option was left out, as its check refuses an empty value; the default
    // in `out` then stays. The result is dereferenced without a test, which holds as long as the
    // limits are the ones given to the check.
    if (!maxFrames.empty())
        out.MaxFrames = *ReadInteger<int64_t>(maxFrames, 0, std::numeric_limits<int64_t>::max());
    if (!fixedDt.empty())
        out.FixedDt = *ReadReal(fixedDt, CommandLine::MinFixedDt, CommandLine::MaxFixedDt);
    if (!seed.empty())
        out.Seed = *ReadInteger<uint64_t>(seed, 0, std::numeric_limits<uint64_t>::max());
    // There are either two values or none, since the option accepts no other number of them.
    if (start.size() == 2) {
        out.StartChapter = ReadInteger<int32_t>(start[0], 0, std::numeric_limits<int32_t>::max());
        out.StartSection = ReadInteger<int32_t>(start[1], 0, std::numeric_limits<int32_t>::max());
    }
    // The lookup cannot miss, as the validator accepted only keys of this map.
    if (!renderer.empty()) out.Renderer = renderers.find(renderer)->second;
    // An option left out leaves `size` empty, which has no x and reads as nothing, so the default
    // size remains. SizeGiven records that a size was asked for, which the numbers alone could not
    // tell when someone asks for the default one.
    if (std::optional<Size> parsed = ReadSize(size)) {
        out.Width = parsed->Width;
        out.Height = parsed->Height;
        out.SizeGiven = true;
    }
    return std::nullopt;
}
