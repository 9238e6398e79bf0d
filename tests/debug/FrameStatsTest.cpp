// The live line's figures: the frames of the last second, and the line they make.
#include <gtest/gtest.h>

#include <string>

#include "debug/DebugStatsLine.h"
#include "debug/FrameProbe.h"

namespace {

// Only the frames that ended within the last second count: one that ended exactly a second
// ago is out, and one past the given time (a summary asked for the past) too.
TEST(FrameStatsTest, SummarisesTheFramesOfTheLastSecond) {
    FrameStats stats;
    stats.Add(0.5, 0.040, true);  // out of every window below
    stats.Add(1.0, 0.002, false);
    stats.Add(1.5, 0.004, true);
    stats.Add(1.9, 0.012, true);
    stats.Add(2.2, 0.030, false);

    struct Case {
        double now;
        int frames;
        double mean, worst;
        int drawn;
    };
    const Case cases[] = {
        {2.0, 2, 0.008, 0.012, 2},  // 1.0 ended exactly a second before
        {2.2, 3, 0.046 / 3, 0.030, 2},
        {1.95, 3, 0.006, 0.012, 2},  // 2.2 is yet to come
        {9.0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        FrameStats::Summary summary = stats.Over(c.now);
        EXPECT_EQ(summary.Frames, c.frames);
        EXPECT_NEAR(summary.MeanSeconds, c.mean, 1e-12);
        EXPECT_DOUBLE_EQ(summary.WorstSeconds, c.worst);
        EXPECT_EQ(summary.Drawn, c.drawn);
    }
}

// The ring keeps the newest frames when more come than it holds.
TEST(FrameStatsTest, KeepsTheNewestFramesWhenTheRingIsFull) {
    FrameStats stats;
    const size_t count = FrameStats::Capacity + 10;
    for (size_t i = 0; i < count; ++i)
        stats.Add(1 + double(i) / double(count), i + 1 == count ? 0.5 : 0.001, true);
    FrameStats::Summary summary = stats.Over(2.0);
    EXPECT_EQ(summary.Frames, int(FrameStats::Capacity));
    EXPECT_DOUBLE_EQ(summary.WorstSeconds, 0.5);
}

TEST(FrameStatsTest, TheLineReadsTheFigures) {
    struct Case {
        DebugStatsLine::Figures figures;
        std::string line;
    };
    const Case cases[] = {
        {{.Frames = {.Frames = 60, .MeanSeconds = 0.00412, .WorstSeconds = 0.0163, .Drawn = 58},
          .HeapBytes = 12 * 1024 * 1024 + 300 * 1024,
          .Objects = 845},
         "frame 4.12 ms \xc2\xb7 worst 16.30 ms\ndrawn 58/s \xc2\xb7 heap 12.3 MB \xc2\xb7 845 "
         "objects"},
        {{.Frames = {}, .HeapBytes = 0, .Objects = 3},
         "frame -- ms \xc2\xb7 worst -- ms\ndrawn 0/s \xc2\xb7 heap 0.0 MB \xc2\xb7 3 objects"},
    };
    for (const Case& c : cases) {
        char out[192];
        const size_t length = DebugStatsLine::Format(c.figures, out, sizeof out);
        EXPECT_EQ(std::string(out, length), c.line);
    }
    // A buffer too small cuts the line, never past its end.
    char small[8];
    EXPECT_EQ(DebugStatsLine::Format(cases[0].figures, small, sizeof small), 7u);
    EXPECT_EQ(std::string(small), "frame 4");
}

}  // namespace
