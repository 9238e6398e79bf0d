#pragma once

#include <cstdint>

namespace stage {

// A small seeded generator (xoshiro128**) so that a run with a given seed repeats exactly.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }

    void Seed(uint64_t seed) {
        // splitmix64 spreads any seed, 0 included, over the whole state.
        for (auto& word : _state) {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            word = uint32_t(z ^ (z >> 31));
        }
    }

    uint32_t Next() {
        uint32_t result = Rotl(_state[1] * 5, 7) * 9;
        uint32_t t = _state[1] << 9;
        _state[2] ^= _state[0];
        _state[3] ^= _state[1];
        _state[1] ^= _state[2];
        _state[0] ^= _state[3];
        _state[2] ^= t;
        _state[3] = Rotl(_state[3], 11);
        return result;
    }

    // A float in [0, 1).
    float Value() { return float(Next() >> 8) * (1.0f / 16777216.0f); }
    // A float in [min, max].
    float Range(float min, float max) { return min + (max - min) * Value(); }
    // An integer in [min, max), or min when the range is empty.
    int Range(int min, int max) {
        if (max <= min) return min;
        return min + int(Next() % uint32_t(max - min));
    }

private:
    static uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    uint32_t _state[4];
};

}  // namespace stage
