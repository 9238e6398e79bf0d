// The whole game on its real content, headless, played as a reader plays it: Start on the
// title, then a tap on the story's confirm catcher for every line once it is shown. The story
// is followed through its transcript and checked against the real save database; a second
// session on the same database continues from the checkpoint.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Template.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenPoint.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UITitlePanel.h"
#include "input/UIConfirmBlock.h"
#include "story/NovelsConfig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr double kDt = 1.0 / 60;
// Far more than the story needs to reach its second chapter; a stuck story fails, not hangs.
constexpr int kFrameLimit = 60 * 60 * 10;

// One session of the game: the systems the executable adds, the start scene, and a reader who
// answers the transcript's events with taps.
class Session {
public:
    enum class Answer { Start, Continue };

    explicit Session(Answer answer) : _answer(answer) {
        scene = std::make_unique<stage::Scene>();
        scene->AddSystem<stage::Renderer>(*scene, stage::RendererDef{.Headless = true});
        stage::EventSystem::Of(*scene);
        scene->AddSystem<stage::Audio>(*scene,
                                       stage::AudioDef{.Output = stage::AudioOutput::Loopback});
        auto out = std::make_unique<std::ostringstream>();
        _written = out.get();
        transcript = &scene->AddSystem<Transcript>(*scene, std::move(out));
        transcript->AddObserver([this](const Transcript::Event& event) { OnEvent(event); });
        start = stage::Template::Instantiate(GameManager::StartScenePath, *scene);
    }

    ~Session() {
        scene.reset();
        SaveManager::DestroyInstance();
    }

    // Runs frames until `done` holds (checked after every frame) or the frame limit.
    template <typename Done>
    bool RunUntil(Done done) {
        for (int frame = 0; frame < kFrameLimit; ++frame) {
            TapWhatIsDue();
            scene->Frame(kDt);
            if (done()) return true;
        }
        return false;
    }

    const std::vector<std::string>& Events() const { return _events; }
    std::string Written() const { return _written->str(); }
    int ConfirmTaps() const { return _confirmTaps; }
    bool SawSave(int chapter, int section) const {
        for (const std::string& e : _events)
            if (e.starts_with("save " + std::to_string(chapter) + " " + std::to_string(section)))
                return true;
        return false;
    }

    std::unique_ptr<stage::Scene> scene;
    Transcript* transcript = nullptr;
    stage::SceneObject* start = nullptr;

private:
    void OnEvent(const Transcript::Event& event) {
        std::string line(event.Name);
        for (const Transcript::Field& field : event.Fields)
            if (event.Name != "line" || field.Key == "kind") line.append(" ").append(field.Value);
        _events.push_back(line);
        const double now = scene->GetTime().UnscaledTimeExact();
        if (event.Name == "title" && event.Find("state")->Value == "entered" && !_answered) {
            _answered = true;
            _titleTapAt = now + 0.5;
        }
        if (event.Name == "line") _confirmAt = now + 0.2;
    }

    void Tap(const stage::SceneObject& object) {
        std::optional<stage::Vec2> at = stage::ScreenCenterOf(object);
        ASSERT_TRUE(at) << object.Name();
        stage::Input& input = stage::Input::Of(*scene);
        input.Feed(stage::InputEvent::TouchDown(_nextTouch, *at));
        input.Feed(stage::InputEvent::TouchUp(_nextTouch, *at));
        ++_nextTouch;
    }

    void TapWhatIsDue() {
        const double now = scene->GetTime().UnscaledTimeExact();
        if (_titleTapAt && *_titleTapAt <= now) {
            _titleTapAt.reset();
            UITitlePanel* title = UITitlePanel::Instance();
            ASSERT_NE(title, nullptr);
            const stage::Ref<stage::Button>& button =
                _answer == Answer::Start ? title->Button_Start : title->Button_Continue;
            ASSERT_TRUE(button) << "the title panel has no button to tap";
            Tap(button.get()->Object());
        }
        if (_confirmAt && *_confirmAt <= now) {
            _confirmAt.reset();
            UIConfirmBlock* catcher = scene->FindBehaviour<UIConfirmBlock>();
            ASSERT_NE(catcher, nullptr) << "a line is shown with no confirm catcher";
            Tap(catcher->Object());
            ++_confirmTaps;
        }
    }

    Answer _answer;
    std::ostringstream* _written = nullptr;
    std::vector<std::string> _events;
    std::optional<double> _titleTapAt, _confirmAt;
    bool _answered = false;
    int _confirmTaps = 0;
    int64_t _nextTouch = 1;
};

class WholeGameTest : public testing::Test {
protected:
    void SetUp() override {
        stage::SetStorePath(database);
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        NovelsConfig::SetInstance(nullptr);
    }
    void TearDown() override {
        SaveManager::DestroyInstance();
        stage::SetStorePath({});
    }

    // The record under "Save", read from the database file itself.
    std::optional<SaveConfig> StoredRecord() {
        stage::StoreOpenResult opened =
            stage::KeyValueStore::Open(database, stage::UnreadableFile::Refuse);
        EXPECT_TRUE(opened.Store) << opened.Error;
        if (!opened.Store) return std::nullopt;
        std::optional<std::string> text = opened.Store->Get(SaveManager::SaveKey);
        if (!text) return std::nullopt;
        std::vector<std::string> unused;
        return SaveConfig::FromJson(*text, SaveConfig{}, unused);
    }

    // Errors, asserts and exceptions: warnings are allowed.
    std::vector<std::string> Problems() const {
        return log.Messages(
            {stage::LogKind::Error, stage::LogKind::Assert, stage::LogKind::Exception});
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder{"novels-play"};
    std::filesystem::path database = folder / "save.db";
    testsupport::ScopedResourceRoot resourceRoot{"content"};
};

const SaveConfig kCheckpoint{.ChapterIndex = 1,
                             .SectionIndex = 1,
                             .BgmVolume = 100,
                             .CharSpeed = 20,
                             .ForceTextWait = 500,
                             .IsSkip = false};

TEST_F(WholeGameTest, StartReadsIntoChapterOneAndContinueResumesAtTheCheckpoint) {
    {
        ASSERT_TRUE(GameManager::MissingBootAssets().empty());
        Session first(Session::Answer::Start);
        ASSERT_NE(first.start, nullptr);
        const bool reached = first.RunUntil([&] { return first.SawSave(1, 1); });
        ASSERT_TRUE(reached) << "the story did not reach its checkpoint at (1,1):\n"
                             << first.Written();

        const std::vector<std::string>& events = first.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "title entered");
        auto at = [&](const std::string& wanted) {
            return std::find(events.begin(), events.end(), wanted) - events.begin();
        };
        // Start, the title section's commands, then the story's lines in order of sections.
        EXPECT_LT(at("title left"), at("command LeaveTitle"));
        EXPECT_LT(at("command LeaveTitle"), at("section 0 1"));
        EXPECT_LT(at("section 0 1"), at("section 1 0"));
        EXPECT_LT(at("section 1 0"), at("section 1 1"));
        EXPECT_LT(at("section 1 1"), at("save 1 1"));
        // No write before the checkpoint: chapter 0 and section 0 of a chapter are passed.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.starts_with("save"); }),
                  1);
        EXPECT_GT(first.ConfirmTaps(), 0) << first.Written();
        EXPECT_NE(first.Written().find(R"("event":"save","record":)" + kCheckpoint.ToJson()),
                  std::string::npos)
            << first.Written();
        EXPECT_EQ(StoredRecord(), kCheckpoint);
    }

    // A new session on the same database: Continue is offered and resumes at (1,1).
    stage::Assets::ClearCache();
    Session second(Session::Answer::Continue);
    ASSERT_NE(second.start, nullptr);
    UITitlePanel* title = UITitlePanel::Instance();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->Button_Continue.get()->Object().ActiveSelf());
    const bool resumed = second.RunUntil([&] { return second.SawSave(1, 1); });
    ASSERT_TRUE(resumed) << second.Written();
    const std::vector<std::string>& events = second.Events();
    std::vector<std::string> sections;
    for (const std::string& e : events)
        if (e.starts_with("section")) sections.push_back(e);
    // The title section, then straight to the saved one.
    EXPECT_EQ(sections, (std::vector<std::string>{"section 0 0", "section 1 1"}));
    EXPECT_EQ(StoredRecord(), kCheckpoint);
    EXPECT_FALSE(GameManager::Instance()->IsTitle());
    EXPECT_FALSE(GameManager::Instance()->TitlePanelObject()->ActiveSelf());
    EXPECT_TRUE(Problems().empty()) << log.All();
}

}  // namespace
