#include <gtest/gtest.h>

#include "FlowWorld.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/UISaveNotice.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace flowtest {
namespace {

// The notice built in code on the fixture's UI root, shaped as the game's template.
class SaveNoticeTest : public FlowWorld {
protected:
    void BuildNotice() {
        stage::SceneObject* canvas = &UIRoot::Instance()->Canvas.get()->GetTransform().Object();
        stage::SceneObject& root = scene->CreateObject("UISaveNotice", canvas);
        Stretch(root.AddBehaviour<stage::RectTransform>());
        stage::SceneObject& content = scene->CreateObject("Content", &root);
        Stretch(content.AddBehaviour<stage::RectTransform>());
        stage::SceneObject& badge = scene->CreateObject("Badge", &content);
        badge.AddBehaviour<stage::RectTransform>().SetSizeDelta({1200, 88});
        badge.AddBehaviour<stage::Image>();
        stage::SceneObject& label = scene->CreateObject("Text_Notice", &badge);
        Stretch(label.AddBehaviour<stage::RectTransform>());
        text = &label.AddBehaviour<stage::Text>();

        notice = &root.AddBehaviour<UISaveNotice>();
        notice->Content = &content;
        notice->Badge = &badge;
        notice->Text_Notice = text;
    }

    // Frames for this many seconds of the fixed clock.
    void Seconds(double seconds) { Frames(int(seconds / kDt + 0.5)); }

    stage::BackgroundStore& Store() { return SaveManager::Instance()->Store(); }

    UISaveNotice* notice = nullptr;
    stage::Text* text = nullptr;

private:
    static void Stretch(stage::RectTransform& rect) {
        rect.SetAnchors({0, 0}, {1, 1});
        rect.SetSizeDelta({0, 0});
    }
};

// Another program holds the database's lock while the story checkpoints and the player moves a
// setting: every frame runs on and reports its writes, the player is told only once the writes
// have failed for the notice's delay, and the notice goes when the lock is gone and they land.
TEST_F(SaveNoticeTest, ALockedStoreHoldsNoFrameAndTheNoticeComesAfterItsDelay) {
    StoreRecord({.ChapterIndex = 1,
                 .SectionIndex = 1,
                 .BgmVolume = 100,
                 .CharSpeed = 20,
                 .ForceTextWait = 500,
                 .IsSkip = false});
    Boot();
    BuildNotice();
    Frames(1);
    EXPECT_FALSE(notice->IsShown());

    storetest::OtherProgram other(database);
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE;")) << "the sqlite3 shell is needed";
    game->ContinueGame();
    const int64_t asked = scene->GetTime().FrameCount();
    Frames(1);
    EXPECT_EQ(events.back(), "save 1 1") << "reported in the frame that asks for the write";
    EXPECT_FALSE(Store().WaitUntilTried());

    // The writer's failure is seen by the next frame; the notice waits for its delay.
    Seconds(notice->Delay - 0.5);
    EXPECT_FALSE(notice->IsShown());
    for (int i = 0; i < 20; ++i) {
        Record().BgmVolume = 80 - i;
        SaveManager::Instance()->SaveSettings();
        Frames(1);
    }
    EXPECT_TRUE(notice->IsShown());
    EXPECT_EQ(text->GetText(),
              "Progress cannot be saved: another program is using the save file. Still trying.");
    EXPECT_GT(scene->GetTime().FrameCount() - asked, int64_t(notice->Delay / kDt));
    EXPECT_EQ(std::count(events.begin(), events.end(), "save 1 1"), 21);

    ASSERT_TRUE(other.Run("COMMIT;"));
    EXPECT_TRUE(SaveManager::Instance()->WaitForWrites());
    Frames(1);
    EXPECT_FALSE(notice->IsShown());
    auto file = stage::KeyValueStore::Open(database).Store;
    ASSERT_TRUE(file);
    std::vector<std::string> problems;
    EXPECT_EQ(SaveConfig::FromJson(file->Get(SaveManager::SaveKey).value_or(""), {}, problems),
              (SaveConfig{.ChapterIndex = 1,
                          .SectionIndex = 1,
                          .BgmVolume = 61,
                          .CharSpeed = 20,
                          .ForceTextWait = 500,
                          .IsSkip = false}));
    ASSERT_EQ(Logged().size(), 1u) << "one warning for the whole wait, no error";
    EXPECT_NE(Logged()[0].find("locked"), std::string::npos) << Logged()[0];
}

// Another program's database: nothing of this session can be saved, which the notice says at
// once; Continue is not offered and the file keeps its bytes.
TEST_F(SaveNoticeTest, WhenNothingCanBeSavedTheNoticeShowsAtOnce) {
    {
        storetest::OtherProgram other(database);
        ASSERT_TRUE(
            other.Run("CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('x');"));
    }
    const std::string bytes = storetest::ReadBytes(database);
    Boot();
    BuildNotice();
    Frames(1);
    EXPECT_TRUE(notice->IsShown());
    EXPECT_EQ(text->GetText(),
              "Progress cannot be saved: the save file belongs to another program.");
    EXPECT_FALSE(UITitlePanel::Instance()->Button_Continue.get()->Object().ActiveSelf());
    EXPECT_FALSE(SaveManager::Instance()->Save());
    EXPECT_EQ(storetest::ReadBytes(database), bytes);
    ASSERT_FALSE(Logged().empty());
    EXPECT_NE(Logged()[0].find(database.string()), std::string::npos) << Logged()[0];
}

}  // namespace
}  // namespace flowtest
