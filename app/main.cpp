#include "app/CommandLine.h"
#include "engine/app/App.h"

int main(int argc, char** argv) {
    CommandLine options;
    if (auto status = ParseCommandLine(argc, argv, options)) return *status;

    stage::App app({.Headless = options.Headless,
                    .FixedDelta = options.FixedDt,
                    .MaxFrames = options.MaxFrames,
                    .Seed = options.Seed});
    return app.Run();
}
