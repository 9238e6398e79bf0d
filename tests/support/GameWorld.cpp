/*
 * Keeps one game test from seeing the state of another, and drives a scene by hand for tests that
 * need one. Between set-up and tear-down the store path names the test's own database, and records
 * are written and read by opening that file directly, not through the save owner. MakeScene must
 * come before any frame, tap or key, since these all work on the scene it makes.
 */
#include "tests/support/GameWorld.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenPoint.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "story/NovelsConfig.h"

namespace testsupport {

void GameWorld::SetUp() {
    stage::SetStorePath(database);
    ResetSingletons();
}

void GameWorld::TearDown() {
    // Done while the path still names the test's database; in the other order the save owner would
    // be destroyed under a cleared path.
    ResetSingletons();
    stage::SetStorePath({});
}

void GameWorld::ResetSingletons() {
    SaveManager::DestroyInstance();
    GlobalConfig::SetInstance(nullptr);
    NovelsConfig::SetInstance(nullptr);
}

void GameWorld::StoreRecord(const SaveConfig& record) {
    stage::StoreOpenResult opened =
        stage::KeyValueStore::Open(database, stage::UnreadableFile::Refuse);
    ASSERT_TRUE(opened.Store) << opened.Error;
    ASSERT_TRUE(opened.Store->Set(SaveManager::SaveKey, record.ToJson()).Ok());
}

std::optional<SaveConfig> GameWorld::StoredRecord() {
    if (SaveManager::HasInstance()) {
        EXPECT_TRUE(SaveManager::Instance()->WaitForWrites());
    }
    stage::StoreOpenResult opened =
        stage::KeyValueStore::Open(database, stage::UnreadableFile::Refuse);
    EXPECT_TRUE(opened.Store) << opened.Error;
    // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that returns
    // a value, so the missing store is handled here.
    if (!opened.Store) return std::nullopt;
    std::optional<std::string> text = opened.Store->Get(SaveManager::SaveKey);
    if (!text) return std::nullopt;
    std::vector<std::string> unused;
    return SaveConfig::FromJson(*text, SaveConfig{}, unused);
}

std::vector<std::string> GameWorld::Problems() const {
    return log.Messages({stage::LogKind::Error, stage::LogKind::Assert, stage::LogKind::Exception});
}

std::vector<std::string> GameWorld::Logged() const {
    return log.Messages({stage::LogKind::Warning, stage::LogKind::Error, stage::LogKind::Assert,
                         stage::LogKind::Exception});
}

void SceneWorld::TearDown() {
    scene.reset();
    GameWorld::TearDown();
}

void SceneWorld::MakeScene() {
    // On a second call the new scene is built before the assignment destroys the old one.
    scene = std::make_unique<stage::Scene>();
    scene->AddSystem<stage::Audio>(*scene, stage::AudioDef{.Output = stage::AudioOutput::Loopback});
    stage::Input::Of(*scene);
    stage::EventSystem::Of(*scene);
    stage::TweenSystem::Of(*scene);
}

void SceneWorld::Frames(int count) {
    for (int i = 0; i < count; ++i)
        scene->Frame(_dt);
}

void SceneWorld::Tap(const stage::SceneObject& object) {
    std::optional<stage::Vec2> at = stage::ScreenCenterOf(object);
    ASSERT_TRUE(at) << object.Name() << " has no on-screen rect";
    stage::Input& input = stage::Input::Of(*scene);
    input.Feed(stage::InputEvent::TouchDown(_nextTouch, *at));
    input.Feed(stage::InputEvent::TouchUp(_nextTouch, *at));
    // The next tap gets a new touch id, so taps fed without a frame between them count as separate
    // fingers.
    ++_nextTouch;
}

void SceneWorld::Key(const char* name) {
    const stage::Key key = stage::Key::FromName(name);
    stage::Input& input = stage::Input::Of(*scene);
    input.Feed(stage::InputEvent::KeyDown(key));
    input.Feed(stage::InputEvent::KeyUp(key));
    // Tap leaves running the frames to its caller; a key press runs its own two.
    Frames(2);
}

}  // namespace testsupport
