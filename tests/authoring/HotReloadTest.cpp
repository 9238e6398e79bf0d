// Hot reload and the error strip in the whole game, on a copy of the real content: the game is
// opened headless as `novels --watch --start 0 1` opens it, the prologue's file is rewritten as an
// author's editor would, and the transcript shows what the game did with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "authoring/ContentReload.h"
#include "authoring/UIErrorStrip.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Config.h"
#include "engine/input/Input.h"
#include "engine/store/StorePath.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenPoint.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UISaveNotice.h"
#include "input/UIConfirmBlock.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story/NovelsSectionData.h"
#include "tests/engine/store/StoreTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "timeline/StoryScenePrefab.h"

namespace {

constexpr double kDt = 1.0 / 60;
constexpr const char* kPrologue = "Story/Ch0/Prologue";
constexpr const char* kFirstLine = "For forty years the lamp on Gull Rock turned every night,";

enum class Tools { None, Watch };

class HotReloadTest : public testing::Test {
protected:
    HotReloadTest() {
        std::filesystem::copy(NOVELS_PLAY_CONTENT, content.Path(),
                              std::filesystem::copy_options::recursive);
        stage::SetStorePath(saves / "save.db");
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        NovelsConfig::SetInstance(nullptr);
    }
    ~HotReloadTest() override {
        game.reset();
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        NovelsConfig::SetInstance(nullptr);
        stage::SetStorePath({});
    }

    // The game at the prologue, as `novels --watch --start 0 1` (or without --watch) opens it,
    // or at another section.
    void Open(Tools tools, std::pair<int32_t, int32_t> start = {0, 1}) {
        std::string error;
        game = GameSession::Open({.Platform = {.Display = stage::PlatformDisplay::Headless,
                                               .FixedDelta = kDt,
                                               .Audio = stage::PlatformAudio::None},
                                  .KeepTranscript = true,
                                  .StartAt = start,
                                  .Watch = tools == Tools::Watch,
                                  .ShowErrors = tools == Tools::Watch},
                                 error);
        ASSERT_NE(game, nullptr) << error;
        game->GetTranscript()->AddObserver([this](const Transcript::Event& event) {
            std::string line(event.Name);
            for (const Transcript::Field& field : event.Fields)
                if (field.Key != "kind" && field.Key != "speaker")
                    line.append(" ").append(field.Value);
            events.push_back(line);
        });
    }

    // Runs frames until `done` holds, for at most `seconds` of game time.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        for (int frame = 0; frame < int(seconds / kDt); ++frame) {
            game->Step();
            if (done()) return true;
        }
        return false;
    }
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }
    bool SawLineStarting(std::string_view text) const {
        return std::any_of(events.begin(), events.end(), [&](const std::string& e) {
            return e.starts_with("line " + std::string(text));
        });
    }
    size_t Count(std::string_view wanted) const {
        return size_t(std::count(events.begin(), events.end(), wanted));
    }
    size_t Lines() const {
        return size_t(std::count_if(events.begin(), events.end(),
                                    [](const std::string& e) { return e.starts_with("line "); }));
    }

    // The prologue's file with `from` replaced by `to`, written in place as an editor saves it.
    void Rewrite(const std::filesystem::path& file, std::string_view from, std::string_view to) {
        std::ifstream in(content / file);
        std::stringstream text;
        text << in.rdbuf();
        std::string edited = text.str();
        const size_t at = edited.find(from);
        ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
        edited.replace(at, from.size(), to);
        content.Write(file, edited);
    }

    void Tap(const stage::SceneObject& object) {
        std::optional<stage::Vec2> at = stage::ScreenCenterOf(object);
        ASSERT_TRUE(at) << object.Name() << " is not on screen";
        stage::Input& input = game->GetPlatform().GetInput();
        input.Feed(stage::InputEvent::TouchDown(_nextTouch, *at));
        input.Feed(stage::InputEvent::TouchUp(_nextTouch, *at));
        ++_nextTouch;
    }

    UIErrorStrip* Strip() const { return game->GetScene().FindBehaviour<UIErrorStrip>(); }

    testsupport::LogCapture log;
    testsupport::TempFolder saves{"novels-reload-save"};
    testsupport::TempFolder content{"novels-reload-content"};
    testsupport::ScopedResourceRoot root{content.Path()};
    std::unique_ptr<GameSession> game;
    std::vector<std::string> events;

private:
    int64_t _nextTouch = 1;
};

TEST_F(HotReloadTest, AnEditOfTheSectionBeingPlayedRestartsItWithTheNewLine) {
    Open(Tools::Watch);
    ASSERT_TRUE(RunUntil([&] { return SawLineStarting(kFirstLine); }));
    // A setting changed in this session, and the record it lives in, outlast the restart.
    SaveConfig* record = SaveManager::Instance()->Cfg.get();
    record->BgmVolume = 37;

    Rewrite("Story/Ch0/Prologue.json", "For forty years", "For fifty years");
    ASSERT_TRUE(RunUntil([&] { return SawLineStarting("For fifty years"); }, 5)) << log.All();

    EXPECT_EQ(Count("section 0 1"), 2u);
    auto reload = std::find(events.begin(), events.end(), "reload Story/Ch0/Prologue restarted");
    ASSERT_NE(reload, events.end());
    ASSERT_NE(reload + 1, events.end());
    EXPECT_EQ(reload[1], "section 0 1") << "the section starts again right away";
    EXPECT_EQ(SaveManager::Instance()->Cfg.get(), record);
    EXPECT_EQ(record->BgmVolume, 37);
    EXPECT_EQ(record->ChapterIndex, 0);
    EXPECT_EQ(record->SectionIndex, 1);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
}

TEST_F(HotReloadTest, ABrokenEditKeepsTheOldDataAndShowsTheErrorUntilTappedAway) {
    Open(Tools::Watch);
    ASSERT_TRUE(RunUntil([&] { return SawLineStarting(kFirstLine); }));
    const auto before = stage::ConfigAssets::Load<Novels::NovelsSectionData>(kPrologue);
    ASSERT_NE(before, nullptr);

    struct Break {
        const char* Name;
        const char* From;
        const char* To;
        const char* Shown;  // what the strip's message says beside the file
    };
    const Break breaks[] = {
        {"a misspelt field", R"("Str": "For forty)", R"("Strr": "For forty)", "/EventNodes/2"},
        {"broken JSON", R"("$type": "NovelsSectionData",)", R"("$type": "NovelsSectionData",,)",
         "Prologue.json"},
    };
    const std::string original = [&] {
        std::ifstream in(content / "Story/Ch0/Prologue.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    for (const Break& broken : breaks) {
        SCOPED_TRACE(broken.Name);
        content.Write("Story/Ch0/Prologue.json", original);
        Rewrite("Story/Ch0/Prologue.json", broken.From, broken.To);
        const size_t shownBefore = Strip() ? Strip()->Errors().size() : 0;
        RunFor(0.5);

        EXPECT_GE(Count("reload Story/Ch0/Prologue failed"), 1u);
        EXPECT_EQ(Count("section 0 1"), 1u) << "no restart on a file that does not load";
        EXPECT_EQ(stage::ConfigAssets::Load<Novels::NovelsSectionData>(kPrologue), before)
            << "the old section stays in play";
        ASSERT_NE(Strip(), nullptr);
        const std::vector<std::string>& shown = Strip()->Errors();
        ASSERT_GT(shown.size(), shownBefore);
        EXPECT_NE(shown[shownBefore].find("Story/Ch0/Prologue.json"), std::string::npos)
            << shown[shownBefore];
        EXPECT_NE(shown[shownBefore].find(broken.Shown), std::string::npos) << shown[shownBefore];
        EXPECT_TRUE(Strip()->Content->ActiveInHierarchy());
    }

    // A tap on an error dismisses it, and does not also confirm the line beneath.
    const size_t lines = Lines();
    while (!Strip()->Errors().empty()) {
        const size_t left = Strip()->Errors().size();
        Tap(Strip()->Rows[0].get()->Object());
        RunFor(0.2);
        ASSERT_EQ(Strip()->Errors().size(), left - 1);
    }
    RunFor(1);
    EXPECT_EQ(Lines(), lines) << "the story did not advance under the strip";
    EXPECT_FALSE(Strip()->Content->ActiveInHierarchy());

    // The story goes on with its old data: the next line comes on a confirmation.
    UIConfirmBlock* catcher = game->GetScene().FindBehaviour<UIConfirmBlock>();
    ASSERT_NE(catcher, nullptr);
    Tap(catcher->Object());
    EXPECT_TRUE(RunUntil([&] { return SawLineStarting("The winter Ada Fenn died"); }, 5));
}

// A section that plays inside a story scene loaded by the section before it: restarted by an
// edit of its own file or of the scene's template, it finds the scene again (loaded anew from the
// template as it is now), with the scene's timeline as the story's, and nothing of the old one.
TEST_F(HotReloadTest, ARestartedSectionFindsTheSceneAnEarlierSectionLoaded) {
    content.Write("Story/Watch/Loads.json", R"({"$type": "NovelsSectionData", "EventNodes": [
        {"$type": "SetNodeData", "SetData": {"$type": "LoadScene", "SceneId": "Dawn"}},
        {"$type": "SetNodeData", "SetData": {"$type": "BlackScreen", "IsShow": false}}]})");
    content.Write("Story/Watch/Inside.json", R"({"$type": "NovelsSectionData", "EventNodes": [
        {"$type": "NovelsNodeData", "Contents": [{"$type": "DialogueContent",
            "ShowStr": "Mira_Left", "Str": "The landing stage, in the morning."}]}]})");
    content.Write("Config/NovelsConfig.json", R"({"$type": "NovelsConfig", "Chapters": [
        {"SectionNodes": ["Story/Ch0/Title", "Story/Ch0/Prologue"]},
        {"SectionNodes": ["Story/Watch/Loads", "Story/Watch/Inside"]}]})");
    Open(Tools::Watch, {1, 0});
    ASSERT_TRUE(RunUntil([&] { return SawLineStarting("The landing stage, in the morning"); }))
        << log.All();
    GameManager* manager = game->Game();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->CurrentSceneTemplatePath(), "EventScene/Scene_Dawn");
    stage::Ref<StoryScenePrefab> before = manager->CurrentScene;

    // What the scene is after each restart: one story scene, the current one, from its template.
    auto scenes = [&] {
        size_t found = 0;
        for (stage::SceneObject* root : game->GetScene().Roots())
            if (root->Get<StoryScenePrefab>()) ++found;
        return found;
    };
    auto background = [&]() -> float {
        StoryScenePrefab* scene = manager->CurrentScene.get();
        stage::Transform* at = scene ? scene->Object().GetTransform().Find("Background") : nullptr;
        return at ? at->LocalScale().x : 0;
    };
    struct Edit {
        const char* File;
        const char* From;
        const char* To;
        const char* Line;
        float Scale;
    };
    const Edit edits[] = {
        {"Story/Watch/Inside.json", "in the morning", "at first light",
         "The landing stage, at first light", 1.01f},
        {"EventScene/Scene_Dawn.json", "[1.01, 1.01, 1]", "[1.25, 1.25, 1]",
         "The landing stage, at first light", 1.25f},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.File);
        const size_t lines = Lines();
        Rewrite(edit.File, edit.From, edit.To);
        ASSERT_TRUE(RunUntil([&] { return Lines() > lines; }, 5)) << log.All();
        EXPECT_TRUE(SawLineStarting(edit.Line));
        const std::string path = std::filesystem::path(edit.File).replace_extension().string();
        EXPECT_EQ(Count("reload " + path + " restarted"), 1u) << log.All();
        EXPECT_EQ(events.back().substr(0, 5), "line ");
        ASSERT_TRUE(manager->CurrentScene) << "the restarted section has no scene";
        EXPECT_FALSE(before) << "the scene of before the restart is still there";
        EXPECT_EQ(scenes(), 1u);
        EXPECT_EQ(manager->CurrentSceneTemplatePath(), "EventScene/Scene_Dawn");
        EXPECT_EQ(background(), edit.Scale);
        ASSERT_NE(NovelsManager::Instance(), nullptr);
        EXPECT_EQ(NovelsManager::Instance()->CurrentPlayable.get(),
                  manager->CurrentScene->Director.get());
        before = manager->CurrentScene;
    }
    EXPECT_EQ(Count("section 1 1"), 3u);
    EXPECT_EQ(Count("section 1 0"), 1u);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
}

TEST_F(HotReloadTest, TheGlobalConfigurationRestartsTheSectionOnlyForWhatItUses) {
    Open(Tools::Watch);
    ASSERT_TRUE(RunUntil([&] { return SawLineStarting(kFirstLine); }));

    // Old Tomo does not appear in the prologue: his placement is taken in, the section plays on.
    Rewrite(
        "Config/GlobalConfig.json",
        R"("Tomo_Right": {"$type": "ShowCharaSet", "CharaKey": "Tomo", "PosType": "Right", "IsFlipX": false)",
        R"("Tomo_Right": {"$type": "ShowCharaSet", "CharaKey": "Tomo", "PosType": "Right", "IsFlipX": true)");
    RunFor(0.2);
    EXPECT_EQ(Count("reload Config/GlobalConfig reloaded"), 1u) << log.All();
    EXPECT_TRUE(GlobalConfig::Instance()->CharaMap.at("Tomo_Right").IsFlipX);
    EXPECT_EQ(Count("section 0 1"), 1u);

    // Kai's name is shown in it.
    Rewrite("Config/GlobalConfig.json", R"("Name": "Kai")", R"("Name": "Kai Marr")");
    RunFor(0.2);
    EXPECT_EQ(Count("reload Config/GlobalConfig restarted"), 1u) << log.All();
    EXPECT_EQ(Count("section 0 1"), 2u);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
}

// The error strip and the save notice share the top of the screen: while the notice shows (the
// save file locked by another program) the strip's rows stand under it, and they go back up when
// it goes. Either way they leave the story's three buttons at the top right free to tap.
TEST_F(HotReloadTest, TheErrorStripStandsUnderTheSaveNoticeAndBesideTheTopButtons) {
    Open(Tools::Watch);
    ASSERT_TRUE(RunUntil([&] { return SawLineStarting(kFirstLine); }));
    stage::Log::Error("an error during play, long enough to take the width of the strip: " +
                      std::string(120, 'x'));
    RunFor(0.2);
    ASSERT_NE(Strip(), nullptr);
    UISaveNotice* notice = game->GetScene().FindBehaviour<UISaveNotice>();
    ASSERT_NE(notice, nullptr);
    stage::RectTransform& badge = *notice->Badge->Get<stage::RectTransform>();
    auto rowsTop = [&] {
        return Strip()->Rows[0]->Object().Get<stage::RectTransform>()->ScreenRect();
    };
    auto overlaps = [](stage::Rect a, stage::Rect b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    auto expectClearOfTheButtons = [&](const char* when) {
        for (const char* name : {"Toggle_FastForward", "Button_Menu", "Button_Setting"}) {
            stage::SceneObject* button = game->GetScene().Find(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(overlaps(rowsTop(), button->Get<stage::RectTransform>()->ScreenRect()))
                << when << ": the strip covers " << name;
        }
    };
    ASSERT_FALSE(notice->IsShown());
    const stage::Rect alone = rowsTop();
    expectClearOfTheButtons("without the notice");

    // Another program holds the save file while the story saves: the notice comes after its delay.
    storetest::OtherProgram other(saves / "save.db");
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE;")) << "the sqlite3 shell is needed";
    SaveManager::Instance()->Cfg->BgmVolume = 80;
    SaveManager::Instance()->SaveSettings();
    ASSERT_FALSE(SaveManager::Instance()->Store().WaitUntilTried()) << "the write went through";
    ASSERT_TRUE(RunUntil([&] { return notice->IsShown(); }, notice->Delay + 1));
    RunFor(0.1);
    const stage::Rect under = rowsTop();
    EXPECT_FALSE(overlaps(under, badge.ScreenRect()))
        << "the first error is drawn over the save notice";
    EXPECT_LT(under.y + under.height, badge.ScreenRect().y + 1) << "the strip is under the notice";
    expectClearOfTheButtons("under the notice");

    ASSERT_TRUE(other.Run("COMMIT;"));
    ASSERT_TRUE(SaveManager::Instance()->WaitForWrites());
    ASSERT_TRUE(RunUntil([&] { return !notice->IsShown(); }, 2));
    RunFor(0.1);
    EXPECT_EQ(rowsTop(), alone) << "back at the top once the notice has gone";
}

TEST_F(HotReloadTest, APlayersRunNeitherWatchesNorShowsErrors) {
    Open(Tools::None);
    ASSERT_TRUE(RunUntil([&] { return SawLineStarting(kFirstLine); }));
    stage::Log::Error("an error during play");
    Rewrite("Story/Ch0/Prologue.json", "For forty years", "For fifty years");
    RunFor(1);
    EXPECT_EQ(Strip(), nullptr);
    EXPECT_EQ(ContentReload::Of(game->GetScene()), nullptr);
    EXPECT_EQ(Count("section 0 1"), 1u);
    EXPECT_FALSE(SawLineStarting("For fifty years"));
}

}  // namespace
