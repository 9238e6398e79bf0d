#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"

// Places its object (a camera) at a 2D point, keeping its depth. It moves only when asked.
class CameraController : public stage::Behaviour {
    STAGE_BEHAVIOUR(CameraController, stage::Behaviour)

public:
    void AdjustCameraPosition(stage::Vec2 pos);

    STAGE_RECORD(CameraController) {
        STAGE_ABOUT("places its camera object at a 2D point when asked, keeping its depth");
    }
};
