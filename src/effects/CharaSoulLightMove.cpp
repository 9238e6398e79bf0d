#include "effects/CharaSoulLightMove.h"

#include "effects/Heading.h"
#include "effects/MissingReferences.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

STAGE_REGISTER(CharaSoulLightMove);

CharaSoulLightMove::CharaSoulLightMove()
    : UpData(std::make_shared<EmissionData>()),
      DownData(std::make_shared<EmissionData>()),
      FollowData(std::make_shared<EmissionData>()) {}

void CharaSoulLightMove::SetLightState(bool isShow) {
    IsLight = isShow;
    if (stage::Animator* anim = LightAnim.get()) anim->SetInteger("Show", isShow ? 1 : 0);
    if (stage::SceneObject* trail = FX_Trail.get()) trail->SetActive(isShow);
}

void CharaSoulLightMove::FollowUp() {
    Follow(UpTarget.get(), UpData);
}

void CharaSoulLightMove::FollowDown() {
    Follow(DownTarget.get(), DownData);
}

void CharaSoulLightMove::FollowMain() {
    CharaSoulLightMove* partner = MainTarget.get();
    Follow(partner ? &partner->Object() : nullptr, FollowData);
}

void CharaSoulLightMove::Follow(stage::SceneObject* target,
                                const std::shared_ptr<EmissionData>& data) {
    _element.Obj = &Object();
    _element.Target = target;
    _element.Data = data;
    _curCor.Stop();
    // The flight's first step runs within the call; the element is a member of this behaviour,
    // which hosts the flight.
    _curCor = StartRoutine(_element.Run(nullptr));
}

float CharaSoulLightMove::DistanceTo(const CharaSoulLightMove& other) const {
    return stage::Vec3::Distance(GetTransform().Position(), other.GetTransform().Position());
}

void CharaSoulLightMove::Start() {
    ReportMissingReferences(*this, {{"LightAnim", bool(LightAnim)},
                                    {"Emission", bool(Emission)},
                                    {"UpTarget", bool(UpTarget)},
                                    {"DownTarget", bool(DownTarget)},
                                    {"MainTarget", bool(MainTarget)},
                                    {"Self", bool(Self)},
                                    {"Camera", bool(Camera)}});
    _started = true;
    _cacheRandom = GetScene().GetRandom().Range(RandomDisappearTime.x, RandomDisappearTime.y);
    SetLightState(true);
    FollowUp();
}

void CharaSoulLightMove::OnEnable() {
    if (!_started) return;
    // A deactivation ended the flight and any rescue: a dark light goes on sinking, a lit one
    // goes back up, and a new rescue may start.
    if (_isWaitUp && !_waitUpCor.IsRunning()) _isWaitUp = false;
    if (_curCor.IsRunning()) return;
    if (IsLight)
        FollowUp();
    else
        FollowDown();
}

void CharaSoulLightMove::Update() {
    // Face the way the camera does.
    if (Self && Camera) SetForward(Self->GetTransform(), Forward(Camera->GetTransform()));

    // Reached the dark partner: fire the burst and rescue it.
    CharaSoulLightMove* partner = MainTarget.get();
    if (partner && !partner->IsLight && !_isWaitUp && DistanceTo(*partner) < Distance) {
        if (FXEmissionAbsorb* emission = Emission.get()) emission->Emit();
        _isWaitUp = true;
        _waitUpCor = StartRoutine(WaitUp());
    }

    // Lit together: keep close, count the time, and go dark past the limit. Both Follow calls
    // start a flight again, so while both are lit a light never speeds up beyond a first step.
    partner = MainTarget.get();
    if (!IsLight || !partner || !partner->IsLight) {
        _cacheTime = 0;
        return;
    }
    if (DistanceTo(*partner) > FollowMainDistance)
        FollowMain();
    else
        FollowUp();
    _cacheTime += GetScene().GetTime().DeltaTime();
    if (_cacheTime > _cacheRandom) {
        _cacheTime = 0;
        _cacheRandom = GetScene().GetRandom().Range(RandomDisappearTime.x, RandomDisappearTime.y);
        SetLightState(false);
        FollowDown();
        partner->FollowMain();
    }
}

stage::Routine CharaSoulLightMove::WaitUp() {
    stage::Ref<CharaSoulLightMove> partner = MainTarget;
    if (CharaSoulLightMove* dark = partner.get()) dark->SetLightState(true);
    co_await stage::Seconds(RescueStepTime);
    if (CharaSoulLightMove* rescued = partner.get()) rescued->FollowUp();
    co_await stage::Seconds(RescueStepTime);
    FollowUp();
    _isWaitUp = false;
}
