// The game on its real content at every window shape it supports, from 4:3 to 21:9, and on a
// phone held upright: the title, the settings card and the story's screens are whole on screen
// (their rects inside the view, their pixels drawn there and not cut at its edges), and the
// settings card closes with Escape, the system back action and a tap outside it at every size.
// The pictures are written to the build's shots folder, so that a person can look at them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/store/StorePath.h"
#include "engine/ui/Button.h"
#include "engine/ui/PortraitLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenPoint.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UISetPanel.h"
#include "game/UITitlePanel.h"
#include "input/UIConfirmBlock.h"
#include "menu/UIConfirmDialog.h"
#include "menu/UIHistoryPanel.h"
#include "menu/UIStoryMenu.h"
#include "story/NovelsConfig.h"
#include "story_ui/UINovelsPanel.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#ifndef NOVELS_SHOTS_DIR
#define NOVELS_SHOTS_DIR "build/shots"
#endif

namespace {

using stage::Rect;
using stage::Vec2;
using stage::test::Picture;

constexpr double kDt = 1.0 / 60;
constexpr int kFrameLimit = 60 * 60;

struct Shape {
    int Width, Height;
    std::string Name() const { return std::to_string(Width) + "x" + std::to_string(Height); }
};
const Shape kShapes[] = {{1920, 1080}, {1024, 768}, {2560, 1080},
                         {1920, 864},  {844, 390},  {390, 844}};

// Whether `inner` lies inside `outer`, give or take a pixel of rounding.
bool Inside(Rect inner, Rect outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 &&
           inner.x + inner.width <= outer.x + outer.width + 1 &&
           inner.y + inner.height <= outer.y + outer.height + 1;
}

std::string Describe(Rect r) {
    return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " +
           std::to_string(int(r.width)) + "x" + std::to_string(int(r.height)) + ")";
}

// Pixels of `box` (clipped to the picture) that pass `test`.
template <typename Test>
int CountIn(const Picture& picture, Rect box, Test test) {
    const int x0 = std::max(0, int(box.x)), y0 = std::max(0, int(box.y));
    const int x1 = std::min(picture.Width, int(box.x + box.width));
    const int y1 = std::min(picture.Height, int(box.y + box.height));
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(picture.At(x, y)) ? 1 : 0;
    return count;
}

// Near a colour of the art, by the largest channel difference.
auto Near(int r, int g, int b, int tolerance = 40) {
    return [=](const uint8_t* p) {
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
               std::abs(p[2] - b) <= tolerance;
    };
}

class ScreenShapesTest : public testing::Test {
protected:
    void SetUp() override {
        stage::SetStorePath(folder / "save.db");
        SaveManager::DestroyInstance();
        GlobalConfig::SetInstance(nullptr);
        NovelsConfig::SetInstance(nullptr);
    }
    void TearDown() override {
        game.reset();
        SaveManager::DestroyInstance();
        stage::SetStorePath({});
    }

    void Open(Shape shape, std::optional<std::pair<int32_t, int32_t>> startAt = {}) {
        std::string error;
        game = GameSession::Open({.Platform = {.Display = stage::PlatformDisplay::Headless,
                                               .Width = shape.Width,
                                               .Height = shape.Height,
                                               .FixedDelta = kDt,
                                               .Audio = stage::PlatformAudio::Loopback},
                                  .KeepTranscript = true,
                                  .StartAt = startAt},
                                 error);
        ASSERT_TRUE(game) << error;
        game->GetTranscript()->AddObserver([this](const Transcript::Event& event) {
            if (event.Name == "title") titleEntered |= event.Find("state")->Value == "entered";
            if (event.Name == "line") {
                ++lines;
                shownTexts.emplace_back(event.Find("text")->Value);
                if (event.Find("kind")->Value == "dialog") ++dialogLines;
            }
        });
        shots = std::filesystem::path(NOVELS_SHOTS_DIR) / "shapes" / shape.Name();
    }

    stage::Scene& Scene() { return game->GetScene(); }
    Rect View() { return stage::Renderer::ViewRectOf(Scene()); }
    stage::Input& Input() { return game->GetPlatform().GetInput(); }

    bool RunUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < kFrameLimit; ++frame) {
            game->Step();
            if (done()) return true;
        }
        return false;
    }
    void RunFor(double seconds) {
        for (int frame = 0; frame < int(std::lround(seconds / kDt)); ++frame)
            game->Step();
    }

    void TapAt(Vec2 at) {
        Input().Feed(stage::InputEvent::TouchDown(nextTouch, at));
        Input().Feed(stage::InputEvent::TouchUp(nextTouch, at));
        ++nextTouch;
        RunFor(0.1);
    }
    void Tap(const stage::SceneObject& object) {
        std::optional<Vec2> at = stage::ScreenCenterOf(object);
        ASSERT_TRUE(at) << object.Name();
        TapAt(*at);
    }
    void Press(const char* key) {
        const stage::Key code = stage::Key::FromName(key);
        ASSERT_TRUE(code) << key;
        Input().Feed(stage::InputEvent::KeyDown(code));
        Input().Feed(stage::InputEvent::KeyUp(code));
        RunFor(0.1);
    }
    // Confirms the line shown (a tap on the story's confirm catcher) and waits for the next.
    void ConfirmUntilLine(int count) {
        while (lines < count) {
            const int before = lines;
            UIConfirmBlock* catcher = Scene().FindBehaviour<UIConfirmBlock>();
            ASSERT_NE(catcher, nullptr);
            RunFor(0.3);
            Tap(catcher->Object());
            ASSERT_TRUE(RunUntil([&] { return lines > before; }));
        }
    }

    Picture Shot(const std::string& name) {
        std::filesystem::create_directories(shots);
        const std::filesystem::path file = shots / (name + ".png");
        EXPECT_TRUE(game->GetPlatform().GetRenderer().SaveScreenshot(file));
        return Picture::Load(file);
    }

    // The object's rect lies inside the view.
    void ExpectInView(const stage::SceneObject* object, const std::string& what) {
        ASSERT_NE(object, nullptr) << what;
        const stage::RectTransform* rect = object->Get<stage::RectTransform>();
        ASSERT_NE(rect, nullptr) << what;
        EXPECT_TRUE(Inside(rect->ScreenRect(), View()))
            << what << " at " << Describe(rect->ScreenRect()) << " leaves the view "
            << Describe(View());
    }
    Rect RectOf(const stage::SceneObject& object) {
        return object.Get<stage::RectTransform>()->ScreenRect();
    }

    // On a phone held upright, everything shown under `root` can be read and tapped: each text
    // with words at least kReadablePixels tall, each widget at least kTappablePixels across both
    // ways (at 390 wide; a narrower phone in proportion), all of it inside the window.
    static constexpr float kReadablePixels = 14, kTappablePixels = 44;
    void ExpectReadableAndTappable(const stage::SceneObject& root, const std::string& what) {
        const float narrower = std::min(1.0f, View().width / 390);
        std::vector<stage::Text*> texts;
        root.GetAllInChildren(texts);
        for (const stage::Text* text : texts) {
            if (text->GetText().empty() || !text->Enabled()) continue;
            const float pixels =
                text->LaidOutFontSize() * std::abs(text->GetRectTransform()->ScreenScale().y);
            EXPECT_GE(pixels, kReadablePixels * narrower)
                << what << ": \"" << text->GetText() << "\" (" << text->Object().Name() << ") is "
                << pixels << " px";
            ExpectInView(&text->Object(), what + ": " + text->Object().Name());
        }
        std::vector<stage::Widget*> widgets;
        root.GetAllInChildren(widgets);
        for (const stage::Widget* widget : widgets) {
            if (!widget->Enabled()) continue;
            const Rect at = RectOf(widget->Object());
            EXPECT_GE(std::min(at.width, at.height), kTappablePixels * narrower - 0.5f)
                << what << ": " << widget->Object().Name() << " is " << Describe(at);
            ExpectInView(&widget->Object(), what + ": " + widget->Object().Name());
        }
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder{"novels-shapes"};
    testsupport::ScopedResourceRoot resourceRoot{"content"};
    std::unique_ptr<GameSession> game;
    std::filesystem::path shots;
    bool titleEntered = false;
    int lines = 0, dialogLines = 0;
    std::vector<std::string> shownTexts;
    int64_t nextTouch = 1;
};

// The title's name in its gold, the settings card's close button in its ring, and the card
// closing by every way a player has at hand.
TEST_F(ScreenShapesTest, TheTitleAndTheSettingsCardAreWholeAndTheCardClosesEveryWay) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.Name());
        Open(shape);
        ASSERT_TRUE(RunUntil([&] { return titleEntered; }));
        RunFor(1);

        // The name: its letters (#f3dc9e) are drawn, and none touches the view's side edges.
        stage::SceneObject* title = Scene().Find("Title");
        ExpectInView(title, "the title");
        Picture picture = Shot("title");
        const Rect view = View();
        const auto gold = Near(0xf3, 0xdc, 0x9e, 30);
        const Rect name = RectOf(*title);
        EXPECT_GT(CountIn(picture, name, gold), int(name.width * name.height / 40))
            << "the title's letters are not drawn";
        for (float edge : {view.x, view.x + view.width - 1})
            EXPECT_EQ(CountIn(picture, {edge, RectOf(*title).y, 1, RectOf(*title).height}, gold), 0)
                << "the title's letters are cut at x " << edge;
        ExpectInView(&UITitlePanel::Instance()->Button_Start->Object(), "Start");

        // The card's close button is on screen and drawn there.
        UISetPanel* settings = Scene().FindBehaviour<UISetPanel>();
        ASSERT_NE(settings, nullptr);
        stage::SceneObject* gear = Scene().Find("Button_Setting");
        ExpectInView(gear, "the settings button");
        stage::SceneObject& content = *settings->Content.get();
        stage::SceneObject& close = settings->Button_Close->Object();
        stage::SceneObject* card =
            Scene().FindIncludingInactive("UIRoot/Canvas/UISetPanel/Content/Body");
        ASSERT_NE(card, nullptr);
        Tap(*gear);
        ASSERT_TRUE(content.ActiveSelf());
        ExpectInView(&close, "the close button");
        ExpectInView(card, "the settings card");
        picture = Shot("settings");
        EXPECT_GT(CountIn(picture, RectOf(close), [](const uint8_t* p) { return p[0] > 120; }),
                  int(RectOf(close).width * RectOf(close).height / 20))
            << "the close button is not drawn where it lies";

        // Escape, the back action, a tap beside the card and the close button each close it.
        Press("Escape");
        EXPECT_FALSE(content.ActiveSelf()) << "Escape";
        Tap(*gear);
        Press("AC Back");
        EXPECT_FALSE(content.ActiveSelf()) << "the back action";
        Tap(*gear);
        const Rect body = RectOf(*card);
        TapAt({(view.x + body.x) / 2, body.y + body.height / 2});
        EXPECT_FALSE(content.ActiveSelf()) << "a tap beside the card";
        Tap(*gear);
        TapAt(body.Center() + Vec2{0, body.height * 0.3f});
        EXPECT_TRUE(content.ActiveSelf()) << "a tap on the card itself keeps it";
        Tap(close);
        EXPECT_FALSE(content.ActiveSelf()) << "the close button";
        game.reset();
        SaveManager::DestroyInstance();
        titleEntered = false;
    }
}

// The black screen's text, the dialog box with both name plates and the tip, and the portraits'
// flat-cut bottoms hidden behind the box.
TEST_F(ScreenShapesTest, TheStoryPanelIsWholeAndThePortraitsStandOverTheBox) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.Name());
        Open(shape);
        ASSERT_TRUE(RunUntil([&] { return titleEntered; }));
        RunFor(1);
        Tap(UITitlePanel::Instance()->Button_Start->Object());
        ASSERT_TRUE(RunUntil([&] { return lines == 1; }));
        RunFor(1.5);
        UINovelsPanel& panel = *UINovelsPanel::Instance();
        ExpectInView(&panel.Text_Content->Object(), "the black screen's text");
        Picture picture = Shot("black");
        EXPECT_GT(CountIn(picture, RectOf(panel.Text_Content->Object()),
                          [](const uint8_t* p) { return p[0] > 200 && p[1] > 200; }),
                  200)
            << "the black screen's text is not drawn";

        // The third dialogue line: Kai speaks on the right, Mira darkened on the left.
        ConfirmUntilLine(6);
        ASSERT_EQ(dialogLines, 3);
        RunFor(2);
        stage::SceneObject& box = panel.ImageSwitch_DialogBg->Object();
        ExpectInView(&box, "the dialog box");
        ExpectInView(panel.Trans_CharaNameLeft.get(), "the left name plate");
        ExpectInView(panel.Trans_CharaNameRight.get(), "the right name plate");
        ExpectInView(&panel.Image_NextStepTip->Object(), "the tip");
        ExpectInView(&panel.Text_Dialog->Object(), "the dialog text");
        EXPECT_TRUE(panel.Trans_CharaNameLeft->ActiveInHierarchy());
        EXPECT_TRUE(panel.Trans_CharaNameRight->ActiveInHierarchy());
        EXPECT_TRUE(panel.Image_NextStepTip->Object().ActiveInHierarchy());
        const Rect boxRect = RectOf(box);
        for (const stage::Image* portrait :
             {panel.Image_CharaLeft.get(), panel.Image_CharaRight.get()}) {
            const Rect at = RectOf(portrait->Object());
            EXPECT_GE(at.x, boxRect.x) << portrait->Object().Name() << " sticks out on the left";
            EXPECT_LE(at.x + at.width, boxRect.x + boxRect.width)
                << portrait->Object().Name() << " sticks out on the right";
        }

        // Drawn: the box's edges and the plates' names are on the picture, inside the view.
        picture = Shot("dialog");
        const auto lit = [](const uint8_t* p) { return p[0] + p[1] + p[2] > 90; };
        for (float x : {boxRect.x + 12, boxRect.x + boxRect.width - 13})
            EXPECT_GT(CountIn(picture, {x, boxRect.y + 10, 1, boxRect.height - 20}, lit),
                      int(boxRect.height / 3))
                << "the dialog box is not drawn at x " << x;
        for (const stage::Text* name :
             {panel.Text_CharaNameLeft.get(), panel.Text_CharaNameRight.get()})
            // In the label's own colour: a darkened side's name takes its portrait's shade.
            EXPECT_GT(CountIn(picture, RectOf(name->Object()),
                              Near(int(name->GetColor().r * 255), int(name->GetColor().g * 255),
                                   int(name->GetColor().b * 255), 40)),
                      20)
                << name->Object().Name() << " shows no name";
        game.reset();
        SaveManager::DestroyInstance();
        titleEntered = false;
        lines = dialogLines = 0;
    }
}

// A phone held upright (and a tablet) has its own layout: the picture a 16:9 band across the
// width, the UI over the whole window, every screen readable and tappable and inside the window,
// and the top buttons clear of the dialog's text.
TEST_F(ScreenShapesTest, OnAScreenHeldUprightEveryScreenCanBeReadAndTapped) {
    const Shape upright[] = {{390, 844}, {360, 800}, {412, 915}, {768, 1024}};
    for (const Shape& shape : upright) {
        SCOPED_TRACE(shape.Name());
        Open(shape);
        ASSERT_TRUE(RunUntil([&] { return titleEntered; }));
        RunFor(1);
        ASSERT_TRUE(stage::PortraitLayout::Applies(Scene()));
        const Rect world = stage::Renderer::WorldRectOf(Scene());
        EXPECT_EQ(world.width, float(shape.Width));
        EXPECT_NEAR(world.width / world.height, 16.0f / 9, 0.02f);
        EXPECT_TRUE(Inside(world, View()));

        // The title and the settings card.
        ExpectReadableAndTappable(UITitlePanel::Instance()->Object(), "the title");
        stage::SceneObject* gear = Scene().Find("Button_Setting");
        ASSERT_NE(gear, nullptr);
        Tap(*gear);
        UISetPanel* settings = Scene().FindBehaviour<UISetPanel>();
        ASSERT_TRUE(settings && settings->Content->ActiveSelf());
        ExpectReadableAndTappable(*settings->Content.get(), "the settings");
        Press("Escape");

        // A dialogue line with its name plates, and the top buttons clear of its text.
        Tap(UITitlePanel::Instance()->Button_Start->Object());
        ASSERT_TRUE(RunUntil([&] { return lines == 1; }));
        RunFor(1.5);
        UINovelsPanel& panel = *UINovelsPanel::Instance();
        ExpectReadableAndTappable(panel.Text_Content->Object(), "the black screen");
        ConfirmUntilLine(6);
        RunFor(2);
        ExpectReadableAndTappable(panel.Object(), "the story");
        ExpectReadableAndTappable(*gear, "the story");
        UIStoryMenu* menu = Scene().FindBehaviour<UIStoryMenu>();
        ASSERT_NE(menu, nullptr);
        const Rect text = RectOf(panel.Text_Dialog->Object());
        for (const stage::SceneObject* button :
             {gear, &menu->Button_Menu->Object(), &panel.Toggle_FastForward->Object()}) {
            ExpectReadableAndTappable(*button, "the top buttons");
            const Rect at = RectOf(*button);
            EXPECT_GE(at.y, text.y + text.height) << button->Name() << " overlaps the dialog";
        }

        // The menu, the history and the question of going back to the title.
        Tap(menu->Button_Menu->Object());
        ExpectReadableAndTappable(menu->Object(), "the menu");
        Tap(menu->Button_History->Object());
        UIHistoryPanel& history = *menu->History;
        ASSERT_TRUE(history.Content->ActiveSelf());
        ExpectReadableAndTappable(*history.Content.get(), "the history");
        Press("Escape");
        Tap(menu->Button_BackTitle->Object());
        UIConfirmDialog* question = Scene().FindBehaviour<UIConfirmDialog>();
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(question->Button_Yes->Object().ActiveInHierarchy());
        ExpectReadableAndTappable(question->Object(), "the question");
        game.reset();
        SaveManager::DestroyInstance();
        titleEntered = false;
        lines = dialogLines = 0;
    }
}

// The cottage's walking controls, upright: the arrows and the star inside the window and large
// enough for a thumb.
TEST_F(ScreenShapesTest, OnAScreenHeldUprightTheWalkingControlsCanBeTapped) {
    Open({390, 844}, std::make_pair(1, 2));
    // The section opens with four lines, then the player walks.
    ASSERT_TRUE(RunUntil([&] { return lines == 1; }));
    ConfirmUntilLine(4);
    RunFor(0.3);
    Tap(Scene().FindBehaviour<UIConfirmBlock>()->Object());
    UINovelsPanel* panel = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        panel = UINovelsPanel::Instance();
        return panel && panel->PresenterPanel && panel->PresenterPanel->ActiveInHierarchy();
    }));
    ExpectReadableAndTappable(*panel->PresenterPanel.get(), "the walking controls");
}

// Turning the window at run time lays the story out the other way at once, and turning it back
// gives the landscape layout exactly as it was.
TEST_F(ScreenShapesTest, TurningTheWindowSwitchesTheLayoutBothWays) {
    Open(kShapes[0]);
    ASSERT_TRUE(RunUntil([&] { return titleEntered; }));
    RunFor(1);
    Tap(UITitlePanel::Instance()->Button_Start->Object());
    ASSERT_TRUE(RunUntil([&] { return lines == 1; }));
    ConfirmUntilLine(4);
    RunFor(1);
    UINovelsPanel& panel = *UINovelsPanel::Instance();
    const stage::SceneObject& box = panel.ImageSwitch_DialogBg->Object();
    const Rect landscape = RectOf(box);
    stage::Renderer& renderer = game->GetPlatform().GetRenderer();

    renderer.Resize(390, 844);
    game->Step();
    const Rect upright = RectOf(box);
    EXPECT_GT(upright.width, 0.9f * 390) << "the box spans the phone's width";
    EXPECT_TRUE(Inside(upright, View())) << Describe(upright);
    ExpectReadableAndTappable(panel.Object(), "the story, turned upright");
    EXPECT_LE(upright.y + upright.height, stage::Renderer::WorldRectOf(Scene()).y + 1)
        << "the box lies under the picture";

    renderer.Resize(1920, 1080);
    game->Step();
    EXPECT_EQ(RectOf(box), landscape);
    EXPECT_EQ(stage::Renderer::WorldRectOf(Scene()), View());
}

// The story's last section ends on a black screen ("The End") that it never closes and goes back
// to the title; a new story started from there shows nothing of the first while the title fades
// and until its own first line, and that line is the prologue's.
TEST_F(ScreenShapesTest, ANewStoryAfterTheEndShowsNoTextOfTheOneBefore) {
    // The story's last section, whatever the story's length.
    const NovelsConfig* config = NovelsConfig::Instance();
    ASSERT_TRUE(config && !config->Chapters.empty());
    const int32_t lastChapter = int32_t(config->Chapters.size()) - 1;
    const int32_t lastSection = int32_t(config->Chapters.back().SectionNodes.size()) - 1;
    Open(kShapes[0], std::make_pair(lastChapter, lastSection));
    // A reader who taps the confirm catcher twice a second until the title comes back (the last
    // section may play a scene's timeline for a while).
    for (int frame = 0; frame < 5 * kFrameLimit && !titleEntered; ++frame) {
        if (frame % 30 == 29)
            if (UIConfirmBlock* catcher = Scene().FindBehaviour<UIConfirmBlock>())
                Tap(catcher->Object());
        game->Step();
    }
    ASSERT_TRUE(titleEntered);
    ASSERT_FALSE(shownTexts.empty());
    const std::vector<std::string> firstStory = shownTexts;
    EXPECT_EQ(firstStory.back(), "The End");
    UINovelsPanel& panel = *UINovelsPanel::Instance();
    RunFor(1);

    Tap(UITitlePanel::Instance()->Button_Start->Object());
    const int before = lines;
    ASSERT_TRUE(RunUntil([&] {
        if (lines > before) return true;
        // Whatever the frame, the panel holds no text of the story before.
        for (const std::string& text :
             {panel.Text_Content->GetText(), panel.Text_Dialog->GetText()})
            if (std::find(firstStory.begin(), firstStory.end(), text) != firstStory.end()) {
                ADD_FAILURE() << "the panel shows \"" << text << "\" of the story before";
                return true;
            }
        return false;
    }));
    EXPECT_EQ(shownTexts.back().rfind("For forty years", 0), 0u) << shownTexts.back();
}

}  // namespace
