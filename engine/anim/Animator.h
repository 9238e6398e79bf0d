#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimTarget.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"

namespace stage {

class SceneObject;

// Plays an animation controller on its object: the current state's clip is applied in the
// frame's Animation phase (after routines and tweens, before late updates), and the state
// changes by the controller's transitions as code sets the parameters.
//
//     Anim_Dialog->SetBool("IsShow", true);   // the box animates in from the next Animation phase
//     Anim_Left->SetInteger("State", 2);      // the portrait darkens
//
// A parameter the controller does not declare is reported once per animator and ignored.
class Animator : public Behaviour {
    STAGE_BEHAVIOUR(Animator, Behaviour)
public:
    AssetRef<AnimatorController> Controller;
    // Runs on unscaled time, so that the animation goes on while the game's time scale is 0.
    bool UnscaledTime = false;
    float Speed = 1;

    // Uses another controller (checked like a loaded one); the parameters take its defaults and
    // its default state starts.
    void SetController(std::shared_ptr<AnimatorController> controller);
    // Starts the named state from its beginning (applied in the next Animation phase).
    void Play(std::string_view state);
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;

    // The state playing, or empty without a controller.
    std::string_view CurrentState() const;
    // How far the state has played: seconds over its clip's length (above 1 for a loop's later
    // rounds; 1 for a clip of no length).
    float NormalizedTime() const;

    // One step of the state machine and the clip; the Animation phase runs it.
    void Step(float delta);

    STAGE_RECORD(Animator) {
        STAGE_ABOUT("plays an animation controller's states on its object");
        STAGE_FIELD(Controller, "the animation controller whose states play");
        STAGE_FIELD(UnscaledTime,
                    "runs on unscaled time, so it goes on while the game's time scale is 0");
        STAGE_FIELD(Speed, "playback speed factor of every state; 1: as authored, 0: held still");
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    const AnimatorController* Resolved();
    void Use(std::shared_ptr<AnimatorController> controller);
    void Enter(int state);
    int* Parameter(std::string_view name, AnimParameterType type, const char* caller);
    bool Holds(const AnimTransition& transition) const;
    bool TryTransitions();
    void Apply();

    std::shared_ptr<AnimatorController> _controller;
    bool _controllerResolved = false;
    std::vector<int> _values;  // per parameter of the controller
    std::vector<std::string> _reported;
    std::vector<AnimTarget> _bindings;  // per track of the current state's clip
    int _state = -1;
    float _time = 0;
    bool _entered = false;  // the state began since the last step: apply its start first
    bool _settled = false;  // a clip that has ended, applied at its end
};

// Steps the scene's enabled animators in the Animation phase, in the order they were enabled.
class AnimatorSystem : public System {
public:
    explicit AnimatorSystem(Scene& scene) : _scene(scene) {}

    // The scene's animator system; one is added when the scene has none.
    static AnimatorSystem& Of(Scene& scene);

    void Add(Animator& animator);
    void Remove(Animator& animator);

    void OnPhase(FramePhase phase) override;

private:
    Scene& _scene;
    std::vector<Ref<Animator>> _animators;
    bool _hasRemoved = false;
};

}  // namespace stage
