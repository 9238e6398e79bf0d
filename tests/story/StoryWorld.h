#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioManager.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "foundation/GameHelper.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "story/NovelsManager.h"
#include "story/NovelsNodeData.h"
#include "story_ui/UINovelsPanel.h"
#include "story_ui/UIPopupWindow.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace storytest {

// An exact binary fraction, so that the waits of typing, fades and leave waits add up without
// rounding: 128 frames are one second.
constexpr double kDt = 1.0 / 128;

// Frames of kDt that a wait of `seconds` takes: it ends in the first frame at or after it.
inline int FramesOf(double seconds) {
    int frames = int(seconds / kDt);
    return frames * kDt < seconds - 1e-9 ? frames + 1 : frames;
}

// A small global configuration: three characters with one placement each (left, right and a
// second left one for the same speaker), and a typing sound long enough that every sound of a
// line is still playing when the line ends, so the manager's live sounds count them.
inline std::shared_ptr<GlobalConfig> Config() {
    auto config = std::make_shared<GlobalConfig>();
    for (const char* key : {"Mira", "Theo", "Juno"}) {
        GlobalConfig::NovelsCharaData chara;
        chara.Key = key;
        chara.Name = std::string(key) + " Fenn";
        chara.Sprites.emplace_back();
        config->NovelsCharas.push_back(std::move(chara));
    }
    auto place = [&](const char* key, const char* chara, CharaShowData::EPosType position) {
        ShowCharaSet set;
        set.CharaKey = chara;
        set.PosType = position;
        config->CharaMap.emplace(key, std::move(set));
    };
    place("MiraLeft", "Mira", CharaShowData::EPosType::Left);
    place("MiraLeftAgain", "Mira", CharaShowData::EPosType::Left);
    place("TheoRight", "Theo", CharaShowData::EPosType::Right);
    place("JunoCenter", "Juno", CharaShowData::EPosType::Center);
    config->SFX_TextAppear.AudioClip = stage::testing::Tone("Type", 60);
    return config;
}

// The pieces playback drives, made as boot makes them (the audio manager, the story panel and
// the popup window from the game's own templates), a story runner, and a save record with the
// default timings: 20 ms per character and 500 ms after a line.
class StoryWorld : public gametest::SaveFixture {
public:
    void SetUp() override {
        SaveFixture::SetUp();
        GlobalConfig::SetInstance(Config());
        SaveManager::CreateInstance();
        audio = &scene.AddSystem<stage::Audio>(scene);
        stage::TweenSystem::Of(scene);
        stage::AnimatorSystem::Of(scene);
        manager = GameHelper::Alloc<AudioManager>("Prefabs/Base/AudioManager");
        panel = GameHelper::Alloc<UINovelsPanel>("Prefabs/UI/Novels/UINovelsPanel");
        popups = GameHelper::Alloc<UIPopupWindow>("Prefabs/UI/Novels/UIPopupWindow");
        ASSERT_TRUE(manager && panel && popups);
        runner = &scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
        Record().CharSpeed = 20;
        Record().ForceTextWait = 500;
        Record().IsSkip = false;
    }
    SaveConfig& Record() { return *SaveManager::Instance()->Cfg; }

    // Runs the node on the runner, as the runner runs its nodes.
    stage::RoutineHandle Play(const Novels::NovelsNodeData& node) {
        return runner->StartRoutine(node.Run());
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }
    // Frames until the routine ends (at most `limit`); how many it took.
    int FramesUntilDone(const stage::RoutineHandle& handle, int limit = 20000) {
        int frames = 0;
        while (handle.IsRunning() && frames < limit) {
            scene.Frame(kDt);
            ++frames;
        }
        return frames;
    }

    const std::string& DialogText() const { return panel->Text_Dialog->GetText(); }
    const std::string& BlackText() const { return panel->Text_Content->GetText(); }
    bool TipShown() const { return panel->Image_NextStepTip->Object().ActiveSelf(); }
    size_t Sounds() const { return manager->UsingSounds().size(); }

    // The game's own templates, over the game fixtures' root.
    testsupport::ScopedResourceRoot contentRoot{"content"};
    stage::Scene scene;
    stage::Audio* audio = nullptr;
    AudioManager* manager = nullptr;
    UINovelsPanel* panel = nullptr;
    UIPopupWindow* popups = nullptr;
    NovelsManager* runner = nullptr;
};

// A node of the given contents.
template <typename... Contents>
Novels::NovelsNodeData Node(std::shared_ptr<Contents>... contents) {
    Novels::NovelsNodeData node;
    (node.Contents.push_back(std::move(contents)), ...);
    return node;
}

}  // namespace storytest
