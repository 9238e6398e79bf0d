// Boots the audio manager from its template on the default OpenAL device (which the test points
// at OpenAL Soft's wave backend), fades the title music in as the title screen does, and plays
// until `file` holds `seconds` of the recording; then quits like the game: the scene goes, and
// with it the Audio system, which closes the device.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "audio/AudioManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/data/ResourcePath.h"
#include "engine/tween/Tween.h"
#include "foundation/GameHelper.h"

namespace {

// 0 once the recording holds what it should; 3 with no device, 4 when it never grew, 5 without
// the manager's template, 6 without the title music.
int Record(const std::filesystem::path& file, double seconds) {
    using namespace stage;
    // 44.1 kHz stereo float past the header.
    const std::uintmax_t wanted = 100 + std::uintmax_t(44100 * seconds) * 2 * 4;

    Scene scene;
    Audio& audio = scene.AddSystem<Audio>(scene);
    if (!audio.HasDevice()) return 3;
    TweenSystem::Of(scene);
    AudioManager* manager = GameHelper::Alloc<AudioManager>("Prefabs/Base/AudioManager");
    if (!manager) return 5;
    AudioClipData title;
    title.AudioClip = manager->GetAudioClip("BGM_Title");
    if (!title.AudioClip) return 6;
    manager->SetBgmFadeIn(title, 0.5f);

    // The backend writes in real time; wait for it by what it has written, not by a clock.
    std::error_code error;
    for (long frame = 0; frame < 200'000'000; ++frame) {
        scene.Frame(1.0 / 60);
        if (std::filesystem::file_size(file, error) >= wanted && !error) return 0;
        sched_yield();
    }
    return 4;
}

}  // namespace

// recorder FILE CONTENT_DIR SECONDS
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    stage::ResourcePath::SetRoot(argv[2]);
    int status = Record(argv[1], std::atof(argv[3]));
    // Leave without the library's clean-up at exit, which would close a device the game forgot
    // to close: the file must be complete once the scene is gone.
    std::fflush(nullptr);
    _exit(status);
}
