/*
 * Steps a bare scene one frame at a time to check two behaviours: one moves its camera in x and y
 * when called, the other sets its sprite's scale during a frame from a rectangle's size.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "explore/CameraController.h"
#include "explore/SpriteAdjustRectTransform.h"

namespace {

TEST(CameraHelpersTest, TheCameraControllerMovesInThePlaneKeepingItsDepth) {
    stage::Scene scene;
    stage::SceneObject& camera = scene.CreateObject("Camera");
    camera.GetTransform().SetPosition({7, 7, -10});
    auto& controller = camera.AddBehaviour<CameraController>();
    scene.Frame(1.0 / 64);
    EXPECT_EQ(camera.GetTransform().Position(), stage::Vec3(7, 7, -10)) << "only when asked";
    // No frame runs between this call and the check, so the move must take effect at once.
    controller.AdjustCameraPosition({2, 5});
    EXPECT_EQ(camera.GetTransform().Position(), stage::Vec3(2, 5, -10));
}

TEST(CameraHelpersTest, AWorldSpriteTakesTheSizeOfItsRectangle) {
    stage::Scene scene;
    stage::SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddBehaviour<stage::Canvas>();
    stage::SceneObject& frame = scene.CreateObject("Frame", &canvas);
    auto& rect = frame.AddBehaviour<stage::RectTransform>();
    rect.SetSize({400, 300});
    stage::SceneObject& sprite = scene.CreateObject("Sprite");
    auto& adjust = sprite.AddBehaviour<SpriteAdjustRectTransform>();
    adjust.Rect_Target = &rect;
    // 400 x 300 times 0.01 gives a scale of 4 x 3, and z becomes 0.
    adjust.ScaleFactor = 0.01f;
    scene.Frame(1.0 / 64);
    EXPECT_EQ(sprite.GetTransform().LocalScale(), stage::Vec3(4, 3, 0));

    // Were the rectangle still followed, this size would give (2, 1, 0).
    rect.SetSize({200, 100});
    adjust.Rect_Target = nullptr;
    scene.Frame(1.0 / 64);
    EXPECT_EQ(sprite.GetTransform().LocalScale(), stage::Vec3(4, 3, 0)) << "the last scale stays";
}

}  // namespace
