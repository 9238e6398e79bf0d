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
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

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

class FlowWorld : public testing::Test {
protected:
    void SetUp() override {
        stage::SetStorePath(database);
        ResetSingletons();
        BootProbe::Journal.clear();
    }

    void TearDown() override {
        scene.reset();
        ResetSingletons();
        stage::SetStorePath({});
    }

    // What the log said that was not a plain message.
    std::vector<std::string> Logged() const {
        return log.Messages({stage::LogKind::Warning, stage::LogKind::Error, stage::LogKind::Assert,
                             stage::LogKind::Exception});
    }

    static void ResetSingletons() {
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        NovelsConfig::SetInstance(nullptr);
    }

    // Writes a save record into the database before boot, as an earlier session left it.
    void StoreRecord(const SaveConfig& record) {
        stage::StoreOpenResult opened =
            stage::KeyValueStore::Open(database, stage::UnreadableFile::Refuse);
        ASSERT_TRUE(opened.Store) << opened.Error;
        ASSERT_TRUE(opened.Store->Set(SaveManager::SaveKey, record.ToJson()));
    }

    // Builds the start scene; its game manager boots while it is built.
    void Boot() {
        scene = std::make_unique<stage::Scene>();
        scene->AddSystem<stage::Audio>(*scene,
                                       stage::AudioDef{.Output = stage::AudioOutput::Loopback});
        stage::TweenSystem::Of(*scene);
        stage::EventSystem::Of(*scene);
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

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Frame(kDt);
    }

    // A finger's tap at the centre of an object, as the platform would report it: it is down
    // in the next frame and lifted, clicking what it is over, in the frame after.
    void Tap(const stage::SceneObject& object) {
        std::optional<stage::Vec2> at = stage::ScreenCenterOf(object);
        ASSERT_TRUE(at) << object.Name() << " has no on-screen rect";
        stage::Input& input = stage::Input::Of(*scene);
        input.Feed(stage::InputEvent::TouchDown(_nextTouch, *at));
        input.Feed(stage::InputEvent::TouchUp(_nextTouch, *at));
        ++_nextTouch;
    }

    SaveConfig& Record() { return *SaveManager::Instance()->Cfg; }
    NovelsManager* Runner() { return NovelsManager::Instance(); }
    // Where the newest runner's story stands.
    std::pair<int, int> Position() { return {Record().ChapterIndex, Record().SectionIndex}; }

    testsupport::LogCapture log;
    testsupport::TempFolder folder{"novels-flow"};
    std::filesystem::path database = folder / "save.db";
    testsupport::ScopedResourceRoot resourceRoot{"tests/game/fixtures/flow"};
    std::unique_ptr<stage::Scene> scene;
    Transcript* transcript = nullptr;
    std::vector<std::string> events;
    stage::SceneObject* start = nullptr;
    GameManager* game = nullptr;

private:
    int64_t _nextTouch = 1;
};

}  // namespace flowtest
