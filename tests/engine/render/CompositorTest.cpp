#include "engine/render/Compositor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

constexpr int kWidth = 960, kHeight = 540;

using test::PlaceRect;

// A story screen in small: a scaled background picture, a world sprite, a panel with typed
// text, a half-transparent widget over the text, a masked list and a group fading. Built twice,
// one drawing what changed and one drawing every frame whole, so that each change is compared
// with a frame drawn from nothing.
struct StoryScreen {
    explicit StoryScreen(Redraw redraw)
        : renderer(scene.AddSystem<Renderer>(
              scene,
              RendererDef{
                  .Headless = true, .Width = kWidth, .Height = kHeight, .RedrawFrames = redraw})),
          how(redraw) {
        SceneObject& cameraObject = scene.CreateObject("Camera");
        cameraObject.GetTransform().SetPosition({0, 0, -10});
        camera = &cameraObject.AddBehaviour<Camera>();
        camera->SetBackgroundColor({0.1f, 0.1f, 0.2f, 1});
        SceneObject& heroObject = scene.CreateObject("Hero");
        heroObject.GetTransform().SetLocalScale({3, 3, 1});
        hero = &heroObject.AddBehaviour<SpriteDisplay>();
        hero->SetSprite(AssetRef<Sprite>("Sprites/Halves"));

        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddBehaviour<Canvas>();
        canvas.AddBehaviour<RectTransform>();
        auto image = [&](SceneObject& parent, const char* name, Vec2 at, Vec2 size,
                         Color color) -> Image& {
            SceneObject& object = scene.CreateObject(name, &parent);
            PlaceRect(object, at, size);
            auto& result = object.AddBehaviour<Image>();
            result.SetColor(color);
            return result;
        };
        // Scaled with linear filtering: its pixels under a damaged rect come from the layer.
        image(canvas, "Background", {0, 400}, {1920, 680}, {1, 1, 1, 0.8f})
            .SetSprite(AssetRef<Sprite>("Sprites/Halves"));
        Image& panel = image(canvas, "Panel", {100, 40}, {1720, 360}, {0.2f, 0.2f, 0.3f, 0.85f});
        panel.SetSprite(AssetRef<Sprite>("Sprites/Badge"));
        SceneObject& textObject = scene.CreateObject("Text_Dialog", &panel.Object());
        PlaceRect(textObject, {40, 40}, {1600, 280});
        text = &textObject.AddBehaviour<Text>();
        text->SetFontSize(44);
        fader = &image(canvas, "Fader", {700, 120}, {300, 200}, {0.9f, 0.6f, 0.1f, 0.5f});
        SceneObject& list = scene.CreateObject("List", &canvas);
        PlaceRect(list, {1500, 600}, {300, 300});
        list.AddBehaviour<RectMask>();
        row = &image(list, "Row", {-50, 100}, {400, 120}, {0.1f, 0.8f, 0.3f, 1}).Object();
        SceneObject& group = scene.CreateObject("Group", &canvas);
        PlaceRect(group, {0, 0}, {1920, 1080});
        groupAlpha = &group.AddBehaviour<GroupAlpha>();
        image(group, "Badge", {1200, 700}, {200, 200}, Color::White())
            .SetSprite(AssetRef<Sprite>("Sprites/Badge"));
    }

    test::Picture Shot(const std::filesystem::path& file) {
        renderer.DrawFrame(how);
        EXPECT_TRUE(renderer.SaveScreenshot(file));
        return test::Picture::Load(file);
    }

    Scene scene;
    Renderer& renderer;
    Redraw how;
    Camera* camera = nullptr;
    SpriteDisplay* hero = nullptr;
    Text* text = nullptr;
    Image* fader = nullptr;
    SceneObject* row = nullptr;
    GroupAlpha* groupAlpha = nullptr;
};

// Each change is applied to both screens; the one drawing by changed rects must show exactly
// the pixels of the one drawn whole, after every step of a run (so that nothing left behind
// by one frame shows in a later one), and redraw no more than the step's share of the screen.
TEST(CompositorTest, AFrameDrawnWhereItChangedEqualsTheSameFrameDrawnWhole) {
    testsupport::ScopedResourceRoot root{"tests/fixtures/render"};
    testsupport::TempFolder shots{"stage-compositor"};
    StoryScreen changed(Redraw::Changed), whole(Redraw::Whole);

    struct Step {
        const char* Name;
        std::function<void(StoryScreen&)> Change;
        double MaxShare;  // of the screen's pixels drawn again
    };
    const Step steps[] = {
        {"the first frame", [](StoryScreen&) {}, 1},
        {"a line starts typing", [](StoryScreen& s) { s.text->SetText("Hello"); }, 0.01},
        {"a character typed", [](StoryScreen& s) { s.text->SetText("Hello,"); }, 0.005},
        {"Chinese characters typed", [](StoryScreen& s) { s.text->SetText("Hello, 我们沿着河边"); },
         0.02},
        {"nothing changed", [](StoryScreen&) {}, 0},
        {"the widget over the text fades",
         [](StoryScreen& s) {
             s.fader->SetColor({0.9f, 0.6f, 0.1f, 0.3f});
         },
         0.05},
        {"typing goes on under the faded widget",
         [](StoryScreen& s) { s.text->SetText("Hello, 我们沿着河边慢慢地走着"); }, 0.1},
        {"the world sprite moves and turns",
         [](StoryScreen& s) {
             s.hero->GetTransform().SetPosition({1.5f, 0.5f, 0});
             s.hero->GetTransform().SetEulerAngles({0, 0, 30});
         },
         1},
        {"a masked row scrolls",
         [](StoryScreen& s) {
             s.row->Get<RectTransform>()->SetAnchoredPosition({-20, 160});
         },
         0.05},
        {"a group fades", [](StoryScreen& s) { s.groupAlpha->SetAlpha(0.4f); }, 0.05},
        {"the widget goes away", [](StoryScreen& s) { s.fader->Object().SetActive(false); }, 0.05},
        {"the line is replaced by a shorter one", [](StoryScreen& s) { s.text->SetText("Oh."); },
         0.05},
        {"the background colour changes",
         [](StoryScreen& s) {
             s.camera->SetBackgroundColor({0.3f, 0.1f, 0.1f, 1});
         },
         1},
    };
    const double screen = double(kWidth) * kHeight;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.Name);
        step.Change(changed);
        step.Change(whole);
        const std::string name = std::to_string(i);
        test::Picture drawn = changed.Shot(shots / (name + "-changed.png"));
        test::Picture reference = whole.Shot(shots / (name + "-whole.png"));
        ASSERT_EQ(drawn.Rgb.size(), reference.Rgb.size());
        size_t differing = 0;
        for (size_t k = 0; k < drawn.Rgb.size(); ++k)
            differing += drawn.Rgb[k] != reference.Rgb[k];
        EXPECT_EQ(differing, 0u) << "bytes that differ from the frame drawn whole";
        EXPECT_LE(double(changed.renderer.LastRedrawnArea()), step.MaxShare * screen);
        EXPECT_EQ(double(whole.renderer.LastRedrawnArea()), screen);
    }
}

}  // namespace
}  // namespace stage
