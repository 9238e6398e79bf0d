// What the player sees: the story panel and a popup drawn headless at 1920x1080 with the game's
// real templates, art and characters, over a backdrop standing in for a room. The pictures are
// written to the build's shots folder, so that a person can look at them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "story_ui/UIPopupWindow.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/story_ui/PanelWorld.h"

#ifndef NOVELS_SHOTS_DIR
#define NOVELS_SHOTS_DIR "build/shots"
#endif

namespace panelworld {
namespace {

using EPosType = CharaShowData::EPosType;
using EShowType = UINovelsPanel::EShowType;
using stage::test::Picture;

float Luminance(const uint8_t* p) {
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

// The mean luminance of a box given by its bottom-left corner and size, in screen pixels.
float MeanLuminance(const Picture& picture, int x0, int y0, int width, int height) {
    double sum = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            sum += Luminance(picture.At(x, y));
    return float(sum / (width * height));
}

// How many pixels of a box pass `test`.
template <typename Test>
int Count(const Picture& picture, stage::Rect box, Test test) {
    int count = 0;
    for (int y = int(box.y); y < int(box.y + box.height); ++y)
        for (int x = int(box.x); x < int(box.x + box.width); ++x)
            count += test(picture.At(x, y));
    return count;
}

// The bounding box of the pixels of `region` that pass `test`, and how many there are.
template <typename Test>
std::pair<stage::Rect, int> FindIn(const Picture& picture, stage::Rect region, Test test) {
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1, count = 0;
    for (int y = int(region.y); y < int(region.y + region.height); ++y)
        for (int x = int(region.x); x < int(region.x + region.width); ++x)
            if (test(picture.At(x, y))) {
                ++count;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (count == 0) return {{}, 0};
    return {{float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1)}, count};
}

// A dusk street: a sky from violet to amber, roofs, lit windows and a dark road.
stage::AssetRef<stage::Sprite> Backdrop() {
    constexpr int w = 480, h = 270;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    auto put = [&](int x, int y, float r, float g, float b) {
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = 255;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float t = float(y) / h;  // 0 at the top
            put(x, y, 70 + 170 * t, 60 + 90 * t, 120 - 40 * t);
            int roof = 150 + int(18 * std::sin(x * 0.05f)) + (x / 60 % 2) * 14;
            if (y > roof) {
                bool window = (x % 30 > 10 && x % 30 < 20) && (y % 28 > 8 && y % 28 < 18);
                if (window)
                    put(x, y, 250, 200, 110);
                else
                    put(x, y, 48, 40, 62);
            }
            if (y > 230) put(x, y, 34, 30, 40);
        }
    return stage::AssetRef<stage::Sprite>(stage::Sprite::FromRgba(w, h, rgba, "Backdrop"));
}

class StoryUIShotsTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(shots);
        ASSERT_NE(panel, nullptr);
        GlobalConfig::SetInstance(GameCharacters());
        // The world's camera and a room behind the UI.
        stage::SceneObject& camera = world.scene.CreateObject("Main Camera");
        camera.GetTransform().SetPosition({0, 0, -10});
        camera.AddBehaviour<stage::Camera>().SetBackgroundColor({0.05f, 0.05f, 0.08f, 1});
        stage::SceneObject& room = world.scene.CreateObject("Room", &world.canvas);
        auto& rect = room.AddBehaviour<stage::RectTransform>();
        rect.SetAnchors({0, 0}, {1, 1});
        rect.SetSizeDelta({0, 0});
        room.AddBehaviour<stage::Image>().SetSprite(Backdrop());
        room.GetTransform().SetAsFirstSibling();
        // The popups sit above the story panel, as in the UI root.
        stage::Template::Instantiate("Prefabs/UI/Novels/UIPopupWindow", world.scene, &world.canvas);
    }

    // A line of dialogue as content playback shows it: Kai spoke last on the right, now Mira
    // speaks on the left, so Kai is darkened; the tip waits for the player.
    void ShowDialogue() {
        ASSERT_NE(GlobalConfig::Instance(), nullptr);
        const std::map<std::string, ShowCharaSet>& placements = GlobalConfig::Instance()->CharaMap;
        ASSERT_TRUE(placements.count("Kai_Right") && placements.count("Mira_Left"));
        world.Start(panel->DialogEnter(EDialogType::DialogBox));
        world.Elapsed(panel->SetCharaState(placements.at("Kai_Right"),
                                           int(Novels::EExpressionType::Normal), ""));
        world.Elapsed(panel->SetCharaState(placements.at("Mira_Left"),
                                           int(Novels::EExpressionType::Happy), ""));
        panel->SetContent(EShowType::Dialog,
                          "Kai! You came after all. The lantern boats leave at dusk, so let's "
                          "find a spot by the river before the bridge fills up.");
        panel->Image_NextStepTip->Object().SetActive(true);
        world.Seconds(0.5);
    }

    Picture Shoot(const char* name) {
        std::filesystem::path file = shots / name;
        EXPECT_TRUE(renderer.SaveScreenshot(file));
        Picture picture = Picture::Load(file);
        EXPECT_EQ(picture.Width, 1920);
        EXPECT_EQ(picture.Height, 1080);
        return picture;
    }

    std::filesystem::path shots = NOVELS_SHOTS_DIR;
    PanelWorld world;
    stage::Renderer& renderer = world.scene.AddSystem<stage::Renderer>(
        world.scene, stage::RendererDef{.Headless = true, .Width = 1920, .Height = 1080});
    UINovelsPanel* panel = world.panel;
};

bool Near(const uint8_t* p, uint32_t rgb, int tolerance) {
    return std::abs(p[0] - int(rgb >> 16)) <= tolerance &&
           std::abs(p[1] - int(rgb >> 8 & 0xff)) <= tolerance &&
           std::abs(p[2] - int(rgb & 0xff)) <= tolerance;
}
// The names' pale gold (the room's lit windows are a deeper yellow).
bool IsGoldText(const uint8_t* p) {
    return Near(p, 0xf3d99a, 16);
}
// The dialog text's near-white, told apart from skin and gold by its low saturation.
bool IsLightText(const uint8_t* p) {
    int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
    return low > 200 && high - low < 20;
}

TEST_F(StoryUIShotsTest, ADialogueLineWithALeftSpeakerAndADarkenedRightOne) {
    ShowDialogue();
    Picture picture = Shoot("dialogue.png");
    if (picture.Width == 0) return;

    // The box: dark night blue at its inner corners, with the light text inside it.
    for (auto [x, y] : {std::pair{200, 60}, std::pair{1720, 280}}) {
        const uint8_t* p = picture.At(x, y);
        EXPECT_TRUE(p[2] > p[0] && Luminance(p) < 80) << "box at " << x << "," << y;
    }
    auto [textBox, textPixels] = FindIn(picture, {150, 30, 1620, 270}, IsLightText);
    EXPECT_GT(textPixels, 3000);
    EXPECT_GE(textBox.x, 225);
    EXPECT_LE(textBox.x + textBox.width, 1695);
    EXPECT_GE(textBox.y, 70);
    EXPECT_LE(textBox.y + textBox.height, 265);

    // The speaker's face is lit; the listener's is shaded.
    float left = MeanLuminance(picture, 406, 590, 120, 60);
    float right = MeanLuminance(picture, 1394, 590, 120, 60);
    EXPECT_GT(left, 150) << "Mira's face";
    EXPECT_LT(right, left * 0.7f) << "Kai is darkened";

    // Both names on their plates above the box's corners, nothing between them: the speaker's in
    // gold, the darkened side's in the portrait's shade of it.
    EXPECT_GT(Count(picture, {200, 328, 340, 48}, IsGoldText), 150) << "left plate";
    EXPECT_EQ(Count(picture, {1380, 328, 340, 48}, IsGoldText), 0) << "right plate darkened";
    EXPECT_GT(Count(picture, {1380, 328, 340, 48},
                    [](const uint8_t* p) { return p[0] > 80 && p[0] > p[2] + 20; }),
              150)
        << "right plate's name, darkened";
    EXPECT_EQ(Count(picture, {700, 328, 500, 48}, IsGoldText), 0) << "no plate in the middle";

    // A line waiting for the player changes nothing on screen, so the game draws nothing.
    uint64_t version = world.scene.VisualVersion();
    world.Seconds(1);
    EXPECT_EQ(world.scene.VisualVersion(), version) << "the waiting panel keeps redrawing";

    // The tip at the box's bottom right.
    EXPECT_GT(Count(picture, {1708, 54, 44, 44},
                    [](const uint8_t* p) { return p[0] > 180 && p[0] > p[2] + 60; }),
              300);
}

TEST_F(StoryUIShotsTest, TheBlackScreenWithItsTextCentred) {
    ShowDialogue();
    world.Elapsed(panel->DialogLeave());
    world.Elapsed(panel->BlackEnter(EBlackType::Black, -1));
    panel->SetContent(EShowType::BlackScreen,
                      "Three summers later, the river still carried the lanterns past the old "
                      "bridge, and someone still waited there.");
    world.Elapsed(panel->TextFadeIn(EShowType::BlackScreen, 0.3f));
    world.Seconds(0.5);
    Picture picture = Shoot("black.png");
    if (picture.Width == 0) return;

    // The story screen's buttons (fast-forward) sit in the top band; the text is sought below.
    Picture below = picture;
    std::fill_n(below.Rgb.begin(), size_t(below.Width) * 200 * 3, uint8_t(0));
    auto [textBox, textPixels] = below.Find([](const uint8_t* p) { return Luminance(p) > 150; });
    EXPECT_GT(textPixels, 4000);
    EXPECT_NEAR(textBox.x + textBox.width / 2, 960, 40) << "centred across";
    EXPECT_NEAR(textBox.y + textBox.height / 2, 540, 60) << "centred up and down";
    EXPECT_GT(textBox.height, 80) << "the text wraps onto several lines";
    // Nothing of the room, the portraits or the box shows through.
    EXPECT_LT(MeanLuminance(picture, 0, 0, 1920, 300), 20);
    EXPECT_LT(MeanLuminance(picture, 100, 700, 400, 300), 20);
}

TEST_F(StoryUIShotsTest, APopupOverTheDialogue) {
    ShowDialogue();
    PopupWindowData letter;
    letter.Type = EPopupType::Item;
    letter.ShowSprite = stage::AssetRef<stage::Sprite>("UI/Novels/Popup/Item_Letter");
    letter.Size = {520, 520};
    world.Elapsed(UIPopupWindow::Instance()->Open(letter));
    Picture picture = Shoot("popup.png");
    if (picture.Width == 0) return;

    // A gold frame of the popup's size round the picture, centred on the screen: its edges are
    // gold, the paper lies just inside them and the scene just outside.
    const std::pair<int, int> edges[] = {{701, 540}, {1218, 540}, {960, 281}, {960, 798}};
    const std::pair<int, int> inside[] = {{709, 540}, {1210, 540}, {960, 289}, {960, 790}};
    const std::pair<int, int> outside[] = {{690, 540}, {1240, 540}, {960, 255}, {960, 806}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(Near(picture.At(edges[i].first, edges[i].second), 0xc9a45c, 6)) << i;
        EXPECT_TRUE(Near(picture.At(inside[i].first, inside[i].second), 0xf5eedd, 6)) << i;
        EXPECT_FALSE(Near(picture.At(outside[i].first, outside[i].second), 0xc9a45c, 30)) << i;
        EXPECT_FALSE(Near(picture.At(outside[i].first, outside[i].second), 0xf5eedd, 30)) << i;
    }
    // The letter opened, as the story has it read: the broken seal's red above the middle, and
    // in the middle no seal but the unfolded pages, written on.
    const auto red = [](const uint8_t* p) { return p[0] > 120 && p[1] < 90 && p[2] < 100; };
    const auto paper = [](const uint8_t* p) { return p[0] > 200 && p[1] > 185 && p[2] > 150; };
    const auto ink = [](const uint8_t* p) { return p[0] < 140 && p[1] < 120 && p[2] < 140; };
    EXPECT_GT(Count(picture, {880, 570, 160, 110}, red), 1500);
    const stage::Rect pages{860, 360, 200, 160};
    EXPECT_EQ(Count(picture, pages, red), 0);
    EXPECT_GT(Count(picture, pages, paper), 200 * 160 * 6 / 10);
    EXPECT_GT(Count(picture, pages, ink), 300);
}

// Narration in the black-type box over the see-through black screen: the room stays faintly
// visible, and the text takes the black type's colour.
TEST_F(StoryUIShotsTest, ANarrationLineOverTheSeeThroughBlackScreen) {
    world.Elapsed(panel->BlackEnter(EBlackType::Alpha, 0.3f));
    world.Start(panel->DialogEnter(EDialogType::Black));
    panel->SetContent(EShowType::Dialog,
                      "One by one, the festival lights came on along the water.");
    world.Seconds(0.5);
    Picture picture = Shoot("narration.png");
    if (picture.Width == 0) return;

    float sky = MeanLuminance(picture, 0, 700, 1920, 380);
    EXPECT_GT(sky, 12) << "the room shows through the veil";
    EXPECT_LT(sky, 60) << "but darkened";
    EXPECT_GT(Count(picture, {150, 30, 1620, 270},
                    [](const uint8_t* p) { return Near(p, 0xeadcb8, 16); }),
              1500)
        << "the narration's pale gold";
    EXPECT_EQ(Count(picture, {150, 330, 1620, 60}, IsGoldText), 0) << "no name plates";
}

}  // namespace
}  // namespace panelworld
