#pragma once

#include <memory>

// The baseline of the frame benchmark: objects behind an interface, made in another translation
// unit so that the compiler cannot see their type and must make real virtual calls.
struct Tickable {
    virtual ~Tickable() = default;
    virtual void Tick() = 0;
};

std::unique_ptr<Tickable> MakeTickable();
