#pragma once

// A world for game flow tests: the fixture content under tests/game/fixtures/flow (small UI root,
// audio manager, story panel and title panel templates, and a story whose title section waits
// for Start with the game's own WaitStartGame and whose other sections hold the runner where
// they are), a save database of the
// test's own, audio on a loopback device, tweens, the UI event system and a transcript whose
// events are kept as short strings. Frames run with a fixed delta.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenPoint.h"
#include "foundation/UIRoot.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UITitlePanel.h"
#include "story/INovelsSet.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "tests/support/GameWorld.h"

namespace flowtest {

constexpr double kDt = 1.0 / 16;

// Keeps the runner in its section for good, so a test can read where the story stands.
class HoldForever : public INovelsSet {
public:
    stage::Routine Run() const override {
        while (true)
            co_await stage::NextFrame();
    }
    STAGE_RECORD(HoldForever, INovelsSet) {}
};

// Written on the fixture templates: at its creation it notes which template it is on and which
// of the objects boot makes before that template already exist.
class BootProbe : public stage::Behaviour {
    STAGE_BEHAVIOUR(BootProbe, stage::Behaviour)
public:
    std::string Label;
    static inline std::vector<std::string> Journal;

    STAGE_RECORD(BootProbe) { STAGE_FIELD(Label); }

protected:
    void Awake() override {
        std::string line = Label + ":";
        if (SaveManager::HasInstance()) line += " save";
        if (UIRoot::HasInstance()) line += " ui";
        if (AudioManager::HasInstance()) line += " audio";
        if (UITitlePanel::HasInstance()) line += " title";
        Journal.push_back(line);
    }
};

class FlowWorld : public testsupport::SceneWorld {
protected:
    FlowWorld() : SceneWorld("novels-flow", "tests/game/fixtures/flow", kDt) {}

    void SetUp() override {
        SceneWorld::SetUp();
        BootProbe::Journal.clear();
    }

    // Builds the start scene; its game manager boots while it is built.
    void Boot() {
        MakeScene();
        transcript = &scene->AddSystem<Transcript>(*scene);
        // Game flow's own events: the title and the writes of the record.
        transcript->AddObserver([this](const Transcript::Event& event) {
            if (event.Name != "title" && event.Name != "save") return;
            std::string line(event.Name);
            for (const Transcript::Field& field : event.Fields)
                if (event.Name != "save" || field.Key.ends_with("Index"))
                    line.append(" ").append(field.Value);
            events.push_back(line);
        });
        start = stage::Template::Instantiate(GameManager::StartScenePath, *scene);
        ASSERT_NE(start, nullptr);
        game = GameManager::Instance();
        ASSERT_NE(game, nullptr);
    }

    SaveConfig& Record() { return *SaveManager::Instance()->Cfg; }
    NovelsManager* Runner() { return NovelsManager::Instance(); }
    // Where the newest runner's story stands.
    std::pair<int, int> Position() { return {Record().ChapterIndex, Record().SectionIndex}; }

    Transcript* transcript = nullptr;
    std::vector<std::string> events;
    stage::SceneObject* start = nullptr;
    GameManager* game = nullptr;
};

}  // namespace flowtest
