#pragma once

#include <iosfwd>

namespace novels {

// `novels lint`: reads every content file under the resource root with the game's loaders,
// decodes the images, sounds and fonts it uses, and prints every error, one per line, then every
// warning (files nothing uses), then a summary. Returns the exit status: 0 when there is no
// error (warnings allowed), 1 otherwise.
int RunLint(std::ostream& out);

}  // namespace novels
