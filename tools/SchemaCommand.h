#pragma once

#include <iosfwd>

namespace novels {

// `novels schema`: prints the JSON Schema of every content file the linked classes allow
// (`novels schema > content.schema.json`). Returns the exit status, 0.
int RunSchema(std::ostream& out);

}  // namespace novels
