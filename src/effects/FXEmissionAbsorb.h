#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "effects/Vec2Int.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"
#include "foundation/ObjectPool.h"

// Emits a burst of copies of a particle object from its own position in random directions; each
// copy flies, accelerating and turning, into the target object and is destroyed there. Bursts
// may overlap; every copy in flight is an element of the cache list until it arrives.
//
// The burst routine and the flights all run on this behaviour: deactivating or destroying its
// object stops them, and the copies in flight stay where they are, still in the cache list.
//
// The timeline's animation clips and the soul lights fire bursts with Emit (Run started on this
// behaviour); the soul lights also steer themselves with EmissionElement.
class FXEmissionAbsorb : public stage::Behaviour {
    STAGE_BEHAVIOUR(FXEmissionAbsorb, stage::Behaviour)

public:
    // How a homing flight moves: speeds in units per second. Shared by reference between the
    // effect and the elements it emits, so a change reaches the flights under way.
    struct EmissionData {
        float OrginSpeed = 0.6f;
        // Units per second per second; negative slows down, never below the lower limit.
        float AddSpeed = 0.3f;
        // Lower (x) and upper (y) bound of the speed.
        stage::Vec2 SpeedLimit{0.6f, 1.2f};
        // Turning rate per second: times the frame's delta it is the fraction of the way the
        // heading turns towards the target in that frame (all of it at 1 or more).
        float NavAbility = 4;
        // An element closer than this to its target has arrived.
        float CheckDis = 0.05f;

        STAGE_RECORD(EmissionData) {
            STAGE_ABOUT("how a homing flight moves");
            STAGE_FIELD(OrginSpeed, "the starting speed, units per second");
            STAGE_FIELD(AddSpeed, "acceleration, units per second per second; negative slows down");
            STAGE_FIELD(SpeedLimit, "the lowest (x) and highest (y) speed, units per second");
            STAGE_FIELD(NavAbility,
                        "turning rate per second; at 1 or more times the frame's delta it turns "
                        "straight at the target");
            STAGE_FIELD(CheckDis, "units from the target at which a flight has arrived");
        }
    };

    using OverCallback = std::function<void()>;

    // One homing flight: Obj flies to Target, tuned by Data. The heading is Obj's forward axis
    // (effects/Heading.h), so a flight started again goes on in the direction the last one left.
    // The records come from their default object pool.
    class EmissionElement : public PoolObject {
    public:
        stage::Ref<stage::SceneObject> Obj;
        stage::Ref<stage::SceneObject> Target;
        std::shared_ptr<EmissionData> Data;
        stage::RoutineHandle Cor;

        // The flight, one step in each frame from the frame it is started in, at a speed that
        // starts at Data's OrginSpeed. One frame after the step that brings Obj within CheckDis
        // of Target it calls `overCallback` (when given) and ends. An Obj or a Target that is
        // destroyed in flight ends it at once, with the callback, as an arrival would: there is
        // nothing left to fly or nowhere to go. A missing Data flies by the defaults.
        //
        // The callback is the routine's last act: it may recycle this element.
        stage::Routine Run(OverCallback overCallback);

        void OnRecycle() override;
    };

    FXEmissionAbsorb();

    // Copied for each element; each copy is made active.
    stage::Ref<stage::SceneObject> EmitObj;
    // Where the elements fly to.
    stage::Ref<stage::SceneObject> Target;
    // Elements per burst: from x up to y - 1.
    Vec2Int NumRange{1, 2};
    // Seconds of scaled time after each element, from x to y (both included); 0 or less
    // emits the next one in the same frame.
    stage::Vec2 RandomInterval;
    std::shared_ptr<EmissionData> Data;

    STAGE_RECORD(FXEmissionAbsorb) {
        STAGE_ABOUT("emits bursts of particles that fly into a target and vanish there");
        STAGE_FIELD(EmitObj, "the particle object copied for each element");
        STAGE_FIELD(Target, "where the elements fly to");
        STAGE_FIELD(NumRange, "elements per burst, from x up to y - 1");
        STAGE_FIELD(RandomInterval,
                    "seconds of scaled time after each element, picked from x to y; 0 or less: the "
                    "next in the same frame");
        STAGE_FIELD(Data, "how the elements fly");
    }

    // Starts a burst (Run) on this behaviour; on an inactive object, quietly nothing.
    void Emit();
    // One burst. Without an EmitObj or a Target it emits nothing, and says so once per effect.
    stage::Routine Run();
    // Stops the element's flight and destroys its object at once; none does nothing. The
    // element stays in the cache list (an arrival takes it out).
    void ClearObj(EmissionElement* element);

    // The elements in flight, oldest first.
    const std::vector<std::shared_ptr<EmissionElement>>& CacheList() const { return _cacheList; }

private:
    bool CanEmit();
    // The flight's callback: the element is looked up in the cache list, never followed blindly.
    void Arrived(const EmissionElement* element);

    std::vector<std::shared_ptr<EmissionElement>> _cacheList;
    bool _reportedUnset = false;
};
