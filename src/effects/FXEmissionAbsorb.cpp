#include "effects/FXEmissionAbsorb.h"

#include <algorithm>
#include <string>

#include "effects/Heading.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/CloneObject.h"
#include "foundation/GameHelper.h"

STAGE_REGISTER(FXEmissionAbsorb);
STAGE_REGISTER(FXEmissionAbsorb::EmissionData);

namespace {

using EmissionData = FXEmissionAbsorb::EmissionData;
using EmissionElement = FXEmissionAbsorb::EmissionElement;

// As a limit is applied to a value: below the lower bound gives the lower bound, else above the
// upper one the upper one (so crossed bounds give the lower one to a value below both).
float Limit(float value, float lower, float upper) {
    if (value < lower) return lower;
    if (value > upper) return upper;
    return value;
}

}  // namespace

stage::Routine EmissionElement::Run(OverCallback overCallback) {
    static const EmissionData defaults;
    float speed = (Data ? *Data : defaults).OrginSpeed;
    for (;;) {
        stage::SceneObject* object = Obj.get();
        stage::SceneObject* target = Target.get();
        if (!object || !target) break;
        // Read every frame: the data is shared with the effect, and the target may move.
        const EmissionData& data = Data ? *Data : defaults;
        float dt = object->GetScene().GetTime().DeltaTime();

        // Speed up (or down) within the limits, move along the heading, then turn towards the
        // target by a fraction that grows with its distance, since the offset is not normalised.
        speed = Limit(speed + data.AddSpeed * dt, data.SpeedLimit.x, data.SpeedLimit.y);
        stage::Transform& transform = object->GetTransform();
        stage::Vec3 heading = Forward(transform);
        stage::Vec3 position = transform.Position() + heading * (speed * dt);
        transform.SetPosition(position);
        stage::Vec3 targetPosition = target->GetTransform().Position();
        float turn = stage::Clamp01(dt * data.NavAbility);
        SetForward(transform, heading + (targetPosition - position - heading) * turn);

        // Arrival is tested after the move, so that every flight makes a step; it is called in
        // the next frame.
        bool arrived = stage::Vec3::Distance(position, targetPosition) < data.CheckDis;
        co_await stage::NextFrame();
        if (arrived) break;
    }
    // Nothing of this element is touched after the callback, which may recycle it.
    if (overCallback) overCallback();
}

void EmissionElement::OnRecycle() {
    Obj.Reset();
    Target.Reset();
    Data.reset();
    Cor = {};
}

FXEmissionAbsorb::FXEmissionAbsorb() : Data(std::make_shared<EmissionData>()) {}

void FXEmissionAbsorb::Emit() {
    // The engine refuses, with an error, a routine on an inactive object; an effect that is
    // hidden (by a timeline, say) while bursts are asked of it simply shows none.
    if (!Object().ActiveInHierarchy()) return;
    StartRoutine(Run());
}

bool FXEmissionAbsorb::CanEmit() {
    if (EmitObj && Target) return true;
    if (!_reportedUnset) {
        _reportedUnset = true;
        std::string missing = !EmitObj && !Target ? "no EmitObj and no Target"
                              : !EmitObj          ? "no EmitObj"
                                                  : "no Target";
        stage::Log::Error(stage::Str("FXEmissionAbsorb on '", Object().Path(), "' has ", missing,
                                     ": its bursts emit nothing (said once)"));
    }
    return false;
}

stage::Routine FXEmissionAbsorb::Run() {
    if (!CanEmit()) co_return;
    stage::Random& random = GetScene().GetRandom();
    int count = random.Range(NumRange.x, NumRange.y);
    for (int i = 0; i < count; ++i) {
        // Either may have been destroyed during the pause after the last element.
        if (!CanEmit()) co_return;

        // A copy of the particle, active, at this effect's position.
        stage::SceneObject& copy = stage::CloneObject(*EmitObj);
        copy.SetActive(true);
        std::shared_ptr<EmissionElement> element = ObjectPool<EmissionElement>::DefaultAlloc();
        copy.GetTransform().SetPosition(GetTransform().Position());
        element->Obj = copy;
        element->Target = Target;
        element->Data = Data;

        // A random whole angle about this effect's own z axis: on an untilted effect, any
        // direction in the x-y plane.
        float angle = float(random.Range(0, 360));
        stage::Vec3 heading =
            stage::Quat::Euler(GetTransform().LocalEulerAngles() + stage::Vec3{0, 0, angle})
                .Rotate({0, 1, 0});
        SetForward(copy.GetTransform(), heading);
        _cacheList.push_back(element);

        // The callback holds this behaviour, which hosts the flight and so outlives it, and the
        // element only as a key into the cache list.
        const EmissionElement* key = element.get();
        element->Cor = StartRoutine(element->Run([this, key] { Arrived(key); }));

        float pause = random.Range(RandomInterval.x, RandomInterval.y);
        if (pause > 0) co_await stage::Seconds(pause);
    }
}

void FXEmissionAbsorb::ClearObj(EmissionElement* element) {
    if (!element) return;
    element->Cor.Stop();
    GameHelper::Recycle(element->Obj.get());
}

void FXEmissionAbsorb::Arrived(const EmissionElement* element) {
    auto find = [this, element] {
        return std::find_if(_cacheList.begin(), _cacheList.end(),
                            [element](const auto& cached) { return cached.get() == element; });
    };
    auto found = find();
    if (found == _cacheList.end()) return;
    // Destroying the copy runs its hooks, which may change the list: look the element up again.
    std::shared_ptr<EmissionElement> arrived = *found;
    ClearObj(arrived.get());
    found = find();
    if (found != _cacheList.end()) _cacheList.erase(found);
    ObjectPool<EmissionElement>::DefaultRecycle(std::move(arrived));
}
