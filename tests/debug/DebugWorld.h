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
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace debugtest {

constexpr double kDt = 1.0 / 20;

class DebugWorld : public testing::Test {
protected:
    void SetUp() override {
        stage::SetStorePath(database);
        ResetSingletons();
        scene = std::make_unique<stage::Scene>();
        scene->AddSystem<stage::Audio>(*scene,
                                       stage::AudioDef{.Output = stage::AudioOutput::Loopback});
        stage::Input::Of(*scene);
        stage::EventSystem::Of(*scene);
        stage::TweenSystem::Of(*scene);
    }

    void TearDown() override {
        scene.reset();
        ResetSingletons();
        stage::SetStorePath({});
    }

    static void ResetSingletons() {
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        NovelsConfig::SetInstance(nullptr);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Frame(kDt);
    }

    // A finger's tap at the centre of an object: down in the next frame, lifted (clicking what
    // it is over) in the frame after.
    void Tap(const stage::SceneObject& object) {
        std::optional<stage::Vec2> at = stage::ScreenCenterOf(object);
        ASSERT_TRUE(at) << object.Name() << " has no on-screen rect";
        stage::Input& input = stage::Input::Of(*scene);
        input.Feed(stage::InputEvent::TouchDown(_nextTouch, *at));
        input.Feed(stage::InputEvent::TouchUp(_nextTouch, *at));
        ++_nextTouch;
        Frames(2);
    }

    // A key pressed and let go: down in the next frame, up in the frame after.
    void Key(const char* name) {
        const stage::Key key = stage::Key::FromName(name);
        stage::Input& input = stage::Input::Of(*scene);
        input.Feed(stage::InputEvent::KeyDown(key));
        input.Feed(stage::InputEvent::KeyUp(key));
        Frames(2);
    }

    // The record as the store holds it now, once every write asked for has landed; none when
    // it holds no record.
    std::optional<SaveConfig> StoredRecord() {
        if (SaveManager::HasInstance()) SaveManager::Instance()->WaitForWrites();
        stage::StoreOpenResult opened = stage::KeyValueStore::Open(database);
        if (!opened.Store) return std::nullopt;
        std::optional<std::string> text = opened.Store->Get(SaveManager::SaveKey);
        if (!text) return std::nullopt;
        std::vector<std::string> problems;
        return SaveConfig::FromJson(*text, SaveConfig{}, problems);
    }

    // What the log said that was not a plain message.
    std::vector<std::string> Logged() const {
        return log.Messages({stage::LogKind::Warning, stage::LogKind::Error, stage::LogKind::Assert,
                             stage::LogKind::Exception});
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder{"novels-debug"};
    std::filesystem::path database = folder / "save.db";
    testsupport::ScopedResourceRoot resourceRoot{"content"};
    std::unique_ptr<stage::Scene> scene;

private:
    int64_t _nextTouch = 1;
};

}  // namespace debugtest
