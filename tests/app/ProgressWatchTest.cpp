// The autoplay's stuck rule: a story is stuck after 30 s of game time in which nothing of what
// shows progress changed, and any one of them moving keeps it going.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/AutoPlay.h"

namespace {

TEST(ProgressWatchTest, AnyOneSignOfProgressKeepsTheStoryGoingAndNoneForThirtySecondsIsStuck) {
    using Sample = ProgressWatch::Sample;
    struct Case {
        std::string name;
        // The sample at `t` seconds, taken every quarter of a second.
        std::function<Sample(double t)> at;
        bool stuck;
    };
    const auto still = [](double) {
        return Sample{.Events = 3, .Timeline = 2.0, .Movers = {{1, 0}}};
    };
    const Case cases[] = {
        {"nothing changes", still, true},
        {"an event now and then", [](double t) { return Sample{.Events = int64_t(t / 20)}; },
         false},
        {"the timeline plays", [](double t) { return Sample{.Timeline = t}; }, false},
        {"the character walks",
         [](double t) {
             return Sample{.Movers = {{float(t) * 0.1f, 0}}};
         },
         false},
        {"a chase actor rises behind a still one",
         [](double t) {
             return Sample{.Movers = {{0, 0}, {0, float(t)}}};
         },
         false},
        {"the timeline appears and goes",
         [](double t) {
             Sample s;
             if (int(t / 25) % 2 == 1) s.Timeline = 0;
             return s;
         },
         false},
        {"the timeline stands paused", [](double) { return Sample{.Timeline = 8.2}; }, true},
    };
    for (const Case& c : cases) {
        ProgressWatch watch(30);
        double stuckAt = -1;
        for (int step = 0; step <= 4 * 120 && stuckAt < 0; ++step) {
            const double t = step * 0.25;
            if (watch.Stuck(t, c.at(t))) stuckAt = t;
        }
        if (c.stuck) {
            // The first sample is the start; 30 s later with nothing new, it is stuck.
            EXPECT_DOUBLE_EQ(stuckAt, 30) << c.name;
        } else {
            EXPECT_LT(stuckAt, 0) << c.name << " was taken as stuck at " << stuckAt;
        }
    }
}

}  // namespace
