/*
 * Makes Tickables whose Tick only clobbers memory, returned through the interface alone.
 */
#include "bench/core/Baseline.h"

#include <benchmark/benchmark.h>

namespace {
struct EmptyTick : Tickable {
    void Tick() override { benchmark::ClobberMemory(); }
};
}  // namespace

std::unique_ptr<Tickable> MakeTickable() {
    return std::make_unique<EmptyTick>();
}
