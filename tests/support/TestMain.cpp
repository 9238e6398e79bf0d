// The main of every test program: the environment the tests need is set here, before any
// library reads it (OpenAL picks its backend at the first call, SDL its drivers at init), so a
// test binary run by hand behaves as under ctest. Values already set by the caller win.
#include <gtest/gtest.h>

#include <cstdlib>

#ifndef NOVELS_TEST_CONTENT
#define NOVELS_TEST_CONTENT "content"
#endif

int main(int argc, char** argv) {
    struct Variable {
        const char* Name;
        const char* Value;
    };
    const Variable variables[] = {
        {"ALSOFT_DRIVERS", "null"},
        {"SDL_VIDEODRIVER", "offscreen"},
        {"SDL_AUDIODRIVER", "dummy"},
        // The offscreen driver's accelerated framebuffer loads a GL library that leaks under the
        // address sanitizer.
        {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
        {"NOVELS_CONTENT", NOVELS_TEST_CONTENT},
    };
    for (const Variable& variable : variables) setenv(variable.Name, variable.Value, 0);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
