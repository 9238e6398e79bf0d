#pragma once

// The sideways sway of one rising phase: a sine over one period of lifeTime that starts at the
// middle of [MinPos, MaxPos] and rises first. A plain value the manager makes for itself.
class SinCurve {
public:
    float lifeTime = 0;
    float MaxPos = 0;
    float MinPos = 0;

    SinCurve() = default;
    SinCurve(float lifetime, float minp, float maxp);

    void SetSinCurvy(float lifetime, float minp, float maxp);
    // MinPos + half + sin(2 pi / lifeTime * x) * half, with half = (MaxPos - MinPos) / 2, all in
    // 32-bit floats (2 pi as the float 6.2831855).
    float GetSinValue(float x) const;
};
