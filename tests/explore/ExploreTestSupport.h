#pragma once

// What the exploration tests share: the fixture's probe command and the frame arithmetic of a
// fixed delta of 1/64 s.

#include <string>
#include <vector>

#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "story/INovelsSet.h"

namespace exploretest {

constexpr double kDt = 1.0 / 64;

// Frames of kDt that `seconds` take, rounded to the nearest frame.
constexpr int FramesOf(double seconds) {
    return int(seconds / kDt + 0.5);
}
// The frames a routine's wait of `seconds` takes: it resumes in the first frame at or after it.
constexpr int WaitFrames(double seconds) {
    int frames = int(seconds / kDt);
    return frames * kDt < seconds - 1e-9 ? frames + 1 : frames;
}
// The door sequence's four waits.
constexpr int kDoorFrames = WaitFrames(0.3) + WaitFrames(0.1) + WaitFrames(0.3) + WaitFrames(0.3);

// The story command of the fixture's item sections: logs "NAME started" and "NAME ended" around
// a wait of Seconds.
class ProbeCommand : public INovelsSet {
public:
    std::string Name;
    float Seconds = 0;

    static inline std::vector<std::string> Log;

    stage::Routine Run() const override {
        std::string name = Name;
        Log.push_back(name + " started");
        co_await stage::Seconds(Seconds);
        Log.push_back(name + " ended");
    }

    STAGE_RECORD(ProbeCommand, INovelsSet) {
        STAGE_FIELD(Name);
        STAGE_FIELD(Seconds);
    }
};

}  // namespace exploretest
