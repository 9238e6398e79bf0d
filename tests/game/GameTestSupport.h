#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/ResourcePath.h"
#include "engine/store/StorePath.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"

namespace gametest {

// A save database of the test's own, removed afterwards, and the log's warnings and errors.
// The save owner and the global configuration are dropped before and after each test.
class SaveFixture : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(testing::TempDir()) /
                 ("novels-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" +
                  info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        database = folder / "save.db";
        stage::SetStorePath(database);
        stage::ResourcePath::SetRoot("tests/game/fixtures/content");
        stage::Assets::ClearCache();
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        stage::Log::SetEcho(false);
        _hook = stage::Log::AddHook(
            [this](std::string_view message, std::string_view, stage::LogKind kind) {
                if (kind != stage::LogKind::Message) logged.emplace_back(message);
            });
    }
    void TearDown() override {
        stage::Log::RemoveHook(_hook);
        stage::Log::SetEcho(true);
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        stage::Assets::ClearCache();
        stage::ResourcePath::SetRoot("content");
        stage::SetStorePath({});
        std::filesystem::remove_all(folder);
    }

    // A fresh store object on the same file, as after a restart.
    SaveManager& Restart() {
        SaveManager::DestroyInstance();
        return *SaveManager::CreateInstance();
    }

    std::filesystem::path folder, database;
    std::vector<std::string> logged;

private:
    stage::Log::HookId _hook = 0;
};

}  // namespace gametest
