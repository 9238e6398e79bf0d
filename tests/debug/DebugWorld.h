#pragma once

// A world for the debug tools: the game's real content (the panel's template, the boot
// templates), a save database of the test's own, audio on a loopback device, the input layer and
// the UI event system, and the log. Frames run with a fixed delta.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debug/DebugPanel.h"
#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenPoint.h"
#include "game/GlobalConfig.h"
#include "game/SaveConfig.h"
#include "game/SaveManager.h"
#include "story/NovelsConfig.h"
#include "tests/support/GameWorld.h"

namespace debugtest {

constexpr double kDt = 1.0 / 20;

class DebugWorld : public testsupport::SceneWorld {
protected:
    DebugWorld() : SceneWorld("novels-debug", "content", kDt) {}

    void SetUp() override {
        SceneWorld::SetUp();
        MakeScene();
    }

    // A finger's tap at the centre of an object: down in the next frame, lifted (clicking what
    // it is over) in the frame after.
    void Tap(const stage::SceneObject& object) {
        SceneWorld::Tap(object);
        Frames(2);
    }
};

}  // namespace debugtest
