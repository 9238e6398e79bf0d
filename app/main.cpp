#include "app/CommandLine.h"
#include "engine/app/App.h"
#include "engine/store/StorePath.h"

int main(int argc, char** argv) {
    CommandLine options;
    if (auto status = ParseCommandLine(argc, argv, options)) return *status;
    if (!options.SavePath.empty()) stage::SetStorePath(options.SavePath);

    stage::App app({.Headless = options.Headless,
                    .FixedDelta = options.FixedDt,
                    .MaxFrames = options.MaxFrames,
                    .Seed = options.Seed});
    return app.Run();
}
