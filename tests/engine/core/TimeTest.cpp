/*
 * Checks that the time scale slows or stops scaled time while unscaled time and realtime run on.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"

namespace stage {
namespace {

TEST(TimeTest, ScaleAffectsScaledTimeOnly) {
    Time time;
    time.BeginFrame(0.1, 0.1);
    time.SetTimeScale(0.5f);
    time.BeginFrame(0.1, 0.1);
    time.SetTimeScale(0);
    time.BeginFrame(0.1, 0.25);

    EXPECT_FLOAT_EQ(time.DeltaTime(), 0);
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.1f);
    // Scaled time sums 0.1, 0.05 and 0; realtime sums the second arguments, 0.1, 0.1 and 0.25.
    EXPECT_NEAR(time.TimeExact(), 0.15, 1e-12);
    EXPECT_NEAR(time.UnscaledTimeExact(), 0.3, 1e-12);
    EXPECT_NEAR(time.RealtimeExact(), 0.45, 1e-12);
    EXPECT_EQ(time.FrameCount(), 3u);
}

TEST(TimeDeathTest, NegativeScaleIsRefused) {
    Time time;
    EXPECT_DEATH(time.SetTimeScale(-1), "must be finite and >= 0");
}

}  // namespace
}  // namespace stage
