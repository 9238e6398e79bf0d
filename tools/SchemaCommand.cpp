/*
 * Writes the content schema as JSON, indented by two spaces.
 */
#include "tools/SchemaCommand.h"

#include <ostream>

#include "engine/data/Schema.h"

namespace novels {

int RunSchema(std::ostream& out) {
    out << stage::ContentSchema().dump(2) << '\n';
    return 0;
}

}  // namespace novels
