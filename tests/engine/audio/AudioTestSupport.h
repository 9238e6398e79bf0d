#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace stage::testing {

// A sine tone made in code: loud enough to be found in a mix, `seconds` long.
inline std::shared_ptr<AudioClip> Tone(std::string name, double seconds, double frequency = 440,
                                       int rate = 22050) {
    std::vector<int16_t> samples(size_t(std::lround(seconds * rate)));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(12000 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return AudioClip::FromSamples(std::move(name), rate, 1, std::move(samples));
}

// Root mean square of one channel of interleaved frames [from, to).
inline double Rms(std::span<const float> interleaved, int channels, int channel, size_t from,
                  size_t to) {
    double sum = 0;
    size_t count = 0;
    for (size_t frame = from; frame < to && frame * channels < interleaved.size(); ++frame) {
        double sample = interleaved[frame * channels + size_t(channel)];
        sum += sample * sample;
        ++count;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

}  // namespace stage::testing
