#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

namespace stage {

// The place the scene's sound is heard from: distances and directions of three-dimensional
// sources are measured from its object's position. With several enabled, the most recently
// enabled one listens.
class AudioListener : public Behaviour {
    STAGE_BEHAVIOUR(AudioListener, Behaviour)
    STAGE_RECORD(AudioListener) {
        STAGE_ABOUT(
            "where the scene's sound is heard from; of several enabled, the most recently enabled "
            "listens");
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace stage
