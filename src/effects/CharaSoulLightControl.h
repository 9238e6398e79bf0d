#pragma once

#include "effects/FXEmissionAbsorb.h"
#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"

// A soul light that stays where it is placed: after a delay it shows its light, then fires
// bursts of its emission effect at random intervals for as long as it lives.
//
// The light's animator sits on a child (or elsewhere): hiding it must not hide this object,
// whose deactivation would end the routine. When it does not, the light is not hidden, and the
// authoring mistake is said once.
class CharaSoulLightControl : public stage::Behaviour {
    STAGE_BEHAVIOUR(CharaSoulLightControl, stage::Behaviour)

public:
    // The trail; nothing here drives it.
    stage::Ref<stage::SceneObject> FX_Trail;
    // Its object is hidden during the delay; its integer parameter "Show" is the light's state.
    stage::Ref<stage::Animator> LightAnim;
    stage::Ref<FXEmissionAbsorb> Emission;
    // Seconds of scaled time before the light shows.
    float DelayAnimTime = 0;
    // Seconds between bursts, from x to y (both included).
    stage::Vec2 RandomTime{0.8f, 1.4f};

    STAGE_RECORD(CharaSoulLightControl) {
        STAGE_ABOUT(
            "a soul light that stays where it is placed: it shows after a delay, then fires bursts "
            "at random intervals");
        STAGE_FIELD(FX_Trail, "the light's trail; nothing here drives it");
        STAGE_FIELD(
            LightAnim,
            "the light's animator (int parameter Show); its object is hidden during the delay");
        STAGE_FIELD(Emission, "the burst effect it fires");
        STAGE_FIELD(DelayAnimTime, "seconds of scaled time before the light shows; 0: at once");
        STAGE_FIELD(RandomTime, "seconds between bursts, picked from x to y");
    }

    // "Show" on LightAnim: 1 lit, 0 dark.
    void SetLightState(bool isShow);
    // Hides the light, waits the delay, shows it, then fires a burst, waits a random time, and
    // again, without end. Started on the first frame, and again each time the object comes back
    // after a deactivation (which ended it).
    stage::Routine RunEmit();

protected:
    void Start() override;
    void OnEnable() override;

private:
    stage::RoutineHandle _emitCor;
    bool _started = false;
    bool _reportedOwnObject = false;
};
