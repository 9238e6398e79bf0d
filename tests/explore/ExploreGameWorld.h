#pragma once

// The game booted on the exploration fixtures (tests/explore/fixtures): a small UI root, audio
// manager, title panel and a story panel with the move and confirm buttons, from the fixture's
// start scene, with the story scene "EventScene/Scene_Test" to load. A save database of the
// test's own, audio on a loopback device, tweens, the UI event system, a headless renderer and
// a transcript. Frames run with a fixed delta of 1/64 s and the physics steps once per frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "engine/store/StorePath.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenPoint.h"
#include "explore/CharacterControl.h"
#include "explore/CharaterData.h"
#include "explore/SceneSwitchManager.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story_ui/UINovelsPanel.h"
#include "tests/explore/ExploreTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace exploretest {

class ExploreGameWorld : public testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<testsupport::TempFolder>("novels-explore");
        root_ = std::make_unique<testsupport::ScopedResourceRoot>("tests/explore/fixtures");
        stage::SetStorePath(*folder / "save.db");
        ResetSingletons();
        ProbeCommand::Log.clear();
        CharaterData::CollectItemCount = 0;
        CharaterData::IsExplore = false;
    }
    void TearDown() override {
        scene.reset();
        ResetSingletons();
        root_.reset();
        stage::SetStorePath({});
        folder.reset();
    }
    static void ResetSingletons() {
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        NovelsConfig::SetInstance(nullptr);
    }

    // Builds the start scene; the game boots while it is built. With `story` false the story has
    // no chapters, so the title's runner plays nothing and commands are run by hand on it.
    void Boot(bool story) {
        if (!story) NovelsConfig::SetInstance(std::make_shared<NovelsConfig>());
        scene = std::make_unique<stage::Scene>();
        scene->AddSystem<stage::Renderer>(*scene, stage::RendererDef{.Headless = true});
        stage::Input& input = stage::Input::Of(*scene);
        input.SetScreenSize({1920, 1080});
        stage::EventSystem::Of(*scene);
        scene->AddSystem<stage::Audio>(*scene,
                                       stage::AudioDef{.Output = stage::AudioOutput::Loopback});
        stage::TweenSystem::Of(*scene);
        stage::Physics2D::Get(*scene).Settings().FixedStep = float(kDt);
        auto out = std::make_unique<std::ostringstream>();
        written = out.get();
        scene->AddSystem<Transcript>(*scene, std::move(out));
        ASSERT_NE(stage::Template::Instantiate(GameManager::StartScenePath, *scene), nullptr)
            << problems.All();
        game = GameManager::Instance();
        ASSERT_NE(game, nullptr);
        ASSERT_NE(UINovelsPanel::Instance(), nullptr) << problems.All();
    }

    UINovelsPanel& Panel() const { return *UINovelsPanel::Instance(); }
    NovelsManager& Runner() const { return *NovelsManager::Instance(); }
    float BlackAlpha() const { return Panel().CanvasGroup_Black->Alpha(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Frame(kDt);
    }
    void Seconds(double seconds) { Frames(FramesOf(seconds)); }
    template <typename Done>
    int FramesUntil(Done done, int limit = 64 * 120) {
        int frames = 0;
        while (!done() && frames < limit) {
            scene->Frame(kDt);
            ++frames;
        }
        return frames;
    }

    // A finger on an object's centre: down in the next frame; Lift() takes it off.
    void Press(const stage::SceneObject& object) {
        std::optional<stage::Vec2> at = stage::ScreenCenterOf(object);
        ASSERT_TRUE(at) << object.Name() << " has no on-screen rect";
        _pressedAt = *at;
        stage::Input::Of(*scene).Feed(stage::InputEvent::TouchDown(1, *at));
    }
    void Lift() { stage::Input::Of(*scene).Feed(stage::InputEvent::TouchUp(1, _pressedAt)); }
    void Tap(const stage::SceneObject& object) {
        Press(object);
        Lift();
    }

    // The transcript's events so far, from their "event" key on.
    std::vector<std::string> Events() const {
        std::vector<std::string> found;
        std::istringstream lines(written->str());
        for (std::string line; std::getline(lines, line);)
            found.push_back(line.substr(line.find("\"event\"")));
        return found;
    }

    testsupport::LogCapture problems;
    std::unique_ptr<testsupport::TempFolder> folder;
    std::unique_ptr<testsupport::ScopedResourceRoot> root_;
    std::unique_ptr<stage::Scene> scene;
    std::ostringstream* written = nullptr;
    GameManager* game = nullptr;

private:
    stage::Vec2 _pressedAt;
};

}  // namespace exploretest
