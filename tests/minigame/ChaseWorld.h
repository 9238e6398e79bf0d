#pragma once

// A world for the chase: the manager, its controller and two actors on kinematic Box2D bodies,
// built from a small template ("Chase", written below) in a temporary resource root that also
// holds the tuning "MiniGame/MiniGameData". Frames run with a fixed delta of 1/64 s and the
// physics steps once per frame, so a velocity written in a frame's update moves its body by
// velocity / 64 in the next frame's physics step.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Json.h"
#include "engine/data/Template.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "minigame/MiniGameConfigData.h"
#include "minigame/MiniGameData.h"
#include "minigame/MiniGameManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace chasetest {

constexpr double kDt = 1.0 / 64;

// A tuning that keeps the chase going for a long time: tests change what they look at.
inline stage::Json Tuning() {
    return {{"$type", "MiniGameData"},
            {"MainPlayerInitSpeed", {0, 1}},
            {"ChasePlayerInitSpeed", {0, 1}},
            {"GameFinishHeightY", 1000},
            {"MaxSpeedX", 3},
            {"SpeedXIncreaceRate", 0},
            {"TriggerUprisingDistanceX", 0},
            {"CloseXDistance", 0},
            {"UprisingTime", 2},
            {"UprisingSpeedChangeDelta", 0.5},
            {"MaxUprisingSpeed", 2},
            {"FallDownTime", 0},
            {"SurgeLifeTime", 0},
            {"FallDownToIdleTime", 0},
            {"FallDownPlayerSppedDecreaceRate", 2},
            {"ChasePlayerSppedDecreaceRate", 1},
            {"MaxFallDownSpeed", -3},
            {"MaxChaseSpeed", -4},
            {"SpeedYSetSameDistance", 1}};
}

// The second actor carries _reverse: the two sway in opposite directions.
inline constexpr const char* kChaseTemplate = R"({"$type": "Template", "Root": {
  "Name": "Chase",
  "Behaviours": [{"$type": "MiniGameManager",
    "_controller": {"$ref": "Controller", "type": "GamePlayController"},
    "_mainActor": {"$ref": "Main", "type": "PlayerActor"},
    "_secondActor": {"$ref": "Second", "type": "PlayerActor"}}],
  "Children": [
    {"Name": "Controller", "Behaviours": [{"$type": "GamePlayController"}]},
    {"Name": "Main", "Active": false, "Transform": {"Position": [1, 0, 0]},
     "Behaviours": [{"$type": "Rigidbody2D", "BodyType": "Kinematic"},
                    {"$type": "PlayerActor", "_rigid": {"$ref": "Main", "type": "Rigidbody2D"}}]},
    {"Name": "Second", "Active": false, "Transform": {"Position": [-1, 2, 0]},
     "Behaviours": [{"$type": "Rigidbody2D", "BodyType": "Kinematic"},
                    {"$type": "PlayerActor", "_reverse": true,
                     "_rigid": {"$ref": "Second", "type": "Rigidbody2D"}}]}]}})";

class ChaseWorld : public testing::Test {
protected:
    void SetUp() override {
        MiniGameData::SetInstance(nullptr);
        MiniGameConfigData::GameEnd = false;
        files.Write("Chase.json", kChaseTemplate);
    }
    void TearDown() override {
        scene.reset();
        MiniGameData::SetInstance(nullptr);
        MiniGameConfigData::GameEnd = false;
    }

    void WriteTuning(const stage::Json& tuning) {
        files.Write("MiniGame/MiniGameData.json", tuning.dump());
    }
    // The chase's scene, before any frame has run.
    void Build() {
        scene = std::make_unique<stage::Scene>();
        MakeSystems();
        root = stage::Template::Instantiate("Chase", *scene);
        ASSERT_NE(root, nullptr) << log.All();
        manager = root->Get<MiniGameManager>();
        main = Find("Main").Get<PlayerActor>();
        second = Find("Second").Get<PlayerActor>();
        controller = Find("Controller").Get<GamePlayController>();
    }
    // What the scene needs besides the physics and the input (a transcript).
    virtual void MakeSystems() {
        stage::Physics2D::Get(*scene).Settings().FixedStep = float(kDt);
        input = &stage::Input::Of(*scene);
    }

    stage::SceneObject& Find(std::string_view path) const {
        stage::Transform* found = root->GetTransform().Find(path);
        EXPECT_NE(found, nullptr) << path;
        return found->Object();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Frame(kDt);
    }
    // Frames until `done` holds (at most `limit`); how many it took.
    template <typename Done>
    int FramesUntil(Done done, int limit = 20000) {
        int frames = 0;
        while (!done() && frames < limit) {
            scene->Frame(kDt);
            ++frames;
        }
        return frames;
    }
    // Puts an actor at a height with a velocity, as the next physics step will find it.
    static void Place(PlayerActor& actor, float y, float vy) {
        stage::Transform& transform = actor.GetTransform();
        transform.SetPosition({transform.Position().x, y, 0});
        actor.Object().Get<stage::Rigidbody2D>()->SetVelocity({0, vy});
    }

    testsupport::LogCapture log;
    testsupport::TempResourceRoot files{"novels-chase"};
    std::unique_ptr<stage::Scene> scene;
    stage::Input* input = nullptr;
    stage::SceneObject* root = nullptr;
    MiniGameManager* manager = nullptr;
    PlayerActor* main = nullptr;
    PlayerActor* second = nullptr;
    GamePlayController* controller = nullptr;
};

}  // namespace chasetest
