/*
 * Checks when the renderer draws and what drawing costs, using counters rather than pixels: frames
 * presented, frames drawn, glyphs rasterised and errors logged. Most tests build a small canvas
 * with one text label, change it, run scene frames and compare a counter with its value before the
 * change. With a window, the scene frame itself presents; in headless runs the tests ask for a
 * draw through DrawFrame or SaveScreenshot. The last tests load sprites from a fixture folder and
 * follow missing or broken resources through to the finished screenshot.
 */
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

constexpr double kDt = 1.0 / 60;

// The text pointer refers to a behaviour held by the scene, so it is good only as long as this
// object lives.
struct UIScene {
    explicit UIScene(RendererDef def) : renderer(scene.AddSystem<Renderer>(scene, def)) {
        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddBehaviour<Canvas>();
        canvas.AddBehaviour<RectTransform>();
        SceneObject& label = scene.CreateObject("Label", &canvas);
        label.AddBehaviour<RectTransform>().SetSizeDelta({1200, 400});
        text = &label.AddBehaviour<Text>();
    }

    // Must stay declared before the renderer reference: members initialise in declaration order,
    // and the constructor calls AddSystem on the scene to obtain that reference.
    Scene scene;
    Renderer& renderer;
    Text* text = nullptr;
};

// In a window (SDL's offscreen driver under test): a frame is drawn and presented only when
// something visible changed.
TEST(RendererTest, AWindowDrawsOnlyFramesInWhichSomethingChanged) {
    UIScene ui({.Headless = false, .Width = 640, .Height = 360});
    ASSERT_FALSE(ui.renderer.Headless()) << "the offscreen video driver should give a window";
    Renderer& renderer = ui.renderer;

    ui.scene.Frame(kDt);
    EXPECT_EQ(renderer.FramesPresented(), 1u) << "the first frame is drawn";
    for (int i = 0; i < 10; ++i)
        ui.scene.Frame(kDt);
    EXPECT_EQ(renderer.FramesPresented(), 1u) << "idle frames draw nothing";

    struct Step {
        const char* Name;
        std::function<void()> Change;
        bool Draws;
    };
    // The steps share one scene and build on each other. Setting "Hello" a second time counts as
    // no change only because the step before it set the same text.
    const Step steps[] = {
        {"new text", [&] { ui.text->SetText("Hello"); }, true},
        {"the same text again", [&] { ui.text->SetText("Hello"); }, false},
        {"the same colour again", [&] { ui.text->SetColor(ui.text->GetColor()); }, false},
        {"a colour", [&] { ui.text->SetAlpha(0.5f); }, true},
        {"a moved object",
         [&] {
             ui.text->GetTransform().SetLocalPosition({5, 0, 0});
         },
         true},
        {"a deactivated object", [&] { ui.text->Object().SetActive(false); }, true},
        {"nothing", [] {}, false},
    };
    for (const Step& step : steps) {
        // Two frames follow each change but at most one may be presented: the first shows the
        // change, the second must find nothing new. Taking the difference keeps earlier steps out
        // of the count.
        uint64_t before = renderer.FramesPresented();
        step.Change();
        ui.scene.Frame(kDt);
        ui.scene.Frame(kDt);
        EXPECT_EQ(renderer.FramesPresented() - before, step.Draws ? 1u : 0u) << step.Name;
    }
}

TEST(RendererTest, HeadlessDrawsOnlyForAScreenshot) {
    UIScene ui({.Headless = true, .Width = 320, .Height = 180});
    // The text grows from empty to four letters, so the screen keeps going out of date and yet no
    // frame is drawn.
    for (int i = 0; i < 5; ++i) {
        ui.text->SetText(std::string(size_t(i), 'a'));
        ui.scene.Frame(kDt);
    }
    EXPECT_EQ(ui.renderer.FramesDrawn(), 0u);
    testsupport::TempFolder shots("stage-shots");
    auto shot = shots / "headless.png";
    ASSERT_TRUE(ui.renderer.SaveScreenshot(shot));
    ASSERT_TRUE(ui.renderer.SaveScreenshot(shot));
    EXPECT_EQ(ui.renderer.FramesDrawn(), 1u) << "a second shot of an unchanged screen reuses it";
}

// Typing a line one character per frame, drawing every frame, rasterises each glyph once: a
// character already shown costs nothing.
TEST(RendererTest, TypingRasterisesOnlyGlyphsNotShownBefore) {
    UIScene ui({.Headless = true, .Width = 1920, .Height = 1080});
    // A size no other test uses, so the process-wide glyph cache starts empty for it.
    ui.text->SetFontSize(41);
    const std::u32string line = U"Hello hello 你好你好, ok";
    std::u32string shown;
    std::set<char32_t> seen;
    for (char32_t c : line) {
        shown += c;
        std::string utf8;
        // The whole prefix is encoded again for each typed character. Only one-byte and three-byte
        // UTF-8 forms are produced, which is enough for ASCII and U+0800 to U+FFFF; U+4F60 becomes
        // E4 BD A0. A character outside those ranges in the line would need another branch.
        for (char32_t k : shown) {
            if (k < 0x80) {
                utf8 += char(k);
            } else {
                utf8 += char(0xE0 | (k >> 12));
                utf8 += char(0x80 | ((k >> 6) & 0x3F));
                utf8 += char(0x80 | (k & 0x3F));
            }
        }
        uint64_t before = Font::RasterisedCount();
        ui.text->SetText(utf8);
        ui.scene.Frame(kDt);
        // A headless scene frame draws nothing, so the glyphs are rasterised through this explicit
        // draw.
        ui.renderer.DrawFrame();
        // A space is expected to cost no glyph. Otherwise insert reports true at the first sight
        // of a character: in "Hello" the second l expects 0, while the later lowercase h expects 1
        // because H is a different glyph.
        bool fresh = c != ' ' && seen.insert(c).second;
        EXPECT_EQ(Font::RasterisedCount() - before, fresh ? 1u : 0u)
            << "after typing U+" << std::hex << uint32_t(c);
    }
}

class MissingResourceTest : public ::testing::Test {
protected:
    testsupport::ScopedResourceRoot _root{"tests/fixtures/render"};
};

TEST_F(MissingResourceTest, SpritesLoadWithTheirNativeSizeOnceEach) {
    auto png = LoadSprite("Sprites/Halves");
    auto svg = LoadSprite("Sprites/Badge");
    ASSERT_TRUE(png && svg);
    EXPECT_EQ(png->NativeSize(), Vec2(40, 20));
    EXPECT_EQ(svg->NativeSize(), Vec2(64, 32));
    // Compares pointers, so the second load must return the very same sprite object, not an equal
    // copy.
    EXPECT_EQ(LoadSprite("Sprites/Halves"), png) << "cached";
}

// A missing or undecodable sprite or font: one error naming it, nothing drawn, the run goes on.
TEST_F(MissingResourceTest, OneErrorNamingThePathAndNothingDrawn) {
    // Capturing starts before the scene is built, because an object can report a missing sprite as
    // soon as it is given one, before any draw.
    testsupport::LogCapture log;
    UIScene ui({.Headless = true, .Width = 320, .Height = 180});
    SceneObject& canvas = *ui.scene.Find("Canvas");
    // The repeated path, used once more by the world sprite below, shows that the error is logged
    // per path and not per user.
    for (const char* path : {"Sprites/Nowhere", "Sprites/Broken", "Sprites/Nowhere"}) {
        SceneObject& object = ui.scene.CreateObject(path, &canvas);
        object.AddBehaviour<RectTransform>().SetSizeDelta({1920, 1080});
        object.AddBehaviour<Image>().SetSprite(AssetRef<Sprite>(path));
    }
    SceneObject& camera = ui.scene.CreateObject("Camera");
    camera.AddBehaviour<Camera>();
    ui.scene.CreateObject("Prop").AddBehaviour<SpriteDisplay>().SetSprite(
        AssetRef<Sprite>("Sprites/Nowhere"));
    ui.text->SetFontPath("Fonts/Nowhere");
    ui.text->SetText("unseen");

    testsupport::TempFolder shots("stage-shots");
    auto shot = shots / "missing.png";
    // Drawing repeatedly looks the failed resources up again, which must add no further errors.
    for (int i = 0; i < 3; ++i) {
        ui.scene.Frame(kDt);
        ui.renderer.DrawFrame();
    }
    ASSERT_TRUE(ui.renderer.SaveScreenshot(shot));

    EXPECT_EQ(log.Mentioning(LogKind::Error, "Sprites/Nowhere"), 1) << log.All();
    EXPECT_EQ(log.Mentioning(LogKind::Error, "Sprites/Broken"), 1) << log.All();
    EXPECT_EQ(log.Mentioning(LogKind::Error, "Fonts/Nowhere"), 1) << log.All();
    EXPECT_EQ(log.Errors().size(), 3u) << log.All();
    // Nothing but the camera's black background was drawn.
    test::Picture picture = test::Picture::Load(shot);
    // The bytes are promoted to int before adding, so the sum cannot wrap and even a channel value
    // of 1 counts as lit.
    auto [bounds, lit] = picture.Find([](const uint8_t* p) { return p[0] + p[1] + p[2] > 0; });
    EXPECT_EQ(lit, 0);
}

}  // namespace
}  // namespace stage
