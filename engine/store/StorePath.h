#pragma once

#include <filesystem>

namespace stage {

// Where the game keeps its save database: $XDG_DATA_HOME/novels/save.db, else
// ~/.local/share/novels/save.db (the home folder from $HOME, else the password database), else
// save.db in the working folder when the user has no home at all.
std::filesystem::path DefaultStorePath();

// The database the game opens: the one given with SetStorePath (the --save option), else
// DefaultStorePath().
std::filesystem::path StorePath();
// An empty path returns to the default.
void SetStorePath(std::filesystem::path path);

}  // namespace stage
