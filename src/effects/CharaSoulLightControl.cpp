/*
 * Runs one endless routine that controls when the light is visible and when bursts are fired.
 * Start launches it the first time and OnEnable launches it again after a deactivation; the
 * _started flag keeps OnEnable from launching it ahead of Start.
 */
#include "effects/CharaSoulLightControl.h"

#include "effects/MissingReferences.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

STAGE_REGISTER(CharaSoulLightControl);

void CharaSoulLightControl::SetLightState(bool isShow) {
    // Sets only the animator's parameter; RunEmit hides and shows the animator's object and leaves
    // this parameter alone.
    if (stage::Animator* anim = LightAnim.get()) anim->SetInteger("Show", isShow ? 1 : 0);
}

void CharaSoulLightControl::Start() {
    ReportMissingReferences(*this, {{"LightAnim", bool(LightAnim)}, {"Emission", bool(Emission)}});
    _started = true;
    _emitCor = StartRoutine(RunEmit());
}

void CharaSoulLightControl::OnEnable() {
    // A deactivation ended the routine; the first start is Start's.
    if (_started && !_emitCor.IsRunning()) _emitCor = StartRoutine(RunEmit());
}

stage::Routine CharaSoulLightControl::RunEmit() {
    // The light's object, unless hiding it would hide this one too.
    stage::Ref<stage::SceneObject> light;
    if (stage::Animator* anim = LightAnim.get()) {
        if (!GetTransform().IsChildOf(anim->GetTransform())) {
            light = &anim->Object();
        } else if (!_reportedOwnObject) {
            // Kept outside the routine, so a restart after a deactivation does not log the error
            // again.
            _reportedOwnObject = true;
            stage::Log::Error(stage::Str(
                "CharaSoulLightControl on '", Object().Path(), "': its LightAnim is on '",
                anim->Object().Path(),
                "', which holds the soul light itself; hiding it would end the light, so it is "
                "not hidden during the delay (put the animator on a child)"));
        }
    }

    if (light) light->SetActive(false);
    co_await stage::Seconds(DelayAnimTime);
    // Tested again because the light's object may have been destroyed during the wait.
    if (light) light->SetActive(true);

    stage::Random& random = GetScene().GetRandom();
    for (;;) {
        // Looked up at each burst, so once the effect is gone the loop goes on without firing.
        if (FXEmissionAbsorb* emission = Emission.get()) emission->Emit();
        // The first burst comes right after the delay; with the default range each later one
        // follows 0.8 to 1.4 seconds after the one before.
        co_await stage::Seconds(random.Range(RandomTime.x, RandomTime.y));
    }
}
