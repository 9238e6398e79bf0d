#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/AudioManager.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "foundation/GameHelper.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

namespace audiotest {

// An exact binary fraction, so that real time, finish times and fade times add up without
// rounding: 16 frames are one second.
constexpr double kDt = 0.0625;

// A scene with audio and tweens and the manager built from the game's own template, as boot
// builds it.
class ManagerWorld {
public:
    explicit ManagerWorld(stage::AudioDef def = {}) {
        audio = &scene.AddSystem<stage::Audio>(scene, std::move(def));
        stage::TweenSystem::Of(scene);
        manager = GameHelper::Alloc<AudioManager>("Prefabs/Base/AudioManager");
        EXPECT_NE(manager, nullptr) << log.All();
        EXPECT_EQ(log.Count(stage::LogKind::Error), 0) << log.All();
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }
    float Now() const { return scene.GetTime().RealtimeSinceStartup(); }

    // The recorded lines outlive the scene's last words.
    testsupport::LogCapture log;
    stage::Scene scene;
    stage::Audio* audio = nullptr;
    AudioManager* manager = nullptr;
};

inline AudioClipData Record(std::shared_ptr<stage::AudioClip> clip, float volume = 1) {
    AudioClipData data;
    data.AudioClip = std::move(clip);
    data.Volume = volume;
    return data;
}

// Seconds as whole frames of kDt.
constexpr int FramesOf(double seconds) {
    return int(seconds / kDt + 0.5);
}

}  // namespace audiotest
