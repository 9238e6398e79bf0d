#pragma once

#include <iosfwd>

namespace novels {

// `novels lint`: reads every content file under the resource root with the game's loaders and
// prints every error, one per line, then a summary. Returns the exit status: 0 when clean, 1
// otherwise.
int RunLint(std::ostream& out);

}  // namespace novels
