/*
 * Fills a scene with a sprite world and a layered canvas, so that benchmarks have a heavy screen
 * to draw without loading any art. Gradient makes the sprites, Place gives an object its
 * rectangle, and AddImage and AddText build on Place to add one finished element under a parent.
 * BuildFullUI calls them from back to front, since elements created later are meant to lie over
 * earlier ones. The scene owns everything made here; the references handed back are only borrowed.
 */
#include "bench/render/FullUI.h"

#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace stage;

namespace {

// Red grows with x and green with y, while tint fixes blue and alpha is opaque. Integer division
// rounds down, so at width 1024 column 512 gets red 127 and the last column 254.
std::shared_ptr<Sprite> Gradient(int width, int height, uint8_t tint) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Widened to size_t before multiplying, so the index is not computed in int; the
            // factor 4 is the bytes per RGBA pixel.
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = tint;
            p[3] = 255;
        }
    return Sprite::FromRgba(width, height, pixels);
}

// Adds the RectTransform itself, so call it once per object. With both anchors at one point, size
// is the element's own size; with anchors from {0, 0} to {1, 1}, size is added to the parent's, so
// zero fills the parent.
RectTransform& Place(SceneObject& object, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                     Vec2 size) {
    auto& rect = object.AddBehaviour<RectTransform>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return rect;
}

Image& AddImage(Scene& scene, SceneObject& parent, const char* name, Vec2 position, Vec2 size,
                std::shared_ptr<Sprite> sprite, Color color = Color::White()) {
    SceneObject& object = scene.CreateObject(name, &parent);
    Place(object, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto& image = object.AddBehaviour<Image>();
    // A null sprite is left unset, and the element is then a plain area of its colour, as the name
    // plates and the black background are.
    if (sprite) image.SetSprite(std::move(sprite));
    image.SetColor(color);
    return image;
}

Text& AddText(Scene& scene, SceneObject& parent, const char* name, Vec2 position, Vec2 size,
              const char* content, float fontSize) {
    SceneObject& object = scene.CreateObject(name, &parent);
    Place(object, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto& text = object.AddBehaviour<Text>();
    text.SetFontSize(fontSize);
    text.SetText(content);
    return text;
}

}  // namespace

Text& BuildFullUI(Scene& scene) {
    // The world behind the UI.
    SceneObject& camera = scene.CreateObject("Camera");
    camera.GetTransform().SetPosition({0, 0, -10});
    camera.AddBehaviour<Camera>();
    auto room = Gradient(1024, 512, 40);
    auto prop = Gradient(128, 256, 200);
    for (int i = 0; i < 6; ++i) {
        SceneObject& object = scene.CreateObject("Prop");
        object.GetTransform().SetPosition({float(i * 2 - 5), -1, 0});
        auto& display = object.AddBehaviour<SpriteDisplay>();
        // The first object is the backdrop, drawn at double scale and sorted at -1 to stay behind
        // the others at 0. The remaining five share one sprite and stand at x -3, -1, 1, 3 and 5.
        display.SetSprite(i == 0 ? room : prop);
        display.SetSortingOrder(i == 0 ? -1 : 0);
        if (i == 0) object.GetTransform().SetLocalScale({2, 2, 1});
    }

    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    canvas.AddBehaviour<RectTransform>();

    // The story panel.
    SceneObject& panel = scene.CreateObject("UINovelsPanel", &canvas);
    Place(panel, {0, 0}, {1, 1}, {}, {});
    auto portrait = Gradient(400, 800, 120);
    AddImage(scene, panel, "Image_CharaLeft", {-600, 0}, {400, 800}, portrait);
    // The negative x scale mirrors the portrait, so both sides use one sprite.
    AddImage(scene, panel, "Image_CharaRight", {600, 0}, {400, 800}, portrait)
        .GetTransform()
        .SetLocalScale({-1, 1, 1});
    // Partly transparent, so it has to be blended with what lies behind it.
    AddImage(scene, panel, "Image_CharaCenter", {0, 0}, {400, 800}, portrait).SetAlpha(0.6f);
    AddImage(scene, panel, "DialogBox", {0, -380}, {1800, 300}, Gradient(512, 128, 20),
             {1, 1, 1, 0.9f});
    // The plate's object is kept because the name is its child: the text's {0, 0} is the centre of
    // the plate, not of the panel.
    SceneObject& nameLeft = AddImage(scene, panel, "Trans_CharaNameLeft", {-700, -200}, {300, 70},
                                     nullptr, {0.2f, 0.2f, 0.3f, 1})
                                .Object();
    AddText(scene, nameLeft, "Text_CharaNameLeft", {0, 0}, {280, 60}, "林晓", 40)
        .SetHorizontalAlign(HorizontalAlign::Center);
    SceneObject& nameRight = AddImage(scene, panel, "Trans_CharaNameRight", {700, -200}, {300, 70},
                                      nullptr, {0.2f, 0.2f, 0.3f, 1})
                                 .Object();
    AddText(scene, nameRight, "Text_CharaNameRight", {0, 0}, {280, 60}, "Ada", 40)
        .SetHorizontalAlign(HorizontalAlign::Center);
    // A child of the panel rather than of the dialog box, so its position is chosen to fall inside
    // the box: 1600 by 240 within 1800 by 300.
    Text& dialog = AddText(scene, panel, "Text_Dialog", {0, -390}, {1600, 240},
                           "天色渐渐暗了下来，我们沿着河边慢慢地走着。“你还记得吗？”她忽然问道。"
                           "I remember every word you said that night.",
                           44);
    AddImage(scene, panel, "Image_NextStepTip", {840, -480}, {48, 48}, nullptr, {1, 0.9f, 0.3f, 1});
    // Buttons at x -700, -520 and -340. Gradient is called on each pass, so they have three
    // separate sprites, unlike the portraits.
    for (int i = 0; i < 3; ++i)
        AddImage(scene, panel, "Button", {-700.0f + i * 180, -120}, {140, 140},
                 Gradient(64, 64, 90));

    // The black screen, faded out.
    SceneObject& black = scene.CreateObject("Black", &panel);
    Place(black, {0, 0}, {1, 1}, {}, {});
    // Set on the parent so that one value fades the background and its text together. At 0 both
    // objects exist but hide nothing; raising it would cover the story panel.
    black.AddBehaviour<GroupAlpha>().SetAlpha(0);
    AddImage(scene, black, "BlackBG", {0, 0}, {1920, 1080}, nullptr, Color::Black());
    AddText(scene, black, "Text_Content", {0, 0}, {1400, 600}, "很多年以后，我仍然记得那一天。",
            56);

    // The settings button and a title over everything.
    AddImage(scene, canvas, "Button_Setting", {880, 460}, {100, 100}, Gradient(64, 64, 160));
    AddText(scene, canvas, "Title", {0, 420}, {1200, 120}, "Novels", 96)
        .SetHorizontalAlign(HorizontalAlign::Center);
    return dialog;
}
