#pragma once

#include <filesystem>
#include <string_view>

namespace stage {

// Where an application keeps its store unless told otherwise:
// $XDG_DATA_HOME/APPLICATION/save.db, else ~/.local/share/APPLICATION/save.db (the home folder
// from $HOME, else the password database), else save.db in the working folder when the user has
// no home at all.
std::filesystem::path DefaultStorePath(std::string_view application);

// The application whose store this is; its name is the name of its folder in the user's data
// folder. The engine knows no application: the program names itself at start-up, before the
// store opens. An empty name forgets it.
void SetStoreApplication(std::string_view application);

// The database the program opens: the one given with SetStorePath (a --save option, a test's
// file), else DefaultStorePath of the application. Asking with neither is a programming error:
// the engine never guesses whose saves it is opening.
std::filesystem::path StorePath();
// An empty path returns to the default.
void SetStorePath(std::filesystem::path path);

}  // namespace stage
