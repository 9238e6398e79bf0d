// CTest hands a test only the first entry of the environment stage_add_test asks for, and a
// binary run by hand gets none of it; the one test here that makes a renderer needs SDL's
// offscreen driver, so it is set before main unless the caller chose otherwise.
#include <cstdlib>

namespace {

const bool kEnvironmentSet = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
