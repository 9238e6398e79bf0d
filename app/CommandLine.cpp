#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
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

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "novels: " << e.what() << "\nRun 'novels --help' for the options.\n";
        return 2;
    }
    return std::nullopt;
}
