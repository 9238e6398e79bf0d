#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    CLI::App cli{"novels: a narrative adventure for touch screens", "novels"};
    cli.add_flag("--headless", out.Headless, "Run without a window, on an offscreen target");
    cli.add_option("--max-frames", out.MaxFrames, "Stop after N frames")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--fixed-dt", out.FixedDt,
                   "Advance the clock by SECONDS each frame (headless default 1/60)")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber);
    cli.add_option("--seed", out.Seed, "Seed of the random generator (default 1)")->type_name("N");
    cli.add_option("--save", out.SavePath,
                   "The save database (default: novels/save.db in the user's data folder)")
        ->type_name("PATH");
    cli.add_option(
           "--input", out.InputPath,
           "Play the input script FILE: lines 'TIME ACTION ARGS' (tap X Y, down X Y, move X "
           "Y, up, key NAME, hold NAME SECONDS, tap-object PATH, shot NAME, quit, after EVENT "
           "[KEY=VALUE ...])")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);

    std::string size;
    cli.add_option("--size", size, "Window or offscreen size in pixels (default 1920x1080)")
        ->type_name("WxH")
        ->check(
            [](const std::string& value) -> std::string {
                int width = 0, height = 0;
                char x = 0, rest = 0;
                if (std::sscanf(value.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 ||
                    (x != 'x' && x != 'X') || width <= 0 || height <= 0 || width > 16384 ||
                    height > 16384)
                    return "expected WIDTHxHEIGHT in pixels, such as 1280x720, got '" + value + "'";
                return {};
            },
            "WxH");
    cli.add_option("--shots", out.ShotsDir, "Write screenshots as PNG files into DIR")
        ->type_name("DIR");
    cli.add_option("--content", out.ContentDir,
                   "The resource root (default: ./content, else the source tree's content)")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--transcript", out.TranscriptPath,
                   "Write the story's events (title, section, save, line, command, shot, "
                   "warning, quit) to FILE, one JSON object per line")
        ->type_name("FILE");
    std::vector<int> start;
    cli.add_option("--start", start, "Skip the title and start the story at CHAPTER SECTION")
        ->type_name("CHAPTER SECTION")
        ->expected(2)
        ->check(CLI::NonNegativeNumber);
    CLI::App* lint = cli.add_subcommand(
        "lint",
        "Check every content file under DIR (default: the resource root); exit 1 on errors");
    lint->add_option("DIR", out.LintDir, "The resource root to check")->type_name("DIR");
    CLI::App* schema = cli.add_subcommand(
        "schema", "Print the JSON Schema of content files (novels schema > content.schema.json)");
    cli.require_subcommand(0, 1);

    try {
        cli.parse(argc, argv);
        if (lint->parsed()) out.Tool = CommandLine::ToolKind::Lint;
        if (schema->parsed()) out.Tool = CommandLine::ToolKind::Schema;
        if (start.size() == 2) {
            out.StartChapter = start[0];
            out.StartSection = start[1];
        }
        if (!size.empty()) {
            char x = 0;
            std::sscanf(size.c_str(), "%d%c%d", &out.Width, &x, &out.Height);
        }
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "novels: " << e.what() << "\nRun 'novels --help' for the options.\n";
        return 2;
    }
    return std::nullopt;
}
