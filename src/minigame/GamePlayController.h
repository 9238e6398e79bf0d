#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"
#include "engine/input/Input.h"
#include "engine/ui/UIEvent.h"

// The chase's keyboard controller. While Active it tests, every frame, the keys held down, the
// first match winning: Left or A raises OnHorizontalInputChanged (-1, 0), Right or D raises it
// with (1, 0), Up raises OnVerticalInputChanged (0, 1). No other key is tested and OnStopInput is
// never raised. Nothing in the game listens, so the keys do not steer the chase: the slots are
// there for a chase that a player would steer.
class GamePlayController : public stage::Behaviour {
    STAGE_BEHAVIOUR(GamePlayController, stage::Behaviour)

public:
    stage::UIEvent<stage::Vec2> OnHorizontalInputChanged;
    stage::UIEvent<stage::Vec2> OnVerticalInputChanged;
    stage::UIEvent<> OnStopInput;
    bool Active = false;

    STAGE_RECORD(GamePlayController) {
        STAGE_ABOUT("the chase's keyboard controller: Left/A and Right/D steer, Up rises");
    }

protected:
    void Awake() override;
    void Update() override;

private:
    stage::Key _left, _right, _up, _a, _d;
};
