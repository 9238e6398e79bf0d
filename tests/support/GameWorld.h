#pragma once

// What every test of the game on its content starts from: the process-wide state a game leaves
// behind (the save owner, the global and story configurations) cleared before and after the
// test, a save database of the test's own in a temporary folder, the resource root and the log.
// The play tests (a GameSession, or a whole run of the game) and the scene worlds build on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "game/SaveConfig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace testsupport {

class GameWorld : public testing::Test {
protected:
    // `label` names the temporary folder; `content` is the resource root, relative to the
    // repository (the tests run there).
    explicit GameWorld(std::string_view label, const std::filesystem::path& content = "content")
        : folder(label), resourceRoot(content) {}

    // The store is the test's database; no save owner or configuration of an earlier test.
    void SetUp() override;
    void TearDown() override;

    static void ResetSingletons();

    // Writes a save record into the database, as an earlier session left it.
    void StoreRecord(const SaveConfig& record);
    // The record under "Save", read from the database file itself once the save owner's writer
    // has acknowledged every write asked for; none when the file holds no record.
    std::optional<SaveConfig> StoredRecord();

    // Errors, asserts and exceptions: warnings are allowed.
    std::vector<std::string> Problems() const;
    // What the log said that was not a plain message.
    std::vector<std::string> Logged() const;

    LogCapture log;
    TempFolder folder;
    std::filesystem::path database = folder / "save.db";
    ScopedResourceRoot resourceRoot;
};

// A game world with a scene of the test's own (MakeScene): audio on a loopback device, the input
// layer, the UI event system and tweens, as the platform gives the game's. Frames run with a
// fixed delta.
class SceneWorld : public GameWorld {
protected:
    SceneWorld(std::string_view label, const std::filesystem::path& content, double dt)
        : GameWorld(label, content), _dt(dt) {}

    // The scene goes before the process-wide state it reaches.
    void TearDown() override;

    // A new scene, with the systems, in `scene`.
    void MakeScene();
    void Frames(int count);
    // A finger's tap at the centre of an object, as the platform would report it: it is down
    // in the next frame and lifted, clicking what it is over, in the frame after.
    void Tap(const stage::SceneObject& object);
    // A key pressed and let go: down in the next frame, up in the frame after (both run).
    void Key(const char* name);

    std::unique_ptr<stage::Scene> scene;

private:
    double _dt;
    int64_t _nextTouch = 1;
};

}  // namespace testsupport
