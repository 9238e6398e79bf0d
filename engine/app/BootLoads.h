#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace stage {

class Scene;

// What a program's start loads before its first frame is shown (the title's pictures, its
// music), learnt from the last start: a list in the user's cache folder, loaded ahead on worker
// threads (Assets::LoadAhead) while the main thread reads the content and starts the display
// and the audio device. Each boot records its own loads up to its first drawn frame and rewrites
// the list when they differ, so a changed title is learnt in one start. No list (the first
// start, an empty cache folder): nothing is loaded ahead, and the start is as without it.
//
// Made once, before the program's scene and its platform; lives until after them.
class BootLoads {
public:
    // Workers for loading ahead: one per spare core, at most three (a boot has a handful of
    // large files), at least one.
    static int DefaultWorkers();
    // The list for the resource root in force, in `cacheFolder`: one per content folder, so
    // that two games (or a test's fixture content) do not take turns rewriting one list.
    static std::filesystem::path ListFor(const std::filesystem::path& cacheFolder);

    // Reads `list` and starts loading its items ahead; records what the boot loads from here on.
    explicit BootLoads(std::filesystem::path list, int workers = DefaultWorkers());
    // Ends the loading ahead (waiting for the items being loaded) without writing the list,
    // when the boot never finished.
    ~BootLoads();
    BootLoads(const BootLoads&) = delete;
    BootLoads& operator=(const BootLoads&) = delete;

    // Ends the boot at the end of the first frame of `scene` for which `drawn()` says a frame
    // has been drawn: the list is written (when it changed) and whatever was loaded ahead and
    // not asked for is dropped. A run that draws nothing in its first kBootFrames frames (a
    // headless run without screenshots) ends the boot there without writing: what it loaded
    // says nothing of what a start shows. A run that should not teach the next start (a start
    // into the story, a scene on its own) does not call this.
    void FinishWhenDrawn(Scene& scene, std::function<bool()> drawn);
    static constexpr int kBootFrames = 3;

    // Ends the boot now, writing the list when what was loaded differs from it.
    void Finish();

    // Shared with the system that watches the frames.
    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace stage
