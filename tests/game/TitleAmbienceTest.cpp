// The title's moving parts on the real title template: the beam sweeps and the lanterns drift,
// each frame draws again only what moved (a small share of the screen), and once the title has
// faded out they stop, so a story playing under it draws nothing for them.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Template.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/RectTransform.h"
#include "game/UITitlePanel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr double kDt = 1.0 / 60;
constexpr double kScreen = 1920.0 * 1080.0;

class TitleAmbienceTest : public testing::Test {
protected:
    TitleAmbienceTest() {
        canvas.AddBehaviour<stage::Canvas>();
        canvas.AddBehaviour<stage::RectTransform>();
        title = stage::Template::Instantiate("Prefabs/UI/Novels/UITitlePanel", scene, &canvas);
    }

    testsupport::LogCapture log;
    testsupport::ScopedResourceRoot resourceRoot{"content"};
    stage::Scene scene;
    stage::Renderer& renderer = scene.AddSystem<stage::Renderer>(
        scene, stage::RendererDef{.Headless = true, .Width = 1920, .Height = 1080});
    stage::SceneObject& canvas = scene.CreateObject("Canvas");
    stage::SceneObject* title = nullptr;
};

TEST_F(TitleAmbienceTest, TheBeamAndLanternsMoveAndEachFrameRedrawsOnlyThem) {
    ASSERT_NE(title, nullptr);
    stage::SceneObject* ambience = scene.Find("Ambience");
    stage::SceneObject* beam = scene.Find("Beam_Left");
    stage::SceneObject* lantern = scene.Find("Lantern_0");
    ASSERT_TRUE(ambience && beam && lantern);
    scene.Frame(kDt);
    renderer.DrawFrame(stage::Redraw::Changed);

    // Two seconds of the title: every frame moves something, and redraws a small share.
    const float beamStart = beam->GetTransform().LocalScale().x;
    const stage::Vec3 lanternStart = lantern->GetTransform().LocalPosition();
    double largest = 0, total = 0;
    constexpr int kFrames = 120;
    for (int frame = 0; frame < kFrames; ++frame) {
        const uint64_t version = scene.VisualVersion();
        scene.Frame(kDt);
        EXPECT_NE(scene.VisualVersion(), version) << "frame " << frame;
        renderer.DrawFrame(stage::Redraw::Changed);
        const double share = double(renderer.LastRedrawnArea()) / kScreen;
        EXPECT_GT(share, 0) << "frame " << frame;
        largest = std::max(largest, share);
        total += share;
    }
    EXPECT_LT(beam->GetTransform().LocalScale().x, beamStart - 0.2f);
    EXPECT_FALSE(lantern->GetTransform().LocalPosition() == lanternStart);
    EXPECT_LT(largest, 0.1);  // 7.7% when this was written
    RecordProperty("largest_redrawn_share_permille", int(largest * 1000));
    RecordProperty("mean_redrawn_share_permille", int(total / kFrames * 1000));

    // Faded out, as LeaveTitle leaves it: the moving parts are inactive and nothing changes on
    // screen from frame to frame.
    UITitlePanel::Instance()->Group->SetAlpha(0);
    scene.Frame(kDt);
    EXPECT_FALSE(ambience->ActiveSelf());
    EXPECT_FALSE(beam->Get<stage::TweenAnimation>()->IsPlaying());
    const uint64_t still = scene.VisualVersion();
    for (int frame = 0; frame < 30; ++frame)
        scene.Frame(kDt);
    EXPECT_EQ(scene.VisualVersion(), still);

    // Shown again: the beam starts its sweep afresh.
    UITitlePanel::Instance()->Group->SetAlpha(1);
    scene.Frame(kDt);
    scene.Frame(kDt);  // tweens started late in a frame join the next one
    EXPECT_TRUE(ambience->ActiveSelf());
    EXPECT_TRUE(beam->Get<stage::TweenAnimation>()->IsPlaying());
    EXPECT_GT(beam->GetTransform().LocalScale().x, 0.99f);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

}  // namespace
