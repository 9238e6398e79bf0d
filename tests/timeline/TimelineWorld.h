#pragma once

// A small story-scene world for the timeline's clips: a scene driven with a fixed delta, a story
// runner, a character "Mira" with sprite animations (Idle, the default, and Wave), an effect
// "LampFx" whose bursts fly one spark each towards a far lamp (so every spark stays in flight
// and CacheList counts the sparks fired), a tween "BoatTween" that only plays when asked, and a
// timeline player "Timeline" that holds them as exposed references of those names and binds the
// track "Story" to the runner's object and "Scene" to an object "Receiver" (when a test makes
// one).
//
// Dialogue plays through a node player of the test's own (NovelsNodeData::SetPlayer): each
// line is written to Lines() as "Str" when it starts and takes its LeaveWait in seconds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/FXEmissionAbsorb.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Config.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TimelinePlayer.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"
#include "explore/PlaySpriteAnimation.h"
#include "story/NovelsContent.h"
#include "story/NovelsManager.h"
#include "story/NovelsNodeData.h"
#include "tests/support/LogCapture.h"

namespace timelinetest {

class TimelineWorld : public testing::Test {
protected:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override {
        Lines().clear();
        Novels::NovelsNodeData::SetPlayer(&PlayLines);
        stage::TweenSystem::Of(scene);
        stage::AnimatorSystem::Of(scene);
        runner = &scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();

        stage::SceneObject& mira = scene.CreateObject("Mira");
        mira.AddBehaviour<stage::SpriteDisplay>();
        mira.SetActive(false);
        sprite = &mira.AddBehaviour<PlaySpriteAnimation>();
        sprite->Animations.push_back(Animation("Idle", 2));
        sprite->Animations.push_back(Animation("Wave", 40));
        sprite->DefaultName = "Idle";
        sprite->IsLoop = true;
        sprite->IsAwakePlay = true;
        mira.SetActive(true);

        stage::SceneObject& spark = scene.CreateObject("Spark");
        spark.SetActive(false);
        stage::SceneObject& lamp = scene.CreateObject("Lamp");
        lamp.GetTransform().SetPosition({1000, 0, 0});
        fx = &scene.CreateObject("LampFx").AddBehaviour<FXEmissionAbsorb>();
        fx->EmitObj = &spark;
        fx->Target = &lamp;

        stage::SceneObject& boat = scene.CreateObject("Boat");
        boat.SetActive(false);
        tween = &boat.AddBehaviour<stage::TweenAnimation>();
        tween->AutoPlay = false;
        tween->Animated = stage::TweenAnimation::Property::Position;
        tween->To = {5, 0, 0};
        tween->Duration = 2;
        boat.SetActive(true);
    }
    void TearDown() override { Novels::NovelsNodeData::SetPlayer(nullptr); }

    // A timeline read from text as the loader reads a file; its problems fail the test.
    static std::shared_ptr<stage::Timeline> Parse(std::string_view json) {
        std::vector<stage::DataError> errors;
        auto timeline = stage::ConfigAssets::Parse<stage::Timeline>(json, "test.json", errors);
        if (timeline) timeline->Validate("test.json", errors);
        for (const stage::DataError& error : errors)
            ADD_FAILURE() << error.Text();
        return timeline;
    }

    // The player "Timeline", playing `json` from the start (unless told not to), with the
    // world's exposed references and the track "Story" bound to the runner's object.
    stage::TimelinePlayer& Play(std::string_view json, bool playOnAwake = true,
                                stage::TimelineWrapMode wrap = stage::TimelineWrapMode::Hold) {
        stage::SceneObject& host = scene.CreateObject("Timeline");
        host.SetActive(false);
        auto& player = host.AddBehaviour<stage::TimelinePlayer>();
        player.Asset = stage::AssetRef<stage::Timeline>(Parse(json));
        player.PlayOnAwake = playOnAwake;
        player.WrapMode = wrap;
        player.SceneBindings["Story"] = "NovelsManager";
        player.SceneBindings["Scene"] = "Receiver";
        player.ExposedReferences["Mira"] = sprite;
        player.ExposedReferences["LampFx"] = fx;
        player.ExposedReferences["BoatTween"] = tween;
        host.SetActive(true);
        runner->CurrentPlayable = &player;
        return player;
    }

    void Frames(int count, double dt = 0.25) {
        for (int i = 0; i < count; ++i)
            scene.Frame(dt);
    }

    testsupport::LogCapture log;
    stage::Scene scene;
    NovelsManager* runner = nullptr;
    PlaySpriteAnimation* sprite = nullptr;
    FXEmissionAbsorb* fx = nullptr;
    stage::TweenAnimation* tween = nullptr;

private:
    static SpriteAnimationData Animation(std::string key, int frames) {
        SpriteAnimationData data;
        data.Key = std::move(key);
        for (int i = 0; i < frames; ++i) {
            const uint8_t pixel[4] = {uint8_t(i), 0, 0, 255};
            data.Sprites.emplace_back(stage::Sprite::FromRgba(1, 1, pixel, data.Key));
        }
        return data;
    }

    static stage::Routine PlayLines(const Novels::NovelsNodeData& node) {
        for (const auto& content : node.Contents) {
            auto* line = dynamic_cast<const Novels::DialogueContent*>(content.get());
            if (!line) continue;
            Lines().push_back(line->Str);
            co_await stage::Seconds(line->LeaveWait);
        }
    }
};

}  // namespace timelinetest
