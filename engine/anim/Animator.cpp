/*
 * Plays the states of a controller on a scene object. Use installs a controller, sets the
 * parameters to their defaults and enters the default state; Enter binds each track of the state's
 * clip to the object and component it writes. In the Animation phase AnimatorSystem calls Step on
 * its enabled animators, which advances the time, takes at most one transition and lets Apply
 * write the sampled keys. Two lists go by index: _values with the controller's Parameters, and
 * _bindings with the tracks of the current clip. Replacing the controller or the state has to
 * rebuild them.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"

STAGE_REGISTER(stage::Animator);

namespace stage {

namespace {

// The value of a track at time t: linear between keys, stepped for Active. A key without a
// value stands for `start`.
void Sample(const AnimTrack& track, float t, const float start[4], float out[4]) {
    const std::vector<AnimKey>& keys = track.Keys;
    auto valueOf = [&](const AnimKey& key, size_t i) {
        // A key may have fewer than four values; the missing ones come from `start`, one by one.
        return i < key.Value.size() ? key.Value[i] : start[i];
    };
    auto copy = [&](const AnimKey& key) {
        for (size_t i = 0; i < 4; ++i)
            out[i] = valueOf(key, i);
    };
    // front() needs a key to exist, which Apply makes sure of before it calls this.
    if (t <= keys.front().Time || keys.size() == 1) return copy(keys.front());
    if (t >= keys.back().Time) return copy(keys.back());
    size_t next = 1;
    // t lies strictly between the first and last key times here, so the loop stops at the last key
    // at the latest.
    while (keys[next].Time < t)
        ++next;
    const AnimKey& a = keys[next - 1];
    const AnimKey& b = keys[next];
    if (track.Property == AnimProperty::Active || b.Time <= a.Time) return copy(a);
    // With keys at 1 and 3 seconds, t = 1.5 gives f = 0.25, a quarter of the way from a to b.
    float f = (t - a.Time) / (b.Time - a.Time);
    for (size_t i = 0; i < 4; ++i)
        out[i] = Lerp(valueOf(a, i), valueOf(b, i), f);
}

}  // namespace

void Animator::Awake() {
    Resolved();
}

void Animator::OnEnable() {
    AnimatorSystem::Of(GetScene()).Add(*this);
}

void Animator::OnDisable() {
    // GetSystem instead of Of: disabling must not create a system in a scene that has none.
    if (AnimatorSystem* system = GetScene().GetSystem<AnimatorSystem>()) system->Remove(*this);
}

const AnimatorController* Animator::Resolved() {
    // An animator made in code gets its controller after its creation hook: an empty field is
    // looked at again until it names something.
    if (!_controllerResolved && !Controller.Empty()) {
        // Set before the load, so that a controller that fails to load is not tried again at every
        // Step.
        _controllerResolved = true;
        // A controller that failed to load has been reported by its loader; the animator then
        // plays nothing.
        std::shared_ptr<AnimatorController> loaded = Controller.Shared();
        if (loaded) Use(std::move(loaded));
    }
    return _controller.get();
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    // From here on the Controller field is no longer looked at, even if null was passed, which
    // leaves the animator playing nothing.
    _controllerResolved = true;
    // One built in code is checked like a loaded one: a bad one plays nothing.
    if (controller) {
        std::vector<DataError> errors;
        controller->Validate(Str("controller of '", Object().Name(), "'"), errors);
        for (DataError& error : errors)
            ReportDataError(std::move(error));
        // One error is enough to drop the whole controller. The loop above moved the errors'
        // contents out but left the elements in the list, so empty() still tells whether there
        // were any.
        if (!errors.empty()) controller.reset();
    }
    Use(std::move(controller));
}

void Animator::Use(std::shared_ptr<AnimatorController> controller) {
    _controllerResolved = true;
    _controller = std::move(controller);
    _values.clear();
    _bindings.clear();
    // -1 stands for no state; Step, CurrentState and NormalizedTime check for it before they index
    // States.
    _state = -1;
    if (!_controller) return;
    for (const AnimParameter& parameter : _controller->Parameters)
        _values.push_back(parameter.Default);
    Enter(_controller->DefaultStateIndex());
}

void Animator::Enter(int state) {
    _state = state;
    _time = 0;
    // Makes the next Step leave the time at 0, so that the first key is shown before the clip
    // moves on.
    _entered = true;
    // Without this, a clip entered after one that had ended could be taken as already written, and
    // its end would not be applied.
    _settled = false;
    _bindings.clear();
    if (!_controller || state < 0) return;

    // Each track's object and the component its property writes, looked up once per entry.
    for (const AnimTrack& track : _controller->States[size_t(state)].Clip.Tracks) {
        Binding binding;
        SceneObject* target = &Object();
        if (!track.Path.empty()) {
            Transform* found = Object().GetTransform().Find(track.Path);
            target = found ? &found->Object() : nullptr;
        }
        if (target) {
            binding.Target = target;
            if (track.Property == AnimProperty::Alpha)
                binding.GroupTarget = target->Get<GroupAlpha>();
            if (!binding.GroupTarget) binding.GraphicTarget = target->Get<Graphic>();
            if (!binding.GroupTarget && !binding.GraphicTarget)
                binding.SpriteTarget = target->Get<SpriteDisplay>();
            // Read now, before the new state has written anything, so the motion sets out from the
            // value the property has on entry.
            if (!track.Keys.empty() && track.Keys.front().Value.empty())
                Read(binding, track.Property, binding.Start);
        }
        // Added even when the object was not found: Apply pairs _bindings[i] with Tracks[i], and
        // leaving one out would shift all the later tracks. The empty target is skipped there.
        _bindings.push_back(binding);
    }
}

void Animator::Play(std::string_view state) {
    const AnimatorController* controller = Resolved();
    if (!controller) return;
    int index = controller->FindState(state);
    // An unknown name leaves the state that is playing as it was.
    if (index < 0) {
        Log::Error(Str("Animator on '", Object().Name(), "': the controller ", Controller.Path(),
                       " has no state '", state, "'"));
        return;
    }
    // There is no check for the current state, so playing it again starts it over from 0.
    Enter(index);
}

// Finds the slot that holds a parameter's value, or null. Name and type both have to match, so
// SetBool on an Int parameter is reported and changes nothing. The pointer goes into _values and
// is good until Use refills that list.
int* Animator::Parameter(std::string_view name, AnimParameterType type, const char* caller) {
    const AnimatorController* controller = Resolved();
    if (controller) {
        for (size_t i = 0; i < controller->Parameters.size(); ++i)
            if (controller->Parameters[i].Name == name && controller->Parameters[i].Type == type)
                return &_values[i];
    }
    // Said once per animator and name: game code sets parameters every line.
    if (std::find(_reported.begin(), _reported.end(), name) == _reported.end()) {
        // The list is kept by name alone, so after one report a second failure under that name is
        // silent, whatever the type or caller.
        _reported.emplace_back(name);
        Log::Error(Str("Animator on '", Object().Name(), "': ", caller, "(\"", name, "\"): ",
                       controller ? Str("the controller ", Controller.Path(), " has no ",
                                        type == AnimParameterType::Bool ? "Bool" : "Int",
                                        " parameter of that name")
                                  : std::string("there is no controller")));
    }
    return nullptr;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int* slot = Parameter(name, AnimParameterType::Bool, "SetBool")) *slot = value ? 1 : 0;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (int* slot = Parameter(name, AnimParameterType::Int, "SetInteger")) *slot = value;
}

// Unlike SetBool, this neither loads the controller nor reports a name it lacks, and it does not
// compare types: an Int parameter of 3 reads as true.
bool Animator::GetBool(std::string_view name) const {
    if (!_controller) return false;
    for (size_t i = 0; i < _controller->Parameters.size(); ++i)
        if (_controller->Parameters[i].Name == name) return _values[i] != 0;
    return false;
}

int Animator::GetInteger(std::string_view name) const {
    if (!_controller) return 0;
    for (size_t i = 0; i < _controller->Parameters.size(); ++i)
        if (_controller->Parameters[i].Name == name) return _values[i];
    return 0;
}

// The view points into the controller's own state name, so copy it if it has to outlive the
// controller.
std::string_view Animator::CurrentState() const {
    if (!_controller || _state < 0) return {};
    return _controller->States[size_t(_state)].Name;
}

float Animator::NormalizedTime() const {
    if (!_controller || _state < 0) return 0;
    float length = _controller->States[size_t(_state)].Clip.Length();
    // Not wrapped for a looping clip: 5 seconds into a 2-second loop gives 2.5. A clip without
    // length counts as finished, 1.
    return length > 0 ? _time / length : 1;
}

void Animator::Read(const Binding& binding, AnimProperty property, float out[4]) {
    SceneObject* target = binding.Target.get();
    if (!target) return;
    auto vector = [out](Vec3 v) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    };
    // White stands in when neither a graphic nor a sprite was bound, so Alpha then reads 1 unless
    // there is a group alpha.
    Color color = Color::White();
    if (Graphic* graphic = binding.GraphicTarget.get()) color = graphic->GetColor();
    if (SpriteDisplay* sprite = binding.SpriteTarget.get()) color = sprite->GetColor();
    switch (property) {
        case AnimProperty::Position:
            vector(target->GetTransform().LocalPosition());
            break;
        case AnimProperty::Scale:
            vector(target->GetTransform().LocalScale());
            break;
        case AnimProperty::Alpha:
            out[0] = color.a;
            if (GroupAlpha* group = binding.GroupTarget.get()) out[0] = group->Alpha();
            break;
        case AnimProperty::Color:
            out[0] = color.r;
            out[1] = color.g;
            out[2] = color.b;
            out[3] = color.a;
            break;
        case AnimProperty::Active:
            out[0] = target->ActiveSelf() ? 1 : 0;
            break;
    }
}

// All conditions have to hold, and a transition without any depends on its exit time alone.
// GetInteger reads Bool parameters as 0 or 1, and a name the controller lacks as 0.
bool Animator::Holds(const AnimTransition& transition) const {
    for (const AnimCondition& condition : transition.Conditions) {
        int value = GetInteger(condition.Parameter);
        bool holds = false;
        switch (condition.Mode) {
            case AnimConditionMode::If:
                holds = value != 0;
                break;
            case AnimConditionMode::IfNot:
                holds = value == 0;
                break;
            case AnimConditionMode::Equals:
                holds = value == condition.Threshold;
                break;
            case AnimConditionMode::NotEqual:
                holds = value != condition.Threshold;
                break;
            case AnimConditionMode::Greater:
                holds = value > condition.Threshold;
                break;
            case AnimConditionMode::Less:
                holds = value < condition.Threshold;
                break;
        }
        if (!holds) return false;
    }
    // The exit time is counted in clip lengths: 0.75 of a 2-second clip is reached at 1.5 seconds,
    // and 1.5 in a looping one halfway through the second round.
    return !transition.HasExitTime || NormalizedTime() >= transition.ExitTime;
}

// At most one transition per step, so that two states whose conditions both hold cannot
// bounce within a frame.
bool Animator::TryTransitions() {
    // These come before the state's own transitions, and in both lists the first that holds wins.
    // The current state is passed over here, or a condition that stays true would restart it at
    // every step.
    for (const AnimTransition& transition : _controller->AnyStateTransitions) {
        int to = _controller->FindState(transition.To);
        if (to < 0 || to == _state || !Holds(transition)) continue;
        Enter(to);
        return true;
    }
    if (_state < 0) return false;
    for (const AnimTransition& transition : _controller->States[size_t(_state)].Transitions) {
        int to = _controller->FindState(transition.To);
        // A state's own transition may lead back to itself, which restarts it.
        if (to < 0 || !Holds(transition)) continue;
        Enter(to);
        return true;
    }
    return false;
}

void Animator::Step(float delta) {
    if (!Resolved() || _state < 0) return;
    const AnimState& playing = _controller->States[size_t(_state)];
    // Both speeds multiply the delta: 0.02 seconds at Speed 2 in a state of speed 0.5 advances
    // 0.02. The step after an entry adds nothing.
    if (!_entered) _time += delta * Speed * playing.Speed;
    _entered = false;
    if (TryTransitions()) _entered = false;  // the new state starts at its first key now
    Apply();
}

void Animator::Apply() {
    const AnimClip& clip = _controller->States[size_t(_state)].Clip;
    float length = clip.Length();
    bool ended = !clip.Loop && _time >= length;
    // A clip that has ended was applied at its end once; it writes nothing more, so other code
    // (or a tween) may change those properties until the next state.
    if (ended && _settled) return;
    // The length check keeps fmod from dividing by zero. At 5 seconds, a looping clip of 2 is
    // sampled at 1 and one that does not loop at 2, its end.
    float t = clip.Loop && length > 0 ? std::fmod(_time, length) : std::min(_time, length);

    // A track may deactivate the object of a later one, or this animator's own.
    Ref<Animator> self(this);
    // Both sizes are checked at each round, because a write to Active can run code that changes
    // _bindings.
    for (size_t i = 0; i < clip.Tracks.size() && i < _bindings.size(); ++i) {
        const AnimTrack& track = clip.Tracks[i];
        const Binding& binding = _bindings[i];
        SceneObject* target = binding.Target.get();
        if (!target || track.Keys.empty()) continue;
        float value[4] = {0, 0, 0, 1};
        Sample(track, t, binding.Start, value);
        switch (track.Property) {
            case AnimProperty::Position:
                target->GetTransform().SetLocalPosition({value[0], value[1], value[2]});
                break;
            case AnimProperty::Scale:
                target->GetTransform().SetLocalScale({value[0], value[1], value[2]});
                break;
            case AnimProperty::Alpha:
                if (GroupAlpha* group = binding.GroupTarget.get())
                    group->SetAlpha(value[0]);
                else if (Graphic* graphic = binding.GraphicTarget.get())
                    graphic->SetAlpha(value[0]);
                else if (SpriteDisplay* sprite = binding.SpriteTarget.get())
                    sprite->SetAlpha(value[0]);
                break;
            case AnimProperty::Color: {
                Color color{value[0], value[1], value[2], value[3]};
                if (Graphic* graphic = binding.GraphicTarget.get())
                    graphic->SetColor(color);
                else if (SpriteDisplay* sprite = binding.SpriteTarget.get())
                    sprite->SetColor(color);
                break;
            }
            case AnimProperty::Active:
                target->SetActive(value[0] >= 0.5f);
                break;
        }
        // The Ref tells whether this animator outlived the write. If it did not, or its bindings
        // were emptied, the loop ends before it touches a member or the clip again.
        if (!self || _bindings.empty()) return;
    }
    // Reached after all tracks were written, so the clip's end has been applied in full before
    // later steps skip it.
    _settled = ended;
}

AnimatorSystem& AnimatorSystem::Of(Scene& scene) {
    if (AnimatorSystem* system = scene.GetSystem<AnimatorSystem>()) return *system;
    return scene.AddSystem<AnimatorSystem>(scene);
}

void AnimatorSystem::Add(Animator& animator) {
    Ref<Animator> ref(animator);
    // Enabling an animator that is already listed adds nothing, so it is not stepped twice in a
    // frame.
    if (std::find(_animators.begin(), _animators.end(), ref) == _animators.end())
        _animators.push_back(ref);
}

void AnimatorSystem::Remove(Animator& animator) {
    Ref<Animator> ref(animator);
    for (Ref<Animator>& entry : _animators)
        if (entry == ref) {
            // The entry is emptied, not erased: OnPhase may be walking the list by index, and
            // erasing would make it skip the next animator.
            entry.Reset();
            _hasRemoved = true;
        }
}

void AnimatorSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Animation) return;
    const Time& time = _scene.GetTime();
    // Animators enabled during the pass start with the next one.
    size_t count = _animators.size();
    // Goes by index because a Step may enable other animators, and growing the vector would
    // invalidate iterators. One disabled and enabled again during the pass gets a new entry past
    // `count`.
    for (size_t i = 0; i < count; ++i) {
        Animator* animator = _animators[i].get();
        if (!animator || !animator->IsActiveAndEnabled()) continue;
        animator->Step(animator->UnscaledTime ? time.UnscaledDeltaTime() : time.DeltaTime());
    }
    // The emptied entries are taken out after the walk, when no index into the list is in use.
    if (_hasRemoved) {
        std::erase_if(_animators, [](const Ref<Animator>& a) { return !a; });
        _hasRemoved = false;
    }
}

}  // namespace stage
