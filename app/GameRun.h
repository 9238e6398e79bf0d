#pragma once

#include <string_view>

#include "app/CommandLine.h"

// The game's name: its window's title and the folder of its save in the user's data folder.
inline constexpr std::string_view kGameName = "novels";

// Whether main ends the process as soon as the run is over, leaving the window, the display
// connection and the audio device to the OS (PlatformTeardown::ProcessExit): not in a sanitizer
// build, whose leak check at exit should see a whole run, closed in order.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kEndProcessAfterRun = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kEndProcessAfterRun = false;
#else
inline constexpr bool kEndProcessAfterRun = true;
#endif
#else
inline constexpr bool kEndProcessAfterRun = true;
#endif

// Plays the game as the command line asks, after the parsing and the resource root: the input
// script is checked whole, the boot content is checked, the run opens a window (or goes
// headless, saying why), a headless run without a script plays the story by itself into a
// folder of its own, and the session (GameSession) is played with the script or the autoplay
// until it ends. Returns the process exit status: 0 for a run that ends, 1 for content or files
// it cannot start with, 2 for a bad input script. Its messages start with "novels: ".
int RunGame(CommandLine options);
