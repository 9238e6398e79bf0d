// Plays a tone on the default OpenAL device until `file` (which the device is recording, with
// OpenAL Soft's wave backend) holds a quarter of a second of it, then quits like the game does:
// the scene goes, and with it the Audio system, which closes the device.
#include <sched.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <system_error>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace {

// 0 once the recording holds what it should, 3 with no device, 4 when it never grew.
int Record(const std::filesystem::path& file) {
    using namespace stage;
    // A quarter of a second of 44.1 kHz stereo float, past the header.
    constexpr std::uintmax_t kWanted = 100 + 44100 / 4 * 2 * 4;

    Scene scene;
    Audio& audio = scene.AddSystem<Audio>(scene);
    if (!audio.HasDevice()) return 3;
    scene.CreateObject("Ear").AddBehaviour<AudioListener>();
    auto& source = scene.CreateObject("Speaker").AddBehaviour<AudioSource>();
    source.Clip = testing::Tone("Tone", 0.5);
    source.Loop = true;
    source.Play();

    // The backend writes in real time; wait for it by what it has written, not by a clock.
    std::error_code error;
    for (long frame = 0; frame < 200'000'000; ++frame) {
        scene.Frame(1.0 / 60);
        if (std::filesystem::file_size(file, error) >= kWanted && !error) return 0;
        sched_yield();
    }
    return 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int status = Record(argv[1]);
    // Leave without the library's own clean-up at exit, which would close a device that the
    // game forgot to close: the file must already be complete when the scene is gone.
    std::fflush(nullptr);
    _exit(status);
}
