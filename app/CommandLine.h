#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Everything the novels executable accepts. Each feature adds its options here and in
// CommandLine.cpp, with its line in --help.
struct CommandLine {
    bool Headless = false;
    int64_t MaxFrames = -1;
    double FixedDt = 0;
    uint64_t Seed = 1;
    // The save database; empty: the default in the user's data folder.
    std::string SavePath;
    // An input script played into the input layer (headless runs); empty: none.
    std::string InputPath;
    // The window's or the offscreen target's size in pixels (--size WxH).
    int Width = 1920;
    int Height = 1080;
    // Where screenshots go (--shots DIR); empty: none are written.
    std::string ShotsDir;
    // The resource root (--content DIR); empty: ./content if present, else the source tree's.
    std::string ContentDir;
    // The run's story events as JSON lines (--transcript FILE); empty: none written.
    std::string TranscriptPath;
    // An author's shortcut (--start CHAPTER SECTION): skip the title and start there.
    std::optional<int> StartChapter;
    std::optional<int> StartSection;
    // Fast-forward from the start (--fast-forward): lines go on as in skip mode and frames run
    // back to back, until the story reaches the title or a place where the player must act.
    bool FastForward = false;
    // A developer's aid (--debug): the F1 key opens and closes the debug panel, and errors
    // logged during play show on screen until tapped away (as with --watch).
    bool Debug = false;
    // An author's aid (--scene PATH): open this story scene template on its own and play its
    // timeline, instead of the game.
    std::string ScenePath;
    // An author's checks of a run: --strict fails a run that logged an error (exit 1, each
    // error said once with its count); --record FILE writes the session down as it is played,
    // --replay FILE plays a recorded session back headless, frame for frame.
    bool Strict = false;
    std::string RecordPath;
    std::string ReplayPath;
    // The author's tools while the game runs. --watch: content files changed on disk are
    // reloaded, and the section being played restarts when it is one of them or uses one; errors
    // logged during play show on screen until tapped away. Never in a player's run.
    bool Watch = false;
    // An authoring tool to run instead of the game: `novels lint [DIR]`, `novels schema`.
    enum class ToolKind { None, Lint, Schema };
    ToolKind Tool = ToolKind::None;
    std::string LintDir;  // empty: the resource root

    // What the options accept; anything else is refused with exit status 2 (docs/GAME.md,
    // "Command line"). A frame of at most a second, and not so short that game time stalls.
    static constexpr double MinFixedDt = 0.0001;
    static constexpr double MaxFixedDt = 1;
    // A side of the window or the offscreen target, in pixels: the largest that the software
    // renderer and a screenshot's buffers hold without exhausting memory.
    static constexpr int MaxSide = 8192;
};

// Parses the arguments. Returns an exit status when the program should stop at once (0 after
// --help, 2 after an error, with the message already printed), or nothing to go on and run.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& out);
