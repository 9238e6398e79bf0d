#include <gtest/gtest.h>

#include <fstream>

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

bool IsRed(const uint8_t* p) {
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}
bool IsBlue(const uint8_t* p) {
    return p[0] < 60 && p[1] < 60 && p[2] > 200;
}
bool IsGreen(const uint8_t* p) {
    return p[0] < 60 && p[1] > 200 && p[2] < 60;
}
bool IsYellow(const uint8_t* p) {
    return p[0] > 200 && p[1] > 200 && p[2] < 60;
}
// Text pixels: anything clearly lit in the text's colour over the dark background.
bool IsWhiteText(const uint8_t* p) {
    return p[0] > 120 && p[1] > 120 && p[2] > 120;
}
bool IsCyanText(const uint8_t* p) {
    return p[0] < 40 && p[1] > 120 && p[2] > 120;
}

class ScreenshotTest : public ::testing::Test {
protected:
    std::filesystem::path ShotPath(const char* name) const { return _shots / name; }

private:
    testsupport::ScopedResourceRoot _root{"tests/fixtures/render"};
    testsupport::TempFolder _shots{"stage-shots"};
};

// A 960x540 run (half the reference): a world sprite, a plain image, a sprite image and two
// texts, one English and one Chinese.
TEST_F(ScreenshotTest, ShowsTheSceneWithTextWhereItWasLaidOut) {
    Scene scene;
    auto& renderer = scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = true, .Width = 960, .Height = 540});

    SceneObject& cameraObject = scene.CreateObject("Camera");
    cameraObject.GetTransform().SetPosition({0, 0, -10});
    auto& camera = cameraObject.AddBehaviour<Camera>();
    camera.SetBackgroundColor({0.1f, 0.1f, 0.1f, 1});
    // The sprite (40x20 pixels, red then blue) at four times its size, mirrored.
    SceneObject& hero = scene.CreateObject("Hero");
    hero.GetTransform().SetPosition({-2, 1, 0});
    hero.GetTransform().SetLocalScale({4, 4, 1});
    auto& display = hero.AddBehaviour<SpriteDisplay>();
    display.SetSprite(AssetRef<Sprite>("Sprites/Halves"));
    display.SetFlipX(true);

    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    canvas.AddBehaviour<RectTransform>();
    SceneObject& plain = scene.CreateObject("Plain", &canvas);
    test::PlaceRect(plain, {1400, 100}, {200, 100});
    plain.AddBehaviour<Image>().SetColor({0, 1, 0, 1});
    SceneObject& badge = scene.CreateObject("Badge", &canvas);
    test::PlaceRect(badge, {1400, 600}, {10, 10});
    auto& badgeImage = badge.AddBehaviour<Image>();
    badgeImage.SetSprite(AssetRef<Sprite>("Sprites/Badge"));
    badgeImage.SetNativeSize();

    SceneObject& english = scene.CreateObject("English", &canvas);
    RectTransform& englishRect = test::PlaceRect(english, {100, 800}, {900, 200});
    auto& englishText = english.AddBehaviour<Text>();
    englishText.SetFontSize(60);
    englishText.SetText("Hello, world");
    SceneObject& chinese = scene.CreateObject("Chinese", &canvas);
    RectTransform& chineseRect = test::PlaceRect(chinese, {100, 150}, {400, 300});
    auto& chineseText = chinese.AddBehaviour<Text>();
    chineseText.SetFontSize(60);
    chineseText.SetColor({0, 1, 1, 1});
    chineseText.SetText("你好，世界。今天天气很好。");
    chineseText.SetVerticalAlign(VerticalAlign::Bottom);

    scene.Frame(1.0 / 60);
    EXPECT_EQ(renderer.FramesDrawn(), 0u) << "a headless run draws only for a screenshot";
    std::filesystem::path shot = ShotPath("scene.png");
    ASSERT_TRUE(renderer.SaveScreenshot(shot));

    // The file: an 8-bit RGB PNG, not interlaced, at the run's size.
    std::ifstream file(shot, std::ios::binary);
    std::vector<unsigned char> header(33);
    file.read(reinterpret_cast<char*>(header.data()), 33);
    auto be32 = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    EXPECT_EQ(be32(16), 960);
    EXPECT_EQ(be32(20), 540);
    EXPECT_EQ(header[24], 8) << "bit depth";
    EXPECT_TRUE(header[25] == 2 || header[25] == 6) << "colour type RGB or RGBA";
    EXPECT_EQ(header[28], 0) << "interlace";

    test::Picture picture = test::Picture::Load(shot);
    ASSERT_EQ(picture.Width, 960);
    const uint8_t* background = picture.At(5, 5);
    EXPECT_NEAR(background[0], 26, 2);

    // World: 50 pixels per unit, so the sprite is 80x40 around (380, 320); mirrored, the blue
    // half is on the left.
    EXPECT_TRUE(IsBlue(picture.At(380 - 20, 320)));
    EXPECT_TRUE(IsRed(picture.At(380 + 20, 320)));
    EXPECT_TRUE(IsBlue(picture.At(380 - 38, 320 + 18)));
    EXPECT_FALSE(IsBlue(picture.At(380 - 42, 320)));

    // UI at half scale: the plain image covers (700, 50) to (800, 100); the badge is 32x16
    // pixels from (700, 300), green with a yellow disc in its middle.
    EXPECT_TRUE(IsGreen(picture.At(750, 75)));
    EXPECT_FALSE(IsGreen(picture.At(805, 75)));
    EXPECT_TRUE(IsGreen(picture.At(702, 302)));
    EXPECT_TRUE(IsYellow(picture.At(716, 308)));

    // Each text lit inside its own box, over a good part of the width its layout takes.
    struct Expect {
        const char* Name;
        bool (*Lit)(const uint8_t*);
        const RectTransform& Box;
        const Text& Label;
    };
    for (const Expect& e : {Expect{"English", IsWhiteText, englishRect, englishText},
                            Expect{"Chinese", IsCyanText, chineseRect, chineseText}}) {
        auto [bounds, count] = picture.Find(e.Lit);
        Rect box = e.Box.ScreenRect();
        EXPECT_GT(count, 200) << e.Name;
        EXPECT_GE(bounds.x, box.x - 1) << e.Name;
        EXPECT_GE(bounds.y, box.y - 1) << e.Name;
        EXPECT_LE(bounds.x + bounds.width, box.x + box.width + 1) << e.Name;
        EXPECT_LE(bounds.y + bounds.height, box.y + box.height + 1) << e.Name;
        Vec2 laidOut = e.Label.PreferredSize() * 0.5f;
        EXPECT_GT(bounds.width, 0.8f * laidOut.x) << e.Name;
        EXPECT_GT(bounds.height, 0.5f * laidOut.y) << e.Name;
    }
    // The Chinese text wraps into lines in its 400-unit box and sits at the bottom of it.
    EXPECT_GE(chineseText.Layout()->Lines().size(), 3u);
    auto [chineseBounds, chineseCount] = picture.Find(IsCyanText);
    EXPECT_LT(chineseBounds.y, chineseRect.ScreenRect().y + 20);
}

std::shared_ptr<Sprite> Solid(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels(10 * 10 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    return Sprite::FromRgba(10, 10, pixels);
}

// Sprites of 10x10 pixels on a 200x100 screen, 10 pixels per unit: each covers 10x10 pixels.
TEST_F(ScreenshotTest, WorldSpritesDrawBySortingOrderThenHierarchy) {
    Scene scene;
    auto& renderer = scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = true, .Width = 200, .Height = 100});
    auto& camera = scene.CreateObject("Camera").AddBehaviour<Camera>();
    camera.SetOrthographicSize(5);
    auto add = [&](float x, std::shared_ptr<Sprite> sprite, int order) -> SpriteDisplay& {
        SceneObject& object = scene.CreateObject("Sprite");
        object.GetTransform().SetPosition({x, 0, 0});
        object.GetTransform().SetLocalScale({10, 10, 1});
        auto& display = object.AddBehaviour<SpriteDisplay>();
        display.SetSprite(std::move(sprite));
        display.SetSortingOrder(order);
        return display;
    };
    // Left pair: the earlier one has the higher order and stays on top. Right pair: equal
    // orders, the later one on top. Middle: a half-transparent white over nothing.
    add(-5, Solid(255, 0, 0), 1);
    add(-5.5f, Solid(0, 0, 255), 0);
    add(5, Solid(255, 0, 0), 0);
    add(5.5f, Solid(0, 0, 255), 0);
    add(0, Solid(255, 255, 255), 0).SetAlpha(0.5f);
    auto shot = ShotPath("sorting.png");
    ASSERT_TRUE(renderer.SaveScreenshot(shot));
    test::Picture picture = test::Picture::Load(shot);
    EXPECT_TRUE(IsRed(picture.At(48, 50))) << "higher sorting order on top";
    EXPECT_TRUE(IsBlue(picture.At(155, 50))) << "equal order: later in the hierarchy on top";
    EXPECT_NEAR(picture.At(100, 50)[0], 128, 2) << "alpha blends with the background";
}

// A frame's hash stands for the pixels a screenshot of it holds: the same bytes, drawn the same
// way (only when out of date), and another hash once something on screen changed. The width is
// no multiple of eight, so that rows start between whole words of the hash.
TEST_F(ScreenshotTest, AFramesHashIsThatOfItsScreenshotsPixels) {
    Scene scene;
    auto& renderer =
        scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true, .Width = 123, .Height = 80});
    scene.CreateObject("Camera").AddBehaviour<Camera>().SetOrthographicSize(4);
    SceneObject& object = scene.CreateObject("Sprite");
    object.GetTransform().SetLocalScale({10, 10, 1});
    auto& display = object.AddBehaviour<SpriteDisplay>();
    display.SetSprite(Solid(255, 0, 0));

    const std::optional<uint64_t> first = renderer.FrameHash();
    ASSERT_TRUE(first);
    EXPECT_EQ(renderer.FramesDrawn(), 1u);
    EXPECT_EQ(renderer.FrameHash(), first) << "nothing changed";
    EXPECT_EQ(renderer.FramesDrawn(), 1u) << "an unchanged frame is not drawn again";
    ASSERT_TRUE(renderer.SaveScreenshot(ShotPath("first.png")));
    EXPECT_EQ(Renderer::HashPixels(test::Picture::Load(ShotPath("first.png")).Rgb), *first);

    object.GetTransform().SetPosition({1, 0, 0});
    const std::optional<uint64_t> moved = renderer.FrameHash();
    ASSERT_TRUE(moved);
    EXPECT_NE(*moved, *first);
    ASSERT_TRUE(renderer.SaveScreenshot(ShotPath("moved.png")));
    EXPECT_EQ(Renderer::HashPixels(test::Picture::Load(ShotPath("moved.png")).Rgb), *moved);

    // Every byte counts, those of the whole words and those after them.
    std::vector<uint8_t> bytes(13, 7);
    const uint64_t plain = Renderer::HashPixels(bytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> changed = bytes;
        changed[i] = 8;
        EXPECT_NE(Renderer::HashPixels(changed), plain) << "byte " << i;
    }
}

// UI: later siblings over earlier ones, group alphas multiplied down, fills and masks.
TEST_F(ScreenshotTest, UIDrawsInHierarchyOrderWithGroupAlphaFillAndMask) {
    Scene scene;
    auto& renderer = scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = true, .Width = 960, .Height = 540});
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    canvas.AddBehaviour<RectTransform>();
    auto image = [&](SceneObject& parent, Vec2 at, Vec2 size, Color color) -> Image& {
        SceneObject& object = scene.CreateObject("Image", &parent);
        test::PlaceRect(object, at, size);
        auto& result = object.AddBehaviour<Image>();
        result.SetColor(color);
        return result;
    };
    // Overlapping red then blue: blue wins where they overlap.
    image(canvas, {0, 0}, {200, 200}, {1, 0, 0, 1});
    image(canvas, {100, 0}, {200, 200}, {0, 0, 1, 1});
    // White under two halving groups: a quarter of white.
    SceneObject& outer = scene.CreateObject("Outer", &canvas);
    test::PlaceRect(outer, {0, 0}, {1920, 1080});
    outer.AddBehaviour<GroupAlpha>().SetAlpha(0.5f);
    SceneObject& inner = scene.CreateObject("Inner", &outer);
    test::PlaceRect(inner, {0, 0}, {1920, 1080});
    inner.AddBehaviour<GroupAlpha>().SetAlpha(0.5f);
    image(inner, {400, 0}, {200, 200}, Color::White());
    // The red-and-blue sprite filled half from the left, then half from the right.
    Image& left = image(canvas, {800, 0}, {200, 100}, Color::White());
    left.SetSprite(AssetRef<Sprite>("Sprites/Halves"));
    left.SetFillAmount(0.5f);
    Image& right = image(canvas, {800, 200}, {200, 100}, Color::White());
    right.SetSprite(AssetRef<Sprite>("Sprites/Halves"));
    right.SetFillAmount(0.5f);
    right.SetFillOrigin(FillOrigin::Right);
    // A green image hanging out of a masked parent is cut at the parent's edge.
    SceneObject& viewport = scene.CreateObject("Viewport", &canvas);
    test::PlaceRect(viewport, {1200, 0}, {200, 200});
    viewport.AddBehaviour<RectMask>();
    image(viewport, {100, 0}, {400, 200}, {0, 1, 0, 1});

    auto shot = ShotPath("ui-order.png");
    ASSERT_TRUE(renderer.SaveScreenshot(shot));
    test::Picture picture = test::Picture::Load(shot);
    // Half scale: reference x 150 is pixel 75.
    EXPECT_TRUE(IsRed(picture.At(25, 50)));
    EXPECT_TRUE(IsBlue(picture.At(75, 50))) << "the later sibling on top";
    EXPECT_NEAR(picture.At(250, 50)[0], 64, 2) << "a quarter: 0.5 x 0.5";
    EXPECT_TRUE(IsRed(picture.At(420, 25))) << "left fill shows the sprite's left half";
    EXPECT_NEAR(picture.At(480, 25)[0], 0, 2) << "and nothing right of it";
    EXPECT_TRUE(IsBlue(picture.At(480, 125))) << "right fill shows the sprite's right half";
    EXPECT_NEAR(picture.At(420, 125)[2], 0, 2) << "and nothing left of it";
    EXPECT_TRUE(IsGreen(picture.At(690, 50))) << "inside the mask";
    EXPECT_FALSE(IsGreen(picture.At(710, 50))) << "clipped outside the mask";
}

}  // namespace
}  // namespace stage
