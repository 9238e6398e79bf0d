// A frame of exploration: the character walking back and forth through a room of 20 items and
// doors (every one of them touched and left on the way, by real Box2D trigger contacts), against
// the same room with the character standing still; heap allocations per frame for both. Run:
//   build/release/bench/explore/novels_explore_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "explore/CharacterControl.h"
#include "explore/PlaySpriteAnimation.h"
#include "explore/SceneItem.h"
#include "explore/SceneLink.h"
#include "explore/SceneSwitchManager.h"
#include "story/NovelsManager.h"

namespace {

using namespace stage;

constexpr double kDt = 1.0 / 60;
constexpr int kObjects = 20;
constexpr float kHalfRoom = 19;

AssetRef<Sprite> Pixel(uint8_t shade) {
    const uint8_t rgba[4] = {shade, shade, shade, 255};
    return AssetRef<Sprite>(Sprite::FromRgba(1, 1, rgba));
}

// One room as a story scene lays it out, made in code: its rig (damped, bounded), its camera
// target and borders, 20 items and doors along the walkable line, and the character.
struct Room {
    Room() {
        scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true});
        Input::Of(scene);
        TweenSystem::Of(scene);
        scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
        SceneObject& camera = scene.CreateObject("MainCamera");
        camera.GetTransform().SetPosition({0, 0, -10});
        camera.AddBehaviour<Camera>();

        SceneObject& root = scene.CreateObject("Scene_Bench");
        auto& switcher = root.AddBehaviour<SceneSwitchManager>();
        SceneObject& roomObject = scene.CreateObject("LiveRoom", &root);
        auto& room = roomObject.AddBehaviour<ScenePrefabs>();
        room.FollowObj = &scene.CreateObject("FollowObj", &roomObject);
        auto& rig = scene.CreateObject("CV_Cam", &roomObject).AddBehaviour<CameraRig>();
        rig.Follow = room.FollowObj;
        rig.Damping = 0.2f;
        rig.Bounds = CameraBounds{.Min = {-20, -5.4f}, .Max = {20, 5.4f}};
        room.CV_Cam = &rig;
        room.Border_Left = &scene.CreateObject("Border_Left", &roomObject);
        room.Border_Left->GetTransform().SetPosition({-kHalfRoom, 0, 0});
        room.Border_Right = &scene.CreateObject("Border_Right", &roomObject);
        room.Border_Right->GetTransform().SetPosition({kHalfRoom, 0, 0});
        switcher.SceneMap[ESceneType::LiveRoom] = &room;

        for (int i = 0; i < kObjects; ++i) {
            SceneObject& thing = scene.CreateObject("Thing", &roomObject);
            thing.GetTransform().SetPosition(
                {-kHalfRoom + 1 + i * (2 * kHalfRoom - 2) / (kObjects - 1), 0, 0});
            if (i % 2)
                thing.AddBehaviour<SceneLink>().TargeScene = ESceneType::LiveRoom;
            else
                thing.AddBehaviour<SceneItem>();
            auto& box = thing.AddBehaviour<BoxCollider2D>();
            box.IsTrigger = true;
            box.Size = {1.2f, 2};
            thing.AddBehaviour<SpriteDisplay>().SetSprite(Pixel(200));
        }

        SceneObject& walker = scene.CreateObject("Walker", &root);
        SceneObject& model = scene.CreateObject("Model", &walker);
        model.AddBehaviour<SpriteDisplay>();
        auto& anim = model.AddBehaviour<PlaySpriteAnimation>();
        for (auto [key, frames] : {std::pair{"idle", 2}, std::pair{"move", 4}}) {
            SpriteAnimationData& data = anim.Animations.emplace_back();
            data.Key = key;
            for (int f = 0; f < frames; ++f)
                data.Sprites.push_back(Pixel(uint8_t(40 * f)));
        }
        walker.AddBehaviour<Rigidbody2D>().BodyType = BodyType2D::Kinematic;
        auto& box = walker.AddBehaviour<BoxCollider2D>();
        box.IsTrigger = true;
        box.Size = {0.6f, 1.6f};
        character = &walker.AddBehaviour<CharacterControl>();
        character->Anim = &anim;
        character->Show = &model;
        character->MoveSpeed = 4;
        character->State = CharacterControl::EState::Move;
    }

    // One frame; a walking character turns at the room's ends.
    void Frame(bool walking) {
        const float x = character->GetTransform().Position().x;
        if (!walking)
            character->MoveInput = 0;
        else if (x >= kHalfRoom - 0.01f)
            character->MoveInput = -1;
        else if (x <= -kHalfRoom + 0.01f || character->MoveInput == 0)
            character->MoveInput = 1;
        scene.Frame(kDt);
    }

    Scene scene;
    CharacterControl* character = nullptr;
};

// Frames of one walk there and back: every contact of the room begun and ended twice.
constexpr int kRoundTrip = int(4 * kHalfRoom / 4 / kDt) + 10;

void Measure(benchmark::State& state, bool walking) {
    Room room;
    // Warm-up: a whole round trip, so that every list and queue has reached its size.
    for (int i = 0; i < kRoundTrip; ++i)
        room.Frame(true);
    const uint64_t before = HeapAllocations();
    for (auto _ : state)
        room.Frame(walking);
    state.counters["allocs_per_frame"] =
        double(HeapAllocations() - before) / double(state.iterations());
}

void BM_StandingFrame(benchmark::State& state) {
    Measure(state, false);
}
BENCHMARK(BM_StandingFrame);

void BM_WalkingFrame(benchmark::State& state) {
    Measure(state, true);
}
BENCHMARK(BM_WalkingFrame);

// Allocations over whole round trips counted apart from the timing loop, so that the figure
// covers every contact of the room however many iterations the timer picks.
void BM_WalkingRoundTrips(benchmark::State& state) {
    Room room;
    for (int i = 0; i < kRoundTrip; ++i)
        room.Frame(true);
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const uint64_t before = HeapAllocations();
        for (int i = 0; i < kRoundTrip; ++i)
            room.Frame(true);
        allocations += HeapAllocations() - before;
        frames += kRoundTrip;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["contacts_per_trip"] = 4 * kObjects;
}
BENCHMARK(BM_WalkingRoundTrips)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_WalkingFrame", "BM_StandingFrame"}});
}
