// A window taller than wide, for a program laid out for phones held upright: the renderer draws
// the world in a band across the width and gives the UI the whole window; a canvas with a
// portrait reference scales by the width; PortraitLayout's values take over while the view is
// portrait and give way again when it turns wide, without a frame in between.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/data/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PortraitLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

constexpr PortraitView kUpright{.WorldAspect = 16.0f / 9.0f, .Center = 0.4f};

RendererDef UprightCapable(int width, int height, PortraitView portrait = kUpright) {
    return {.Headless = true,
            .Width = width,
            .Height = height,
            .MinAspect = 4.0f / 3.0f,
            .MaxAspect = 64.0f / 27.0f,
            .Portrait = portrait};
}

void ExpectLaidOut(Rect actual, Rect expected, const std::string& what) {
    constexpr float kTolerance = 0.01f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, kTolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, kTolerance) << what;
}

// Every shape: where the UI and the world are laid out, the canvas's scale, and the camera's
// view of the world in its rect. Landscape shapes, and windows no taller than wide, are shown as
// before; a portrait view without a world shape is letterboxed as any narrow window.
TEST(PortraitLayoutTest, APortraitWindowGivesTheUIWholeAndTheWorldABandAcrossItsWidth) {
    struct Case {
        int Width, Height;
        PortraitView Portrait;
        Rect View, World;
        float Scale;
    };
    const Case cases[] = {
        {1920, 1080, kUpright, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1},
        {844, 390, kUpright, {0, 0, 844, 390}, {0, 0, 844, 390}, 390.0f / 1080},
        {1000, 1000, kUpright, {0, 125, 1000, 750}, {0, 125, 1000, 750}, 1000.0f / 1920},
        // 219 rows, their top 228 rows down (40% of 844 less half the band).
        {390, 844, kUpright, {0, 0, 390, 844}, {0, 397, 390, 219}, 390.0f / 1080},
        {360, 800, kUpright, {0, 0, 360, 800}, {0, 378, 360, 203}, 360.0f / 1080},
        {412, 915, kUpright, {0, 0, 412, 915}, {0, 433, 412, 232}, 412.0f / 1080},
        {768, 1024, kUpright, {0, 0, 768, 1024}, {0, 398, 768, 432}, 768.0f / 1080},
        // A band placed at the very top stays inside the window.
        {390,
         844,
         {.WorldAspect = 16.0f / 9.0f, .Center = 0},
         {0, 0, 390, 844},
         {0, 625, 390, 219},
         390.0f / 1080},
        {390, 844, {}, {0, 275, 390, 293}, {0, 275, 390, 293}, 390.0f / 1920},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                                 " centred at " + std::to_string(c.Portrait.Center);
        Scene scene;
        Renderer& renderer =
            scene.AddSystem<Renderer>(scene, UprightCapable(c.Width, c.Height, c.Portrait));
        ExpectLaidOut(renderer.ViewRect(), c.View, what + " view");
        ExpectLaidOut(renderer.WorldRect(), c.World, what + " world");

        SceneObject& root = scene.CreateObject("Canvas");
        auto& canvas = root.AddBehaviour<Canvas>();
        canvas.SetScaleMode(CanvasScaleMode::Expand);
        canvas.SetPortraitReferenceResolution({1080, 1920});
        root.AddBehaviour<RectTransform>();
        EXPECT_NEAR(canvas.ScaleFactor(), c.Scale, 1e-4f) << what;
        ExpectLaidOut(root.Get<RectTransform>()->ScreenRect(), c.View, what + " canvas");

        // The camera's 10.8 units of height fill the world rect, centred on it.
        auto& camera = scene.CreateObject("Camera").AddBehaviour<Camera>();
        EXPECT_NEAR(camera.PixelsPerUnit(), c.World.height / 10.8f, 1e-3f) << what;
        const Vec3 centre = camera.WorldToScreenPoint({0, 0, 1});
        EXPECT_NEAR(centre.x, c.World.Center().x, 0.01f) << what;
        EXPECT_NEAR(centre.y, c.World.Center().y, 0.01f) << what;
        const Vec3 back = camera.ScreenToWorldPoint({c.World.x, c.World.y, 0});
        EXPECT_NEAR(back.y, -5.4f, 1e-3f) << what << ": the band's bottom edge";
    }
}

// The world's background and sprites stay in the band; the UI draws over the whole window.
TEST(PortraitLayoutTest, TheWorldDrawsOnlyInItsBandAndTheUIEverywhere) {
    testsupport::TempFolder folder("portrait-draw");
    Scene scene;
    Renderer& renderer = scene.AddSystem<Renderer>(scene, UprightCapable(90, 200));
    auto& camera = scene.CreateObject("Camera").AddBehaviour<Camera>();
    camera.SetBackgroundColor({0, 0, 1, 1});
    SceneObject& root = scene.CreateObject("Canvas");
    root.AddBehaviour<Canvas>().SetPortraitReferenceResolution({1080, 1920});
    root.AddBehaviour<RectTransform>();
    // A red strip along the window's bottom, far below the band.
    SceneObject& strip = scene.CreateObject("Strip", &root);
    auto& rect = strip.AddBehaviour<RectTransform>();
    rect.SetAnchors({0, 0}, {1, 0});
    rect.SetPivot({0.5f, 0});
    rect.SetSizeDelta({0, 120});
    strip.AddBehaviour<Image>().SetColor({1, 0, 0, 1});

    ASSERT_TRUE(renderer.SaveScreenshot(folder / "shot.png"));
    const test::Picture picture = test::Picture::Load(folder / "shot.png");
    // The band: 51 rows, their top 55 rows down (40% of 200 less half the band), rows 94 to 144
    // from the bottom.
    ExpectLaidOut(renderer.WorldRect(), {0, 94, 90, 51}, "the band");
    struct Row {
        int FromBottom;
        uint8_t Red, Blue;
    };
    for (Row row : {Row{199, 0, 0}, Row{145, 0, 0}, Row{144, 0, 255}, Row{94, 0, 255},
                    Row{93, 0, 0}, Row{5, 255, 0}}) {
        const uint8_t* pixel = picture.At(45, row.FromBottom);
        EXPECT_EQ(pixel[0], row.Red) << "row " << row.FromBottom;
        EXPECT_EQ(pixel[2], row.Blue) << "row " << row.FromBottom;
    }
}

// An authored portrait layout: the window turned upright mid-run lays the rects and the text out
// by its values at once, and turned back by the rect's own; null values keep the rect's own, and
// a change code makes to the rect's own fields shows in both shapes unless portrait overrides it.
TEST(PortraitLayoutTest, TurningTheWindowSwitchesBetweenTheTwoLayoutsAtOnce) {
    testsupport::ScopedResourceRoot fixtures("tests/fixtures/render");
    Scene scene;
    Renderer& renderer = scene.AddSystem<Renderer>(scene, UprightCapable(1920, 1080));
    ASSERT_TRUE(Template::Instantiate("Prefabs/PortraitPanel", scene));
    RectTransform& box = *scene.Find("UIRoot/Box")->Get<RectTransform>();
    const Text& line = *scene.Find("UIRoot/Box/Line")->Get<Text>();
    RectTransform& corner = *scene.Find("UIRoot/Corner")->Get<RectTransform>();
    const PortraitLayout& cornerLayout = *corner.Object().Get<PortraitLayout>();
    EXPECT_FALSE(cornerLayout.AnchorMin) << "null keeps the rect's own";
    ASSERT_TRUE(cornerLayout.Scale);

    struct Step {
        int Width, Height;
        Rect Box;
        float FontSize;
        Rect Corner;
    };
    const float k = 390.0f / 1080;  // pixels per unit at 390 wide
    const Step steps[] = {
        {1920, 1080, {140, 24, 1640, 300}, 40, {1759, 919, 130, 130}},
        // 844 high: the box's top 0.6 of the height less 374 units up; the corner 1.5 times
        // larger about its centre, still 96 units from each edge.
        {390,
         844,
         {195 - 520 * k, 844 * 0.6f - 814 * k, 1040 * k, 440 * k},
         44,
         {390 - (96 + 97.5f) * k, 844 - (96 + 97.5f) * k, 195 * k, 195 * k}},
        {1920, 1080, {140, 24, 1640, 300}, 40, {1759, 919, 130, 130}},
    };
    for (const Step& step : steps) {
        const std::string what = std::to_string(step.Width) + "x" + std::to_string(step.Height);
        renderer.Resize(step.Width, step.Height);
        EXPECT_EQ(PortraitLayout::Applies(scene), step.Height > step.Width) << what;
        ExpectLaidOut(box.ScreenRect(), step.Box, what + " box");
        ExpectLaidOut(corner.ScreenRect(), step.Corner, what + " corner");
        EXPECT_EQ(line.LaidOutFontSize(), step.FontSize) << what;
        ASSERT_NE(line.Layout(), nullptr);
        EXPECT_EQ(line.Layout()->GetSettings().FontSize, step.FontSize) << what << " laid out";
        EXPECT_EQ(line.FontSize(), 40) << "the landscape value stays the Text's own";
    }

    // Code moves the corner (which portrait does not place) and the box (which it does).
    corner.SetAnchoredPosition({-200, -96});
    box.SetAnchoredPosition({0, 100});
    renderer.Resize(390, 844);
    EXPECT_NEAR(corner.ScreenRect().x, 390 - (200 + 97.5f) * k, 0.01f);
    EXPECT_NEAR(box.ScreenRect().Max().y, 844 * 0.6f - 374 * k, 0.01f);
    renderer.Resize(1920, 1080);
    EXPECT_NEAR(box.ScreenRect().y, 100, 0.01f);

    // A disabled portrait layout takes no part.
    renderer.Resize(390, 844);
    box.Object().Get<PortraitLayout>()->SetEnabled(false);
    EXPECT_NEAR(box.ScreenRect().width, 1640 * k, 0.01f);
}

}  // namespace
}  // namespace stage
