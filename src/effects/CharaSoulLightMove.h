#pragma once

#include <memory>

#include "effects/FXEmissionAbsorb.h"
#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"

// A soul light that flies by itself, paired with a partner light (two lights name each other).
// While both are lit, each hovers at its upper anchor, or flies to the partner when it is more
// than 5 units away, and counts the time they have been lit together. Past a random limit it
// goes dark and sinks to its lower anchor, and the partner flies to it; the partner, once
// within Distance of the dark light, fires its burst and runs the rescue: the dark light lights
// up at once, a second later it flies up, and a second after that the rescuer flies up too.
//
// All movement is the emission effect's homing flight, steered by this light's own element; a
// Follow call starts the flight again, so it moves one step within the call and its speed starts
// from the data's OrginSpeed.
class CharaSoulLightMove : public stage::Behaviour {
    STAGE_BEHAVIOUR(CharaSoulLightMove, stage::Behaviour)

public:
    using EmissionData = FXEmissionAbsorb::EmissionData;
    using EmissionElement = FXEmissionAbsorb::EmissionElement;

    // Lit partners further apart than this fly to each other, not to their upper anchors.
    static constexpr float FollowMainDistance = 5.0f;
    // Seconds from lighting the dark partner to sending it up, and from there to going up.
    static constexpr float RescueStepTime = 1.0f;

    CharaSoulLightMove();

    // The visual part: every frame it faces the way the camera does.
    stage::Ref<stage::SceneObject> Self;
    stage::Ref<stage::SceneObject> Camera;
    // Receives "Show": 1 lit, 0 dark.
    stage::Ref<stage::Animator> LightAnim;
    // Where the light hovers, and where a dark light sinks to.
    stage::Ref<stage::SceneObject> UpTarget;
    stage::Ref<stage::SceneObject> DownTarget;
    stage::Ref<CharaSoulLightMove> MainTarget;
    // The flights to the upper anchor, to the lower one and to the partner.
    std::shared_ptr<EmissionData> UpData;
    std::shared_ptr<EmissionData> DownData;
    std::shared_ptr<EmissionData> FollowData;
    // Fired when this light reaches its dark partner.
    stage::Ref<FXEmissionAbsorb> Emission;
    // Active exactly while the light is lit.
    stage::Ref<stage::SceneObject> FX_Trail;
    bool IsLight = true;
    // How close to its dark partner the light starts the rescue.
    float Distance = 0.3f;
    // Seconds lit together before going dark, from x to y (both included).
    stage::Vec2 RandomDisappearTime{5, 8};

    STAGE_RECORD(CharaSoulLightMove) {
        STAGE_ABOUT(
            "a soul light that flies with a partner light, goes dark after a while and is rescued "
            "by it");
        STAGE_FIELD(Self, "the visual part, turned each frame to face the way the camera does");
        STAGE_FIELD(Camera, "the camera the visual part faces along");
        STAGE_FIELD(LightAnim, "the light's animator: Show 1 lit, 0 dark");
        STAGE_FIELD(UpTarget, "the upper anchor, where the lit light hovers");
        STAGE_FIELD(DownTarget, "the lower anchor, where a dark light sinks to");
        STAGE_FIELD(MainTarget, "the partner light");
        STAGE_FIELD(UpData, "how the flight to the upper anchor moves");
        STAGE_FIELD(DownData, "how the flight to the lower anchor moves");
        STAGE_FIELD(FollowData, "how the flight to the partner moves");
        STAGE_FIELD(Emission, "fired when this light reaches its dark partner");
        STAGE_FIELD(FX_Trail, "active exactly while the light is lit");
        STAGE_FIELD(Distance, "units from its dark partner at which the rescue starts");
        STAGE_FIELD(RandomDisappearTime,
                    "seconds lit together before going dark, picked from x to y");
    }

    // IsLight, "Show" on LightAnim and the trail's active flag.
    void SetLightState(bool isShow);
    void FollowUp();
    void FollowDown();
    void FollowMain();
    // The rescue of the dark partner, run by the light that reached it.
    stage::Routine WaitUp();

    // The homing state that moves this light, the time lit together and its limit, and whether
    // a rescue runs: for tools and tests.
    const EmissionElement& Element() const { return _element; }
    float CacheTime() const { return _cacheTime; }
    float CacheRandom() const { return _cacheRandom; }
    bool IsWaitUp() const { return _isWaitUp; }

protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void Follow(stage::SceneObject* target, const std::shared_ptr<EmissionData>& data);
    float DistanceTo(const CharaSoulLightMove& other) const;

    EmissionElement _element;
    stage::RoutineHandle _curCor;
    stage::RoutineHandle _waitUpCor;
    float _cacheTime = 0;
    float _cacheRandom = 0;
    bool _isWaitUp = false;
    bool _started = false;
};
