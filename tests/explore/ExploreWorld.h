#pragma once

// A world for exploration: the fixture story scene "EventScene/Scene_Test" under
// tests/explore/fixtures (two rooms side by side, doors between them, items, a walking character
// and a story-scene character), a story runner to host the character's routine, real Box2D
// trigger contacts, tweens, the input layer and a headless renderer that places the main camera.
// Frames run with a fixed delta of 1/64 s, and the physics steps once per frame, so contacts
// begin in the frame after the character reaches an object.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "explore/CharacterControl.h"
#include "explore/CharaterData.h"
#include "explore/SceneItem.h"
#include "explore/SceneLink.h"
#include "explore/SceneSwitchManager.h"
#include "game/Transcript.h"
#include "story/INovelsSet.h"
#include "story/NovelsManager.h"
#include "tests/explore/ExploreTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace exploretest {

class ExploreWorld : public testing::Test {
protected:
    void SetUp() override {
        root_ = std::make_unique<testsupport::ScopedResourceRoot>("tests/explore/fixtures");
        ProbeCommand::Log.clear();
        CharaterData::CollectItemCount = 0;
        CharaterData::IsExplore = false;
        scene = std::make_unique<stage::Scene>();
        scene->AddSystem<stage::Renderer>(*scene, stage::RendererDef{.Headless = true});
        input = &stage::Input::Of(*scene);
        stage::TweenSystem::Of(*scene);
        stage::Physics2D::Get(*scene).Settings().FixedStep = float(kDt);
        auto out = std::make_unique<std::ostringstream>();
        transcript = out.get();
        scene->AddSystem<Transcript>(*scene, std::move(out));
    }
    void TearDown() override {
        scene.reset();
        root_.reset();
    }

    // The story runner, then the story scene (so that the character finds the runner).
    void Load(bool withRunner = true) {
        if (withRunner)
            runner = &scene->CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
        root = stage::Template::Instantiate("EventScene/Scene_Test", *scene);
        ASSERT_NE(root, nullptr) << problems.All();
        walker = &Find("Stage/Walker").Get<CharacterControl>()->Object();
        switcher = SceneSwitchManager::Instance();
        ASSERT_NE(switcher, nullptr);
        Frames(1);
    }

    stage::SceneObject& Find(std::string_view path) const {
        stage::Transform* found = root->GetTransform().Find(path);
        EXPECT_NE(found, nullptr) << path;
        return found->Object();
    }
    CharacterControl& Character() const { return *walker->Get<CharacterControl>(); }
    float X() const { return walker->GetTransform().Position().x; }
    // Puts the character at x, and lets the physics find what it touches there.
    void PlaceAt(float x) {
        walker->GetTransform().SetPosition({x, 0, 0});
        Frames(2);
    }
    const SpriteAnimationData* Playing() const {
        return Find("Stage/Walker/Model").Get<PlaySpriteAnimation>()->CurrentAnimation();
    }
    bool FacesRight() const {
        return Find("Stage/Walker/Model").Get<stage::SpriteDisplay>()->FlipX();
    }
    float MaskAlpha() const { return switcher->Mask->Alpha(); }
    std::string LiveRig() const {
        stage::CameraRig* live = stage::CameraRig::Live(*scene);
        return live ? live->Object().Parent()->Name() : "none";
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Frame(kDt);
    }
    void Seconds(double seconds) { Frames(FramesOf(seconds)); }
    // Frames until `done` holds (at most `limit`); how many it took.
    template <typename Done>
    int FramesUntil(Done done, int limit = 2000) {
        int frames = 0;
        while (!done() && frames < limit) {
            scene->Frame(kDt);
            ++frames;
        }
        return frames;
    }
    // The transcript's lines so far that name `event`.
    std::vector<std::string> Events(std::string_view event) const {
        std::vector<std::string> found;
        std::istringstream lines(transcript->str());
        std::string needle = "\"event\":\"" + std::string(event) + "\"";
        for (std::string line; std::getline(lines, line);)
            if (line.find(needle) != std::string::npos)
                found.push_back(line.substr(line.find(needle)));
        return found;
    }

    testsupport::LogCapture problems;
    std::unique_ptr<testsupport::ScopedResourceRoot> root_;
    std::unique_ptr<stage::Scene> scene;
    stage::Input* input = nullptr;
    std::ostringstream* transcript = nullptr;
    NovelsManager* runner = nullptr;
    stage::SceneObject* root = nullptr;
    stage::SceneObject* walker = nullptr;
    SceneSwitchManager* switcher = nullptr;
};

}  // namespace exploretest
