/*
 * Checks where UI rects land on screen for given window sizes, canvas scale modes and authored
 * templates. Tests that need a window use a headless Renderer, whose size sets the canvas scale; a
 * RectTransform then combines its parent's rect, anchors, pivot, position and size into a rect in
 * reference units, and ScreenRect gives the result in pixels. The reference is 1920x1080, and y
 * runs upwards from the bottom left. Expected numbers are worked out by hand from these rules, so
 * changing a default such as the canvas's height matching changes them too.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/data/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

// The defaults describe a 100x100 rect centred in its parent. Designated initializers must name
// the fields in declaration order, and a field left out keeps its default, including the non-zero
// SizeDelta.
struct RectDef {
    Vec2 AnchorMin{0.5f, 0.5f}, AnchorMax{0.5f, 0.5f}, Pivot{0.5f, 0.5f};
    Vec2 Position{};
    Vec2 SizeDelta{100, 100};
};

RectTransform& AddRect(Scene& scene, SceneObject* parent, const char* name, RectDef def) {
    SceneObject& object = scene.CreateObject(name, parent);
    auto& rect = object.AddBehaviour<RectTransform>();
    rect.SetAnchors(def.AnchorMin, def.AnchorMax);
    rect.SetPivot(def.Pivot);
    rect.SetAnchoredPosition(def.Position);
    rect.SetSizeDelta(def.SizeDelta);
    return rect;
}

// The tolerance is a hundredth of a pixel, because scales such as 2/3 have no exact float value.
void ExpectRect(Rect actual, Rect expected, const std::string& what) {
    constexpr float kTolerance = 0.01f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, kTolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, kTolerance) << what;
}

// One canvas laid out once, then the window resized under it: every rect must follow.
TEST(LayoutTest, AnchoredRectsFollowTheWindowUnderAScaledCanvas) {
    Scene scene;
    auto& renderer = scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true});
    SceneObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddBehaviour<Canvas>();
    canvasObject.AddBehaviour<RectTransform>();

    // SizeDelta is added to the span between the anchors, so -100 on a full stretch leaves a
    // margin of 50 on each side: 1920 - 100 = 1820 wide, starting at x 50.
    RectTransform& stretch =
        AddRect(scene, &canvasObject, "Stretch",
                {.AnchorMin = {0, 0}, .AnchorMax = {1, 1}, .SizeDelta = {-100, -100}});
    // The pivot is the rect's own top right corner, placed 20 left of and 10 below the canvas
    // corner. At 1920x1080 that is (1900, 1070), and taking off the 200x100 size gives a rect
    // starting at (1700, 970).
    RectTransform& topRight = AddRect(scene, &canvasObject, "TopRight",
                                      {.AnchorMin = {1, 1},
                                       .AnchorMax = {1, 1},
                                       .Pivot = {1, 1},
                                       .Position = {-20, -10},
                                       .SizeDelta = {200, 100}});
    RectTransform& center =
        AddRect(scene, &canvasObject, "Center", {.Position = {100, 0}, .SizeDelta = {400, 300}});
    // The empty SizeDelta matters: with the default of 100 the rect would be 0.5 * 400 + 100 = 300
    // wide instead of 200, and 400 high instead of 300.
    RectTransform& leftHalf =
        AddRect(scene, &center.Object(), "LeftHalf",
                {.AnchorMin = {0, 0}, .AnchorMax = {0.5f, 1}, .Pivot = {0, 0}, .SizeDelta = {}});
    RectTransform& scaled =
        AddRect(scene, &canvasObject, "Scaled",
                {.AnchorMin = {0, 0}, .AnchorMax = {0, 0}, .Pivot = {0, 0}, .Position = {10, 10}});
    // Scaling works about the pivot, here the bottom left corner, so the rect stays at (10, 10)
    // and grows from 100 to 200 on each side.
    scaled.GetTransform().SetLocalScale({2, 2, 1});
    RectTransform& moved = AddRect(scene, &canvasObject, "Moved", {});
    // The transform's position is measured from the middle of the canvas: the centre goes to (960
    // + 30, 540 - 20), so the 100x100 rect starts at (940, 470).
    moved.GetTransform().SetLocalPosition({30, -20, 0});

    struct Case {
        int Width, Height;
        Rect Stretch, TopRight, Center, LeftHalf, Scaled, Moved;
    };
    // At 1280x720 the scale is 2/3, so a length L becomes 2L thirds: the margin of 50 is written
    // as 100 * third.
    const float third = 1.0f / 3;
    const Case cases[] = {
        {1920,
         1080,
         {50, 50, 1820, 980},
         {1700, 970, 200, 100},
         {860, 390, 400, 300},
         {860, 390, 200, 300},
         {10, 10, 200, 200},
         {940, 470, 100, 100}},
        // Two thirds of the reference: every length shrinks by the same factor.
        {1280,
         720,
         {100 * third, 100 * third, 3640 * third, 1960 * third},
         {3400 * third, 1940 * third, 400 * third, 200 * third},
         {1720 * third, 260, 800 * third, 200},
         {1720 * third, 260, 400 * third, 200},
         {20 * third, 20 * third, 400 * third, 400 * third},
         {1880 * third, 940 * third, 200 * third, 200 * third}},
        // Wider than the reference at the same height: the scale stays 1 and the sides move out.
        {2560,
         1080,
         {50, 50, 2460, 980},
         {2340, 970, 200, 100},
         {1180, 390, 400, 300},
         {1180, 390, 200, 300},
         {10, 10, 200, 200},
         {1260, 470, 100, 100}},
    };
    for (const Case& c : cases) {
        renderer.Resize(c.Width, c.Height);
        std::string at = std::to_string(c.Width) + "x" + std::to_string(c.Height);
        ExpectRect(stretch.ScreenRect(), c.Stretch, "stretched with margins at " + at);
        ExpectRect(topRight.ScreenRect(), c.TopRight, "top right corner at " + at);
        ExpectRect(center.ScreenRect(), c.Center, "centred with an offset at " + at);
        ExpectRect(leftHalf.ScreenRect(), c.LeftHalf, "left half of its parent at " + at);
        ExpectRect(scaled.ScreenRect(), c.Scaled, "scaled about its pivot at " + at);
        ExpectRect(moved.ScreenRect(), c.Moved, "moved by its transform at " + at);
        // Sizes in reference units do not change with the window.
        EXPECT_NEAR(leftHalf.Size().x, 200, 0.01f) << at;
        // Only the height is compared for the stretched rect. The canvas stays 1080 units high in
        // all three windows, but at 2560 wide it gains width, and the rect grows to 2460 units.
        EXPECT_NEAR(stretch.Size().y, 980, 0.01f) << at;
    }
}

TEST(LayoutTest, CanvasScaleBlendsWidthAndHeight) {
    struct Case {
        int Width, Height;
        float Match, Scale;
    };
    // The width ratio is taken against 1920 and the height ratio against 1080; Match 0 uses the
    // first and Match 1 the second. Halfway is a geometric blend, not an average: at 3840x1080 the
    // ratios are 2 and 1, which gives sqrt(2 * 1), about 1.414, rather than 1.5.
    const Case cases[] = {
        {1280, 720, 1, 2.0f / 3}, {3840, 1080, 1, 1},
        {3840, 1080, 0, 2},       {3840, 1080, 0.5f, std::sqrt(2.0f)},
        {960, 1080, 0, 0.5f},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.AddSystem<Renderer>(
            scene, RendererDef{.Headless = true, .Width = c.Width, .Height = c.Height});
        auto& canvas = scene.CreateObject("Canvas").AddBehaviour<Canvas>();
        canvas.SetMatchWidthOrHeight(c.Match);
        EXPECT_NEAR(canvas.ScaleFactor(), c.Scale, 1e-4f)
            << c.Width << "x" << c.Height << " matching " << c.Match;
        EXPECT_NEAR(canvas.Size().y * canvas.ScaleFactor(), float(c.Height), 0.01f);
    }
}

// Expand keeps the whole reference in view at every shape; a window outside the renderer's
// shapes is shown letterboxed or pillarboxed, and the canvas, its rects and the world camera all
// lay out in that view rect, never past it.
TEST(LayoutTest, AnExpandingCanvasInALetterboxedViewKeepsTheWholeLayoutOnScreen) {
    struct Case {
        int Width, Height;
        Rect View;
        Vec2 CanvasSize;
    };
    // The view is the window cut to an aspect between 4:3 and 64:27, in whole pixels. For 390x844
    // the height is 390 / (4/3) = 292.5, shown as 293, with 275 below it. For 3200x900 the width
    // is 900 * 64/27 = 2133, starting at 533. Expand then takes the smaller of the two ratios: at
    // 1024x768 these are 0.533 and 0.711, so the canvas is 1920 wide and 768 / 0.533 = 1440 high.
    const Case cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}, {1920, 1080}},
        {1024, 768, {0, 0, 1024, 768}, {1920, 1440}},    // 4:3: taller, never narrower
        {2560, 1080, {0, 0, 2560, 1080}, {2560, 1080}},  // 21:9: wider, never lower
        {844, 390, {0, 0, 844, 390}, {844 * 1080.0f / 390, 1080}},
        {390, 844, {0, 275, 390, 293}, {1920, 1920 * 293.0f / 390}},  // upright: letterboxed
        {3200, 900, {533, 0, 2133, 900}, {2560, 1080}},               // past 21:9: pillarboxed
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.Width) + "x" + std::to_string(c.Height);
        Scene scene;
        Renderer& renderer =
            scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true,
                                                         .Width = c.Width,
                                                         .Height = c.Height,
                                                         .MinAspect = 4.0f / 3.0f,
                                                         .MaxAspect = 64.0f / 27.0f});
        ExpectRect(renderer.ViewRect(), c.View, what + " view");

        SceneObject& root = scene.CreateObject("Canvas");
        auto& canvas = root.AddBehaviour<Canvas>();
        canvas.SetScaleMode(CanvasScaleMode::Expand);
        root.AddBehaviour<RectTransform>();
        // Half a unit of slack covers the view's rounding to whole pixels: at 3200x900 the canvas
        // is 2133 / (900 / 1080) = 2559.6 wide, not 2560.
        EXPECT_NEAR(canvas.Size().x, c.CanvasSize.x, 0.5f) << what;
        EXPECT_NEAR(canvas.Size().y, c.CanvasSize.y, 0.5f) << what;

        // The reference layout's corners, anchored to the middle, stay inside the view; a rect
        // anchored to a corner sits in that corner of the view.
        RectTransform& whole = AddRect(scene, &root, "Whole", {.SizeDelta = {1920, 1080}});
        Rect screen = whole.ScreenRect();
        EXPECT_GE(screen.x, c.View.x - 0.01f) << what;
        EXPECT_GE(screen.y, c.View.y - 0.01f) << what;
        EXPECT_LE(screen.x + screen.width, c.View.x + c.View.width + 0.01f) << what;
        EXPECT_LE(screen.y + screen.height, c.View.y + c.View.height + 0.01f) << what;
        RectTransform& corner = AddRect(
            scene, &root, "Corner",
            {.AnchorMin = {1, 1}, .AnchorMax = {1, 1}, .Pivot = {1, 1}, .SizeDelta = {10, 10}});
        EXPECT_NEAR(corner.ScreenRect().Max().x, c.View.Max().x, 0.01f) << what;
        EXPECT_NEAR(corner.ScreenRect().Max().y, c.View.Max().y, 0.01f) << what;

        // The world camera's height fills the view's, centred on it.
        auto& camera = scene.CreateObject("Camera").AddBehaviour<Camera>();
        // The camera shows 10.8 world units vertically, so a view 1080 high gives 100 pixels per
        // unit. In the upright window the height that counts is the view's 293, not the window's
        // 844.
        EXPECT_NEAR(camera.PixelsPerUnit(), c.View.height / 10.8f, 1e-3f) << what;
        Vec3 centre = camera.WorldToScreenPoint({0, 0, 1});
        EXPECT_NEAR(centre.x, c.View.Center().x, 0.01f) << what;
        EXPECT_NEAR(centre.y, c.View.Center().y, 0.01f) << what;
    }
}

// Outside the view the renderer draws black, whatever the world or the UI would draw there.
TEST(LayoutTest, TheBarsOutsideALetterboxedViewStayBlack) {
    testsupport::TempFolder folder("letterbox");
    Scene scene;
    // The minimum aspect of 1.5 limits a window 60 wide to a view 60 / 1.5 = 40 high, which leaves
    // 80 rows to share between the two bars.
    Renderer& renderer = scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = true, .Width = 60, .Height = 120, .MinAspect = 1.5f});
    auto& camera = scene.CreateObject("Camera").AddBehaviour<Camera>();
    camera.SetBackgroundColor({0, 0, 1, 1});
    SceneObject& root = scene.CreateObject("Canvas");
    root.AddBehaviour<Canvas>();
    root.AddBehaviour<RectTransform>();
    // A white rect far larger than the view.
    AddRect(scene, &root, "Big", {.SizeDelta = {100000, 100000}})
        .Object()
        .AddBehaviour<Image>()
        .SetColor(Color::White());
    ASSERT_TRUE(renderer.SaveScreenshot(folder / "shot.png"));
    test::Picture picture = test::Picture::Load(folder / "shot.png");
    ASSERT_EQ(picture.Height, 120);
    // The view is 60x40, rows 40 to 79 from the bottom.
    for (int y : {0, 39, 40, 79, 80, 119}) {
        // The rows sit on both sides of each edge: 39 and 80 are the bar rows next to the view, 40
        // and 79 its first and last rows. A view shifted or resized by one row would fail here.
        // White gives 255 in the first channel and black gives 0.
        const uint8_t* pixel = picture.At(30, y);
        const bool inView = y >= 40 && y < 80;
        EXPECT_EQ(pixel[0], inView ? 255 : 0) << "row " << y;
    }
}

TEST(LayoutTest, SizesAndPointsConvertBetweenScreenAndReferenceUnits) {
    testsupport::ScopedResourceRoot fixtures("tests/fixtures/render");
    Scene scene;
    scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true, .Width = 1280, .Height = 720});
    SceneObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddBehaviour<Canvas>();
    canvasObject.AddBehaviour<RectTransform>();
    RectTransform& bar = AddRect(scene, &canvasObject, "Bar",
                                 {.AnchorMin = {0, 0}, .AnchorMax = {1, 0}, .Pivot = {0, 0}});

    // Under stretched anchors SetSize still gives the size asked for.
    bar.SetSize({600, 50});
    // The anchors already span the canvas's 1920 units, so a width of 600 needs a SizeDelta of 600
    // - 1920 = -1320. On screen 600 units at a scale of 2/3 are 400 pixels.
    EXPECT_NEAR(bar.Size().x, 600, 0.01f);
    EXPECT_NEAR(bar.ScreenRect().width, 400, 0.01f);

    // A screen point maps to reference units from the pivot, and back.
    Vec2 local = bar.ScreenToLocal({200, 20});
    // The bar's pivot lies at the bottom left of the screen, so the conversion is only a division
    // by the scale: 200 / (2/3) = 300 and 20 / (2/3) = 30.
    EXPECT_NEAR(local.x, 300, 0.01f);
    EXPECT_NEAR(local.y, 30, 0.01f);
    Vec2 screen = bar.LocalToScreen(local);
    EXPECT_NEAR(screen.x, 200, 0.01f);
    EXPECT_NEAR(screen.y, 20, 0.01f);

    // Native size: the sprite's pixels as reference units, whatever the window.
    SceneObject& picture = scene.CreateObject("Picture", &canvasObject);
    picture.AddBehaviour<RectTransform>();
    auto& image = picture.AddBehaviour<Image>();
    // The sprite is looked up under the fixture root set at the top of the test, which has to stay
    // in scope while assets load.
    image.SetSprite(AssetRef<Sprite>("Sprites/Halves"));
    image.SetNativeSize();
    EXPECT_NEAR(image.GetRectTransform()->Size().x, 40, 0.01f);
    EXPECT_NEAR(image.GetRectTransform()->Size().y, 20, 0.01f);
}

TEST(LayoutTest, ChangingALayoutValueMarksTheScreenDirtyOnlyWhenItChanges) {
    Scene scene;
    RectTransform& rect = scene.CreateObject("Rect").AddBehaviour<RectTransform>();
    // Read after the component is added, so that changes made by its creation do not count.
    uint64_t before = scene.VisualVersion();
    rect.SetAnchoredPosition(rect.AnchoredPosition());
    rect.SetSizeDelta(rect.SizeDelta());
    EXPECT_EQ(scene.VisualVersion(), before);
    rect.SetAnchoredPosition({1, 2});
    // Only a rise is required, because the size of the step is not part of the rule.
    EXPECT_GT(scene.VisualVersion(), before);
}

// Authored UI: the "Rect" block and the widgets' fields come from a template as written.
TEST(LayoutTest, AUITemplateIsLaidOutAsAuthored) {
    testsupport::ScopedResourceRoot fixtures("tests/fixtures/render");
    Scene scene;
    scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true, .Width = 1280, .Height = 720});
    SceneObject* root = Template::Instantiate("Prefabs/Panel", scene);
    // Asserted first, because the lookups below are dereferenced without a check.
    ASSERT_TRUE(root);
    SceneObject& panel = *scene.Find("UIRoot/Panel");
    // At a scale of 2/3 these pixels are a margin of 20 units on the left, right and bottom, and a
    // height of 300 units.
    ExpectRect(panel.Get<RectTransform>()->ScreenRect(),
               {40.0f / 3, 40.0f / 3, 1280 - 80.0f / 3, 200}, "the authored panel");
    const Image& image = *panel.Get<Image>();
    EXPECT_EQ(image.GetColor(), (Color{1, 128.0f / 255, 0, 1}));
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.5f);
    EXPECT_EQ(image.GetFillOrigin(), FillOrigin::Right);
    // Has to hold before the next line reads the sprite's size through it.
    ASSERT_TRUE(image.GetSprite());
    EXPECT_EQ(image.GetSprite()->NativeSize(), Vec2(40, 20));
    EXPECT_FLOAT_EQ(panel.Get<GroupAlpha>()->Alpha(), 0.5f);
    EXPECT_FALSE(panel.Get<GroupAlpha>()->BlocksRaycasts);

    const Text& text = *scene.Find("UIRoot/Panel/Text_Dialog")->Get<Text>();
    EXPECT_EQ(text.GetText(), "你好");
    EXPECT_EQ(text.FontSize(), 48);
    EXPECT_EQ(text.GetHorizontalAlign(), HorizontalAlign::Center);
    EXPECT_EQ(text.GetVerticalAlign(), VerticalAlign::Middle);
    EXPECT_FALSE(text.RaycastTarget);
    // Size is in reference units, so the 280 is not reduced by the 2/3 scale; on screen it is
    // about 187 pixels.
    EXPECT_NEAR(text.GetRectTransform()->Size().y, 280, 0.01f);
}

}  // namespace
}  // namespace stage
