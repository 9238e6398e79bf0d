#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ray.h"
#include "engine/data/Record.h"

namespace stage {

class Scene;

// An orthographic camera looking along +z. Its view is 2 x OrthographicSize world units high and
// as wide as the shape of the renderer's world rect makes it (Renderer::WorldRectOf: the window,
// the part of it the program's shapes allow, or a portrait window's band), centred on the
// camera's position. Screen points
// are window pixels with the origin at the bottom left; a screen point's z is a distance in front
// of the camera.
class Camera : public Behaviour {
    STAGE_BEHAVIOUR(Camera, Behaviour)
    STAGE_RECORD(Camera) {
        STAGE_ABOUT("an orthographic camera looking along +z");
        stageFields.Field("OrthographicSize", &Camera::_orthographicSize,
                          "half the view's height, in world units (5.4: 1080 pixels of art at 100 "
                          "pixels per unit)");
        stageFields.Field("BackgroundColor", &Camera::_backgroundColor,
                          "the colour the view is cleared to");
        STAGE_FIELD(IsMain, "may be the main camera (a UI camera clears it)");
        STAGE_FIELD(FollowsRigs, "the live camera rig places this camera");
    }

    // The camera the world is drawn through: the first active and enabled camera in hierarchy
    // order whose IsMain is set, else the first active and enabled one; null when there is none.
    static Camera* Main(Scene& scene);

    float OrthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float size);
    Color BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(Color color);

    // Candidate for the main camera (a UI camera clears it).
    bool IsMain = true;
    // The live camera rig places this camera (see CameraRig).
    bool FollowsRigs = true;

    // The widest view the world has to show, in world units (0: no limit): on a screen wider
    // than the view OrthographicSize gives would be, the camera draws closer, so that its view
    // is exactly this wide and a backdrop that wide fills it. The live camera rig sets it to
    // the width of its Bounds (a room), so that a 21:9 screen shows no more than the room.
    float CoverWidth() const { return _coverWidth; }
    void SetCoverWidth(float width);

    // World units of the view (width, height) at the current view rect.
    Vec2 ViewSize() const;
    // Screen pixels per world unit.
    float PixelsPerUnit() const;

    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // From the camera's plane through the screen point, along the view direction (+z).
    Ray ScreenPointToRay(Vec2 screen) const;

private:
    float _orthographicSize = 5.4f;  // 1080 pixels of 100-pixels-per-unit art fill the height
    Color _backgroundColor = Color::Black();
    float _coverWidth = 0;
};

}  // namespace stage
