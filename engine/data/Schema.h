#pragma once

#include "engine/data/Json.h"

namespace stage {

// A JSON Schema (draft-07) of every content file the registered classes allow: config assets of
// every record class and templates with every behaviour class, picked by the top-level
// "$type". Authors point their editor at it for completion and checks as they type.
Json ContentSchema();

}  // namespace stage
