/*
 * Runs tweens, each moving a value through its Setter in the scene's Tween phase. Tween::To picks
 * the scene and gives the definition to that scene's TweenSystem. Start files the tween in _tweens
 * or, while a phase walks that list, in _joining, so the walk is not disturbed. Kills only set a
 * Dead flag; Compact drops the dead and merges the joiners when the walk is over. Handles carry a
 * serial number, since the tweens themselves move in storage.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace stage {

namespace {

// Durations and deltas are sums of float frame times; a loop that is a hair short of its end
// after exactly its duration has passed is at its end.
constexpr double kTimeSlack = 1e-6;

// Null for an entity that is neither an object nor a behaviour; the callers then fall back to the
// current scene.
Scene* SceneOf(Entity* entity) {
    if (auto* object = dynamic_cast<SceneObject*>(entity)) return &object->GetScene();
    if (auto* behaviour = dynamic_cast<Behaviour*>(entity)) return &behaviour->GetScene();
    return nullptr;
}

}  // namespace

bool TweenHandle::IsActive() const {
    if (!_system) return false;
    const auto* tween = _system->Find(_serial);
    return tween && !tween->Dead;
}

void TweenHandle::Kill() const {
    if (_system) _system->Kill(*this);
}

TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Of(Scene& scene) {
    if (TweenSystem* system = scene.GetSystem<TweenSystem>()) return *system;
    return scene.AddSystem<TweenSystem>(scene);
}

TweenHandle TweenSystem::Start(TweenDef def) {
    STAGE_ASSERT(def.Setter, "TweenSystem::Start: the tween has no Setter");
    STAGE_ASSERT(def.Getter || def.From,
                 "TweenSystem::Start: the tween has neither a Getter nor a "
                 "From value to start from");
    STAGE_ASSERT(std::isfinite(def.Duration) && def.Duration >= 0,
                 "TweenSystem::Start: Duration must be >= 0 seconds, was ", def.Duration);
    STAGE_ASSERT(std::isfinite(def.Delay), "TweenSystem::Start: Delay is not finite");
    STAGE_ASSERT(
        def.Loops >= 1 || (def.Loops == -1 && def.Duration > 0),
        "TweenSystem::Start: Loops must be >= 1, or -1 (endless) with a Duration > 0; was ",
        def.Loops, " with Duration ", def.Duration);

    // A target that is already gone gets no tween.
    bool hasTarget = bool(def.Target.Id());
    if (hasTarget && !def.Target) return {};

    Running tween;
    tween.Serial = _nextSerial++;
    tween.Def = std::move(def);
    // Remembered because an empty Ref alone can't tell a tween that never had a target, which runs
    // on, from one whose target was destroyed, which OnPhase ends.
    tween.HasTarget = hasTarget;
    // Without a delay the start value is read now, before the first phase; a delayed tween reads
    // it when its delay runs out.
    if (tween.Def.Delay <= 0) Begin(tween);
    TweenHandle handle(this, tween.Serial);
    (_advancing ? _joining : _tweens).push_back(std::move(tween));
    return handle;
}

void TweenSystem::Begin(Running& tween) {
    tween.Begun = true;
    tween.Start = tween.Def.From ? *tween.Def.From : tween.Def.Getter();
}

// Searches both lists, so a tween started during a phase can be found and killed before it joins.
// The pointer holds only until the lists change.
TweenSystem::Running* TweenSystem::Find(uint64_t serial) {
    for (auto* list : {&_tweens, &_joining})
        for (Running& tween : *list)
            if (tween.Serial == serial) return &tween;
    return nullptr;
}

void TweenSystem::Kill(TweenHandle handle) {
    if (handle._system != this) return;
    if (Running* tween = Find(handle._serial); tween && !tween->Dead) {
        tween->Dead = true;
        _hasDead = true;
    }
}

// Matches the entity itself and, when it is an object, the behaviours on it; tweens of child
// objects are not touched. Returns how many were newly killed.
int TweenSystem::KillTweensOf(const Entity& target) {
    int killed = 0;
    for (auto* list : {&_tweens, &_joining}) {
        for (Running& tween : *list) {
            if (tween.Dead) continue;
            Entity* animated = tween.Def.Target.get();
            if (!animated) continue;
            auto* behaviour = dynamic_cast<Behaviour*>(animated);
            if (animated != &target && !(behaviour && &behaviour->Object() == &target)) continue;
            tween.Dead = true;
            _hasDead = true;
            ++killed;
        }
    }
    return killed;
}

size_t TweenSystem::ActiveCount() const {
    size_t count = 0;
    for (auto* list : {&_tweens, &_joining})
        for (const Running& tween : *list)
            if (!tween.Dead) ++count;
    return count;
}

// Moves one tween by delta seconds and returns true once its last loop has ended.
bool TweenSystem::Advance(Running& tween, double delta) {
    const TweenDef& def = tween.Def;
    if (!tween.Begun) {
        tween.Waited += delta;
        if (tween.Waited < def.Delay - kTimeSlack) return false;
        // Time beyond the delay counts towards the tween: Delay 0.5, Waited 0.48 and a delta of
        // 0.04 leave 0.02 to play.
        delta = std::max(0.0, tween.Waited - def.Delay);
        Begin(tween);
    }

    double duration = def.Duration;
    tween.Elapsed += delta;
    bool endless = def.Loops == -1;
    // A long frame can pass several loops: Duration 1, Loops 3 and Elapsed 2.3 end at Loop 2 with
    // 0.3. The last loop is not subtracted, so the end test below can see it finish.
    while (duration > 0 && tween.Elapsed >= duration - kTimeSlack &&
           (endless || tween.Loop < def.Loops - 1)) {
        tween.Elapsed = std::max(0.0, tween.Elapsed - duration);
        ++tween.Loop;
    }

    bool lastLoop = !endless && tween.Loop >= def.Loops - 1;
    bool backwards = def.Looping == LoopMode::Yoyo && tween.Loop % 2 == 1;
    if (lastLoop && (duration <= 0 || tween.Elapsed >= duration - kTimeSlack)) {
        // Writes the exact end value, free of easing and rounding; a Yoyo tween with an even
        // number of loops ends back at Start.
        def.Setter(backwards ? tween.Start : def.To);
        return true;
    }
    float t = float(tween.Elapsed / duration);
    // A backwards loop retraces the same curve: with OutQuad from 0 to 10, t 0.25 evaluates 0.75
    // and sets 9.375.
    def.Setter(Lerp(tween.Start, def.To, Evaluate(def.Easing, backwards ? 1 - t : t)));
    return false;
}

void TweenSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Tween) return;
    if (_tweens.empty() && _joining.empty()) return;

    const Time& time = _scene.GetTime();
    bool changed = false;
    _advancing = true;
    for (Running& tween : _tweens) {
        if (tween.Dead) continue;
        if (tween.HasTarget && !tween.Def.Target) {
            tween.Dead = _hasDead = true;
            continue;
        }
        double delta =
            tween.Def.Clock == TweenClock::Scaled ? time.DeltaTime() : time.UnscaledDeltaTime();
        // A tween on the scaled clock stands still while that delta is 0, its delay included.
        if (delta <= 0) continue;

        bool ended = false;
        // On failure the tween ends without its completion action, so the failing call is not
        // repeated each frame.
        if (!Guarded(tween.Def.Target.get(), "a tween's getter or setter",
                     [&] { ended = Advance(tween, delta); })) {
            tween.Dead = _hasDead = true;
            continue;
        }
        // A tween still waiting out its delay has set nothing, so it doesn't mark a visual change.
        changed = changed || tween.Begun;
        if (!ended) continue;

        // Marked dead before the action runs, so that the action sees it ended.
        tween.Dead = _hasDead = true;
        std::function<void()> complete = std::move(tween.Def.OnComplete);
        if (!complete) continue;
        Guarded(tween.Def.Target.get(), "a tween's completion action", complete);
    }
    // Cleared once the walk is over; what callbacks started joins now and first moves in the next
    // Tween phase.
    _advancing = false;
    Compact();
    if (changed) _scene.MarkVisualChange();
}

// Must not run while _tweens is being walked, as it erases and appends. A joiner killed before it
// ever ran is dropped here too.
void TweenSystem::Compact() {
    if (_hasDead) {
        std::erase_if(_tweens, [](const Running& t) { return t.Dead; });
        std::erase_if(_joining, [](const Running& t) { return t.Dead; });
        _hasDead = false;
    }
    for (Running& tween : _joining)
        _tweens.push_back(std::move(tween));
    _joining.clear();
}

namespace Tween {

TweenHandle To(TweenDef def) {
    Scene* scene = nullptr;
    if (Entity* target = def.Target.get()) {
        scene = SceneOf(target);
    } else if (def.Target.Id()) {
        return {};  // the target is gone: nothing to animate
    }
    if (!scene) scene = Scene::Current();
    STAGE_ASSERT(scene, "Tween::To: the tween has no target and there is no live scene");
    return TweenSystem::Of(*scene).Start(std::move(def));
}

int KillTweensOf(const Entity& target) {
    Scene* scene = SceneOf(const_cast<Entity*>(&target));
    if (!scene) scene = Scene::Current();
    if (!scene) return 0;
    // Looks the system up without adding one: a scene that has none has no tweens to kill.
    TweenSystem* system = scene->GetSystem<TweenSystem>();
    return system ? system->KillTweensOf(target) : 0;
}

}  // namespace Tween

}  // namespace stage
