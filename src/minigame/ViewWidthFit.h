#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

// Keeps at least MinWidth world units of the view across on a narrow screen (a phone held
// upright) by raising its camera's orthographic size, so that a scene whose action spans that
// width shows all of it; on a wider screen the camera keeps the size it was authored with. On
// the object of the Camera, checked late in every frame (the window may be resized).
class ViewWidthFit : public stage::Behaviour {
    STAGE_BEHAVIOUR(ViewWidthFit, stage::Behaviour)

public:
    float MinWidth = 10;

    STAGE_RECORD(ViewWidthFit) {
        STAGE_ABOUT("keeps at least MinWidth world units across the view on a narrow screen");
        STAGE_FIELD(MinWidth, "world units of the view's width at the least");
    }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    // The authored size, the smallest the camera is given.
    float _baseSize = 0;
};
