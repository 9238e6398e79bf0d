/*
 * Turns linear progress into eased progress, with one closed-form curve per Ease value and no
 * stored state.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

#include "engine/core/Math.h"

namespace stage {

float Evaluate(Ease ease, float t) {
    // Progress outside 0..1 is held at the ends, so an input of 1.2 gives the end value.
    t = Clamp01(t);
    constexpr float pi = std::numbers::pi_v<float>;
    // The overshoot of the Back curves: about 10%.
    constexpr float back = 1.70158f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            // The two halves mirror each other and meet at 0.5: t 0.25 gives 0.0625, t 0.75 gives
            // 0.9375.
            if (t < 0.5f) return 4 * t * t * t;
            float u = 1 - t;
            return 1 - 4 * u * u * u;
        }
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(t * pi)) / 2;
        case Ease::InBack:
            // Dips below 0 first: t 0.5 gives about -0.088.
            return t * t * ((back + 1) * t - back);
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + u * u * ((back + 1) * u + back);
        }
    }
    // Reached only by a value that is no enumerator; it eases linearly.
    return t;
}

}  // namespace stage
