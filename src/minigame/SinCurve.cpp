/*
 * Maps a time to a point on a sine between two bounds: with bounds -3 and 3 and lifetime 2, time
 * 0.5 gives 3.
 */
#include "minigame/SinCurve.h"

#include <cmath>

SinCurve::SinCurve(float lifetime, float minp, float maxp) {
    SetSinCurvy(lifetime, minp, maxp);
}

void SinCurve::SetSinCurvy(float lifetime, float minp, float maxp) {
    MaxPos = maxp;
    MinPos = minp;
    lifeTime = lifetime;
}

float SinCurve::GetSinValue(float x) const {
    const float half = (MaxPos - MinPos) * 0.5f;
    return MinPos + half + std::sin((6.2831855f / lifeTime) * x) * half;
}
