#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

// A button with a cool-down: after Enter it refuses pointer input for IntervalTime seconds of
// scaled time while Image_CD's fill runs down from 1 to 0. Input is refused by switching off the
// ray-cast flag of the button's graphics, so that neither the UI event system nor the input
// manager sees it. Authored UI calls Enter, typically from the button's click.
class UIButtonCD : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIButtonCD, stage::Behaviour)

public:
    // The cool-down overlay: fill 1 at the start of the cool-down, 0 at its end.
    stage::Ref<stage::Image> Image_CD;
    float IntervalTime = 0;

    // Starts the cool-down; without Image_CD it does nothing.
    void Enter();
    // Ends the cool-down at once.
    void Restore();

    bool IsCoolingDown() const { return _isRun; }

    STAGE_RECORD(UIButtonCD) {
        STAGE_ABOUT("a button that refuses taps for a while after it is used");
        STAGE_FIELD(Image_CD, "the cool-down overlay, its fill running down from 1 to 0");
        STAGE_FIELD(IntervalTime, "seconds of scaled time of the cool-down; 0: none");
    }

protected:
    void Start() override;
    void Update() override;
    // A button hidden during its cool-down comes back usable.
    void OnDisable() override;

private:
    void SetRaycastTargets(bool on);

    // The graphics that take pointer hits, as found on the first frame: only those whose flag
    // was on then are ever switched.
    std::vector<stage::Ref<stage::Graphic>> _rayImages;
    bool _isRun = false;
    float _curWaitTime = 0;
};
