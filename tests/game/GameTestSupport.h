#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/ResourcePath.h"
#include "engine/store/StorePath.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace gametest {

// A save database of the test's own, removed afterwards, and the log's warnings and errors.
// The save owner and the global configuration are dropped before and after each test.
class SaveFixture : public testing::Test {
protected:
    void SetUp() override {
        stage::SetStorePath(database);
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
    }
    void TearDown() override {
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        stage::SetStorePath({});
    }

    // What the log said that was not a plain message.
    std::vector<std::string> Logged() const {
        return log.Messages({stage::LogKind::Warning, stage::LogKind::Error, stage::LogKind::Assert,
                             stage::LogKind::Exception});
    }

    // A fresh store object on the same file, as after a restart.
    SaveManager& Restart() {
        SaveManager::DestroyInstance();
        return *SaveManager::CreateInstance();
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder{"novels-game"};
    std::filesystem::path database = folder / "save.db";
    testsupport::ScopedResourceRoot resourceRoot{"tests/game/fixtures/content"};
};

}  // namespace gametest
