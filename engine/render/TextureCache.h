#pragma once

#include <cstdint>

namespace stage {

// Tells every live renderer that the sprite or font with this serial is gone, so that its
// textures are freed (serials are never reused, so a stale entry could only waste memory).
void ForgetTextures(uint64_t serial);

}  // namespace stage
