// The environment stage_add_test asks CTest for reaches the tests only in part (CTest passes
// the first entry of the list alone), and a test binary run by hand has none of it. The
// rendering tests need SDL's offscreen driver, so they set it themselves, before main, unless
// the caller chose otherwise.
#include <cstdlib>

namespace {

const bool kEnvironmentSet = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
