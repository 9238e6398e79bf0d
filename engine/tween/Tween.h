#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/tween/Ease.h"

namespace stage {

class TweenSystem;

// Which clock a tween runs on. Scaled time stops when the game's time scale is 0.
enum class TweenClock : uint8_t { Scaled, Unscaled };
// How a tween with several loops starts each loop again.
enum class LoopMode : uint8_t { Restart, Yoyo };
STAGE_ENUM(TweenClock, Scaled, Unscaled)
STAGE_ENUM(LoopMode, Restart, Yoyo)

// A float tween through a getter and a setter. The start value is read when the tween starts:
// at creation, or when its delay is over.
struct TweenDef {
    std::function<float()> Getter;
    std::function<void(float)> Setter;
    float To = 0;
    // Starts from here instead of the getter's value.
    std::optional<float> From;
    float Duration = 0;
    float Delay = 0;
    Ease Easing = Ease::OutQuad;
    TweenClock Clock = TweenClock::Scaled;
    // How many times it runs; -1: until killed (it then never completes).
    int Loops = 1;
    LoopMode Looping = LoopMode::Restart;
    // Runs once, after the final value has been set; never for a killed tween.
    std::function<void()> OnComplete;
    // The object or behaviour the tween animates. The tween ends without completing when the
    // target is destroyed, and KillTweensOf finds it. Also picks the scene.
    Ref<Entity> Target;
};

// A handle to a started tween. Killing one that already ended does nothing.
class TweenHandle {
public:
    TweenHandle() = default;

    // Still running (or waiting out its delay).
    bool IsActive() const;
    // Ends it where it stands: no final value, no completion action.
    void Kill() const;
    explicit operator bool() const { return IsActive(); }
    bool operator==(const TweenHandle&) const = default;

private:
    friend class TweenSystem;
    TweenHandle(TweenSystem* system, uint64_t serial) : _system(system), _serial(serial) {}

    TweenSystem* _system = nullptr;
    uint64_t _serial = 0;
};

// Advances the tweens of one scene in the frame's Tween phase, in the order they were started
// (so of two tweens on one value the later one writes last). A tween advances by the delta of
// the frame it was started in too, so a tween of duration d started by a routine step has
// finished before a `Seconds(d)` wait started in the same step resumes. Tweens started during
// the Tween phase (by a completion action) join from the next frame.
class TweenSystem : public System {
public:
    explicit TweenSystem(Scene& scene) : _scene(scene) {}
    ~TweenSystem() override;

    // The scene's tween system; one is added when the scene has none.
    static TweenSystem& Of(Scene& scene);

    TweenHandle Start(TweenDef def);
    void Kill(TweenHandle handle);
    // Kills every tween whose target is `target`, or a behaviour on `target` when it is a scene
    // object. Returns how many were killed.
    int KillTweensOf(const Entity& target);
    size_t ActiveCount() const;

    void OnPhase(FramePhase phase) override;

private:
    friend class TweenHandle;

    struct Running {
        uint64_t Serial = 0;
        TweenDef Def;
        float Start = 0;
        double Waited = 0;   // of the delay
        double Elapsed = 0;  // within the current loop
        int Loop = 0;
        bool Begun = false;
        bool Dead = false;
        bool HasTarget = false;
    };

    Running* Find(uint64_t serial);
    void Begin(Running& tween);
    // Advances one tween and sets its value; true when it has reached its end.
    bool Advance(Running& tween, double delta);
    void Compact();

    Scene& _scene;
    std::vector<Running> _tweens;
    // Started during the pass; they join when it is over, so the pass never moves a tween.
    std::vector<Running> _joining;
    uint64_t _nextSerial = 1;
    bool _advancing = false;
    bool _hasDead = false;
};

// The tweening service as the game calls it: the scene is the target's, or Scene::Current()
// when the tween has no target.
namespace Tween {
TweenHandle To(TweenDef def);
inline void Kill(TweenHandle handle) {
    handle.Kill();
}
// Kills every tween of `target` (an object: its behaviours' tweens too) without completing.
int KillTweensOf(const Entity& target);
}  // namespace Tween

}  // namespace stage
