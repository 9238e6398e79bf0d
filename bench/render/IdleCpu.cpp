// CPU time of a window showing the full UI: some seconds with nothing changing, then as many
// with the dialog line typing one character a frame (a 200-character line, typed again and
// again), in one run. Run it under Xvfb (see idle-cpu.sh):
//   stage_render_idle [SECONDS]      (default 10)
// It prints the CPU seconds of each phase, the frames run and drawn, and the ratio.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/render/FullUI.h"
#include "engine/app/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"

using namespace stage;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Phase {
    double Cpu = 0;
    uint64_t Frames = 0, Drawn = 0;
};

// Runs the two phases on the wall clock and quits after the second.
class PhaseDriver : public Behaviour {
    STAGE_BEHAVIOUR(PhaseDriver, Behaviour)
public:
    double Seconds = 10;
    Text* Label = nullptr;  // lives as long as the scene: a borrow for the run
    Renderer* Screen = nullptr;
    Phase Idle, Changing;

protected:
    void Update() override {
        double now = GetScene().GetTime().RealtimeExact();
        if (_phase == 0) {
            // The first frames draw the screen and warm the caches; the idle phase starts after.
            if (now < 1) return;
            Begin();
            _phase = 1;
        }
        if (_phase == 1) {
            if (now < 1 + Seconds) return;
            End(Idle);
            Begin();
            _phase = 2;
        }
        if (_phase == 2) {
            if (now < 1 + 2 * Seconds) {
                TypeOne();
                return;
            }
            End(Changing);
            GetScene().Quit();
            _phase = 3;
        }
    }

private:
    void TypeOne() {
        static constexpr std::string_view kSentence = "我们沿着河边慢慢地走着，she said nothing. ";
        if (_typed.size() >= 400) _typed.clear();
        size_t at = _typed.size() % kSentence.size();
        size_t length = uint8_t(kSentence[at]) >= 0xE0 ? 3 : 1;
        _typed += kSentence.substr(at, length);
        Label->SetText(_typed);
    }

    void Begin() {
        _cpu = CpuSeconds();
        _frames = GetScene().GetTime().FrameCount();
        _drawn = Screen->FramesPresented();
    }
    void End(Phase& phase) {
        phase.Cpu = CpuSeconds() - _cpu;
        phase.Frames = GetScene().GetTime().FrameCount() - _frames;
        phase.Drawn = Screen->FramesPresented() - _drawn;
    }

    int _phase = 0;
    double _cpu = 0;
    uint64_t _frames = 0, _drawn = 0;
    std::string _typed;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    if (!Renderer::DisplayProblem().empty()) {
        std::fprintf(stderr, "stage_render_idle needs a display: run it under xvfb-run\n");
        return 1;
    }
    // The window as the game opens it: its events pumped into the input layer and the UI's
    // events every frame; no sound, which is not what is measured.
    Platform platform(
        {.Display = PlatformDisplay::Window, .Title = "idle", .Audio = PlatformAudio::None});
    Scene& scene = platform.GetScene();
    Text& label = BuildFullUI(scene);
    auto& driver = scene.CreateObject("Driver").AddBehaviour<PhaseDriver>();
    driver.Seconds = seconds;
    driver.Label = &label;
    driver.Screen = &platform.GetRenderer();
    platform.Run();

    auto print = [](const char* name, const Phase& phase) {
        std::printf("%-9s cpu %.3f s  frames %llu  drawn %llu\n", name, phase.Cpu,
                    (unsigned long long)phase.Frames, (unsigned long long)phase.Drawn);
    };
    print("idle", driver.Idle);
    print("typing", driver.Changing);
    std::printf("idle / typing cpu: %.3f\n",
                driver.Changing.Cpu > 0 ? driver.Idle.Cpu / driver.Changing.Cpu : 0.0);
    return 0;
}
