#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Scene.h"
#include "engine/data/ResourcePath.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestSupport.h"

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
    void SetUp() override { ResourcePath::SetRoot("tests/fixtures/render"); }
    void TearDown() override { ResourcePath::SetRoot("content"); }

    static std::filesystem::path ShotPath(const char* name) {
        return std::filesystem::temp_directory_path() / "stage_render_tests" / name;
    }
};

RectTransform& Place(SceneObject& object, Vec2 bottomLeft, Vec2 size) {
    auto& rect = object.AddBehaviour<RectTransform>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition(bottomLeft);
    rect.SetSizeDelta(size);
    return rect;
}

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
    Place(plain, {1400, 100}, {200, 100});
    plain.AddBehaviour<Image>().SetColor({0, 1, 0, 1});
    SceneObject& badge = scene.CreateObject("Badge", &canvas);
    Place(badge, {1400, 600}, {10, 10});
    auto& badgeImage = badge.AddBehaviour<Image>();
    badgeImage.SetSprite(AssetRef<Sprite>("Sprites/Badge"));
    badgeImage.SetNativeSize();

    SceneObject& english = scene.CreateObject("English", &canvas);
    RectTransform& englishRect = Place(english, {100, 800}, {900, 200});
    auto& englishText = english.AddBehaviour<Text>();
    englishText.SetFontSize(60);
    englishText.SetText("Hello, world");
    SceneObject& chinese = scene.CreateObject("Chinese", &canvas);
    RectTransform& chineseRect = Place(chinese, {100, 150}, {400, 300});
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

}  // namespace
}  // namespace stage
