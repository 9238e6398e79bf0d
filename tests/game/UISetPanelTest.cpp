#include "game/UISetPanel.h"

#include <gtest/gtest.h>

#include "FlowWorld.h"
#include "engine/data/Json.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/UITitlePanel.h"

namespace flowtest {
namespace {

// The settings panel built in code on the fixture's UI root, with the ranges the game's own
// template gives its sliders.
class UISetPanelTest : public FlowWorld {
protected:
    void BuildPanel() {
        stage::SceneObject* canvas = &UIRoot::Instance()->Canvas.get()->GetTransform().Object();
        stage::SceneObject& root = scene->CreateObject("UISetPanel", canvas);
        Full(root);
        content = &scene->CreateObject("Content", &root);
        Full(*content);
        bgm = &MakeSlider("Slider_BGM", 300, 0, 100, true);
        appear = &MakeSlider("Slider_TextAppear", 100, 0, 0.1f, false);
        disable = &MakeSlider("Slider_TextDisable", -100, 0, 3, false);
        bgmText = &MakeText("Bgm_Value");
        appearText = &MakeText("Text_TextAppear");
        disableText = &MakeText("Text_TextDisable");
        stage::SceneObject& toggleObject = scene->CreateObject("Toggle_IsSkip", content);
        Place(toggleObject, -300, 200, 100);
        toggleObject.AddBehaviour<stage::Image>();
        skip = &toggleObject.AddBehaviour<stage::Toggle>();
        sound = &MakeSlider("Slider_Sound", 400, 0, 100, true);
        soundText = &MakeText("Sound_Value");
        preview = &MakeText("Text_Preview");
        stage::SceneObject& tapObject = scene->CreateObject("Toggle_TapFinish", content);
        Place(tapObject, -400, 200, 100);
        tapObject.AddBehaviour<stage::Image>();
        tapFinish = &tapObject.AddBehaviour<stage::Toggle>();

        panel = &root.AddBehaviour<UISetPanel>();
        panel->Slider_BGM = bgm;
        panel->Slider_TextAppear = appear;
        panel->Slider_TextDisable = disable;
        panel->Bgm_Value = bgmText;
        panel->Text_TextAppear = appearText;
        panel->Text_TextDisable = disableText;
        panel->Toggle_IsSkip = skip;
        panel->Content = content;
        panel->Slider_Sound = sound;
        panel->Sound_Value = soundText;
        panel->Toggle_TapFinish = tapFinish;
        panel->Text_Preview = preview;
    }

    // A launch: the game boots on the database as it stands, the panel is built on its UI root
    // and `frames` run.
    void Launch(int frames = 1) {
        Boot();
        BuildPanel();
        Frames(frames);
    }
    // A launch on the record an earlier session saved.
    void LaunchOn(const SaveConfig& saved, int frames = 1) {
        StoreRecord(saved);
        Launch(frames);
    }
    // A record saved at `chapter`, `section` with the music at `bgm`, the other settings as a
    // first session leaves them.
    static SaveConfig SavedAt(int chapter, int section, int bgm = 100) {
        return {.ChapterIndex = chapter,
                .SectionIndex = section,
                .BgmVolume = bgm,
                .CharSpeed = 20,
                .ForceTextWait = 500,
                .IsSkip = false};
    }

    // The panel is open, as the settings button leaves it.
    void Open() { content->SetActive(true); }

    int Saves() const {
        int count = 0;
        for (const std::string& event : events)
            count += event.starts_with("save");
        return count;
    }

    // A tap `fraction` of the way along a slider.
    void TapAlong(stage::Slider& slider, float fraction) {
        stage::Rect area = slider.Object().Get<stage::RectTransform>()->ScreenRect();
        stage::Input& input = stage::Input::Of(*scene);
        stage::Vec2 at{area.x + area.width * fraction, area.y + area.height / 2};
        input.Feed(stage::InputEvent::TouchDown(100, at));
        input.Feed(stage::InputEvent::TouchUp(100, at));
    }

    std::string Stored() {
        return SaveManager::Instance()->Store().Get(SaveManager::SaveKey).value_or("(none)");
    }

    UISetPanel* panel = nullptr;
    stage::SceneObject* content = nullptr;
    stage::Slider *bgm = nullptr, *appear = nullptr, *disable = nullptr;
    stage::Text *bgmText = nullptr, *appearText = nullptr, *disableText = nullptr;
    stage::Toggle* skip = nullptr;
    stage::Slider* sound = nullptr;
    stage::Text *soundText = nullptr, *preview = nullptr;
    stage::Toggle* tapFinish = nullptr;

private:
    static void Full(stage::SceneObject& object) {
        auto& rect = object.AddBehaviour<stage::RectTransform>();
        rect.SetAnchors({0, 0}, {1, 1});
        rect.SetSizeDelta({0, 0});
    }
    static void Place(stage::SceneObject& object, float y, float width, float height) {
        auto& rect = object.AddBehaviour<stage::RectTransform>();
        rect.SetAnchoredPosition({0, y});
        rect.SetSizeDelta({width, height});
    }
    stage::Slider& MakeSlider(const char* name, float y, float min, float max, bool whole) {
        stage::SceneObject& object = scene->CreateObject(name, content);
        Place(object, y, 1000, 100);
        object.AddBehaviour<stage::Graphic>();
        auto& slider = object.AddBehaviour<stage::Slider>();
        slider.MinValue = min;
        slider.MaxValue = max;
        slider.WholeNumbers = whole;
        return slider;
    }
    stage::Text& MakeText(const char* name) {
        stage::SceneObject& object = scene->CreateObject(name, content);
        return object.AddBehaviour<stage::Text>();
    }
};

// Set-up shows the record (after each slider's own clamping), hands the saved volume to the
// audio manager, hides the body, and writes nothing: the reactions are bound last.
TEST_F(UISetPanelTest, SetUpShowsTheRecordAndWritesNothing) {
    LaunchOn({.ChapterIndex = 1,
              .SectionIndex = 2,
              .BgmVolume = 70,
              .CharSpeed = 150,
              .ForceTextWait = 800,
              .IsSkip = true},
             3);
    EXPECT_FALSE(content->ActiveSelf());
    EXPECT_EQ(bgm->Value(), 70);
    EXPECT_EQ(bgmText->GetText(), "70");
    EXPECT_FLOAT_EQ(appear->Value(), 0.1f);  // 0.15 s clamped by the slider's range
    EXPECT_EQ(appearText->GetText(), "0.10s");
    EXPECT_FLOAT_EQ(disable->Value(), 0.8f);
    EXPECT_EQ(disableText->GetText(), "0.8s");
    EXPECT_TRUE(skip->IsOn());
    EXPECT_FLOAT_EQ(AudioManager::Instance()->BgmVolume(), 0.7f);
    EXPECT_EQ(Record().CharSpeed, 150);
    EXPECT_EQ(Saves(), 0);
    EXPECT_FALSE(panel->IsChangePending());
}

// A tap on the music slider: the label, the record and the audio manager follow at once, and
// the panel's next update writes the whole record once, with the current story position.
TEST_F(UISetPanelTest, MovingASliderWritesTheWholeRecordOnceAtTheNextUpdate) {
    Launch();
    Open();
    Record().ChapterIndex = 1;
    Record().SectionIndex = 2;

    TapAlong(*bgm, 0.55f);
    Frames(1);  // the press moves the slider (input), the panel writes (update)
    EXPECT_EQ(bgmText->GetText(), "55");
    EXPECT_EQ(Record().BgmVolume, 55);
    EXPECT_FLOAT_EQ(AudioManager::Instance()->BgmVolume(), 0.55f);
    EXPECT_EQ(Saves(), 1);
    EXPECT_EQ(Stored(), (SaveConfig{.ChapterIndex = 1,
                                    .SectionIndex = 2,
                                    .BgmVolume = 55,
                                    .CharSpeed = 20,
                                    .ForceTextWait = 500,
                                    .IsSkip = false})
                            .ToJson());
    Frames(2);
    EXPECT_EQ(Saves(), 1);

    // A change made between frames waits for the next frame's update.
    bgm->SetValue(40);
    EXPECT_EQ(Saves(), 1);
    EXPECT_TRUE(panel->IsChangePending());
    Frames(1);
    EXPECT_EQ(Saves(), 2);
    EXPECT_NE(Stored().find("\"BgmVolume\":40"), std::string::npos) << Stored();

    // The skip switch, tapped, is one more write.
    Tap(skip->Object());
    Frames(2);
    EXPECT_TRUE(Record().IsSkip);
    EXPECT_EQ(Saves(), 3);
}

TEST_F(UISetPanelTest, SeveralChangesInOneFrameAreOneWrite) {
    Launch();
    bgm->SetValue(30);
    appear->SetValue(0.05f);
    disable->SetValue(2);
    skip->SetIsOn(true);
    bgm->SetValue(31);
    Frames(1);
    EXPECT_EQ(Saves(), 1);
    EXPECT_EQ(Record(), (SaveConfig{.ChapterIndex = 0,
                                    .SectionIndex = 0,
                                    .BgmVolume = 31,
                                    .CharSpeed = 50,
                                    .ForceTextWait = 2000,
                                    .IsSkip = true}));
    EXPECT_EQ(Stored(), Record().ToJson());
}

// Seconds become whole milliseconds in 32-bit floats, truncated toward zero; the labels round.
TEST_F(UISetPanelTest, TimingSlidersStoreTruncatedMillisecondsAndShowRoundedSeconds) {
    Launch();
    enum class Which { Typing, Wait };
    struct Case {
        Which Slider;
        float Value;
        const char* Shown;
        int32_t Stored;
    };
    const Case cases[] = {
        {Which::Typing, 0.05f, "0.05s", 50}, {Which::Typing, 0.0502f, "0.05s", 50},
        {Which::Wait, 0.502f, "0.5s", 501},  {Which::Wait, 1.23f, "1.2s", 1230},
        {Which::Wait, 0, "0.0s", 0},
    };
    for (const Case& c : cases) {
        const bool typing = c.Slider == Which::Typing;
        (typing ? appear : disable)->SetValue(c.Value);
        EXPECT_EQ((typing ? appearText : disableText)->GetText(), c.Shown) << c.Value;
        EXPECT_EQ(typing ? Record().CharSpeed : Record().ForceTextWait, c.Stored) << c.Value;
    }
}

// What the database file holds under a key once the writer has acknowledged every write.
std::optional<SaveConfig> InTheFile(const std::filesystem::path& database, std::string_view key) {
    EXPECT_TRUE(SaveManager::Instance()->WaitForWrites());
    stage::StoreOpenResult opened = stage::KeyValueStore::Open(database);
    EXPECT_TRUE(opened.Store) << opened.Error;
    std::optional<std::string> text = opened.Store ? opened.Store->Get(key) : std::nullopt;
    if (!text) return std::nullopt;
    std::vector<std::string> problems;
    if (key == SaveManager::SaveKey) return SaveConfig::FromJson(*text, SaveConfig{}, problems);
    SaveConfig settings;
    if (!settings.ReadSettings(*text, problems)) return std::nullopt;
    return settings;
}

// A session's end and the next launch on the same database, with the panel built again.
class UISetPanelAcrossLaunchesTest : public UISetPanelTest {
protected:
    void Relaunch() {
        scene.reset();
        SaveManager::DestroyInstance();
        events.clear();
        Launch();
    }
    bool ContinueShown() {
        return UITitlePanel::Instance()->Button_Continue.get()->Object().ActiveSelf();
    }
};

// On the title the position in memory is chapter 0, section 0: a setting changed there keeps
// the saved position in the file, so Continue after the next launch still resumes the story.
TEST_F(UISetPanelAcrossLaunchesTest, ASettingChangedOnTheTitleKeepsTheSavedProgress) {
    LaunchOn(SavedAt(2, 3));
    ASSERT_TRUE(game->IsTitle());
    ASSERT_EQ(Position(), std::make_pair(0, 0));

    bgm->SetValue(30);
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"title entered", "save 2 3"}));
    const SaveConfig kept{.ChapterIndex = 2,
                          .SectionIndex = 3,
                          .BgmVolume = 30,
                          .CharSpeed = 20,
                          .ForceTextWait = 500,
                          .IsSkip = false};
    EXPECT_EQ(InTheFile(database, SaveManager::SaveKey), kept);
    EXPECT_EQ(InTheFile(database, SaveManager::SettingsKey)->BgmVolume, 30);
    EXPECT_EQ(Position(), std::make_pair(0, 0)) << "the record in memory keeps the title's place";

    // A checkpoint later in the run moves the kept position with it.
    game->ContinueGame();
    Frames(1);
    ASSERT_EQ(Position(), std::make_pair(2, 3));
    game->EnterTitle();
    Frames(1);
    skip->SetIsOn(true);
    Frames(1);
    EXPECT_EQ(InTheFile(database, SaveManager::SaveKey)->SectionIndex, 3);

    Relaunch();
    ASSERT_TRUE(ContinueShown());
    game->ContinueGame();
    Frames(1);
    EXPECT_EQ(Position(), std::make_pair(2, 3));
    EXPECT_EQ(Record().BgmVolume, 30);
    EXPECT_TRUE(Record().IsSkip);
}

// The end of the story deletes the save; the player's settings stay for the next launch, taken
// from "Settings" into the fresh record. A setting changed after that does not bring the deleted
// position back: with nothing saved, the record is written as it stands.
TEST_F(UISetPanelAcrossLaunchesTest, TheEndOfTheStoryKeepsThePlayersSettings) {
    LaunchOn(SavedAt(1, 1));
    game->ContinueGame();
    Frames(1);
    bgm->SetValue(55);
    appear->SetValue(0.05f);
    Frames(1);
    // The story's last command.
    game->BackTitle();
    Frames(1);
    EXPECT_EQ(InTheFile(database, SaveManager::SaveKey), std::nullopt);

    Relaunch();
    EXPECT_FALSE(SaveManager::Instance()->IsHasSave());
    EXPECT_FALSE(ContinueShown());
    EXPECT_EQ(Record(), (SaveConfig{.ChapterIndex = 0,
                                    .SectionIndex = 0,
                                    .BgmVolume = 55,
                                    .CharSpeed = 50,
                                    .ForceTextWait = 500,
                                    .IsSkip = false}));
    EXPECT_EQ(bgm->Value(), 55) << "the panel shows the kept volume";
    EXPECT_FLOAT_EQ(AudioManager::Instance()->BgmVolume(), 0.55f);

    disable->SetValue(1);
    Frames(1);
    EXPECT_EQ(InTheFile(database, SaveManager::SaveKey), (SaveConfig{.ChapterIndex = 0,
                                                                     .SectionIndex = 0,
                                                                     .BgmVolume = 55,
                                                                     .CharSpeed = 50,
                                                                     .ForceTextWait = 1000,
                                                                     .IsSkip = false}));
    EXPECT_TRUE(Logged().empty()) << Logged().front();
}

// The sound volume and "Tap finishes the line" live under their own key: changing them writes
// that key alone, so the "Save" record keeps its six keys and its text byte for byte, and the
// next launch shows them again and hands the volume to the mixer.
TEST_F(UISetPanelAcrossLaunchesTest, TheNewSettingsSurviveARestartAndLeaveTheSaveRecordAlone) {
    LaunchOn(SavedAt(1, 2, 80));
    const std::string before = Stored();
    EXPECT_EQ(sound->Value(), 100) << "a first launch plays effects at full volume";
    EXPECT_FALSE(tapFinish->IsOn()) << "off by default";

    Open();
    TapAlong(*sound, 0.4f);
    tapFinish->SetIsOn(true);
    Frames(1);
    EXPECT_EQ(soundText->GetText(), "40");
    EXPECT_FLOAT_EQ(AudioManager::Instance()->SoundVolume(), 0.4f);
    EXPECT_EQ(Saves(), 0) << "no save record is written for them";
    ASSERT_TRUE(SaveManager::Instance()->WaitForWrites());
    EXPECT_EQ(Stored(), before);
    std::vector<std::string> keys;
    const stage::Json stored = stage::Json::parse(Stored());
    for (const auto& [key, value] : stored.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ChapterIndex", "SectionIndex", "BgmVolume",
                                              "CharSpeed", "ForceTextWait", "IsSkip"}));

    Relaunch();
    EXPECT_EQ(SaveManager::Instance()->Prefs,
              (PlayerPreferences{.SoundVolume = 40, .IsTapFinishLine = true}));
    EXPECT_EQ(sound->Value(), 40);
    EXPECT_TRUE(tapFinish->IsOn());
    EXPECT_FLOAT_EQ(AudioManager::Instance()->SoundVolume(), 0.4f);
    EXPECT_EQ(Record().BgmVolume, 80);
    EXPECT_EQ(Stored(), before);
    EXPECT_TRUE(Logged().empty()) << Logged().front();
}

// The preview line types one character per slider delay on unscaled time (the story may be
// paused behind the panel), holds whole, then types again; a delay of 0 shows it whole at once.
TEST_F(UISetPanelTest, ThePreviewLineTypesAtTheChosenDelayWhileOpen) {
    Launch(0);
    panel->PreviewLine = "abc";
    panel->PreviewHold = 0.25f;
    Frames(1);
    scene->GetTime().SetTimeScale(0);
    appear->SetValue(0.0625f);  // one frame per character
    Open();
    std::vector<std::string> shown;
    for (int frame = 0; frame < 9; ++frame) {
        Frames(1);
        shown.push_back(preview->GetText());
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"a", "ab", "abc", "abc", "abc", "abc", "abc", "a", "ab"}));

    appear->SetValue(0);
    Frames(1);
    EXPECT_EQ(preview->GetText(), "abc");
}

// A change made in the panel's last frame is written when the panel goes, not lost with it.
TEST_F(UISetPanelTest, AChangeLeftAtTheEndIsWrittenWhenThePanelGoes) {
    Launch();
    bgm->SetValue(12);
    scene->Destroy(panel->Object());
    EXPECT_EQ(Saves(), 1);
    EXPECT_EQ(InTheFile(database, SaveManager::SaveKey)->BgmVolume, 12);
}

TEST(UISetPanelFormatTest, LabelsRoundHalfAwayFromZero) {
    struct Case {
        std::string (*Format)(float);
        float Value;
        const char* Shown;
    };
    const Case cases[] = {
        {UISetPanel::FormatDefault, 100, "100"},       {UISetPanel::FormatDefault, 55.5f, "55.5"},
        {UISetPanel::FormatDefault, 0, "0"},           {UISetPanel::FormatSeconds2, 0.02f, "0.02s"},
        {UISetPanel::FormatSeconds2, 0.125f, "0.13s"}, {UISetPanel::FormatSeconds2, 0.1f, "0.10s"},
        {UISetPanel::FormatSeconds1, 0.5f, "0.5s"},    {UISetPanel::FormatSeconds1, 2.25f, "2.3s"},
        {UISetPanel::FormatSeconds1, 0.04f, "0.0s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Format(c.Value), c.Shown) << c.Value;
}

}  // namespace
}  // namespace flowtest
