/*
 * Turns a keyed track into writes on a scene object. Bind looks up the object and the component
 * once and, if the first key is empty, reads the present value through Read; Apply then samples
 * the keys at a time and writes the result through what Bind kept. The track itself is not kept,
 * so Apply has to be given the same one that was bound. Targets are held by Ref and checked at
 * each use, so one that has gone is skipped.
 */
#include "engine/anim/AnimTarget.h"

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"

namespace stage {

namespace {

// The value of a track at time t: linear between keys, stepped for Active. A key without a
// value stands for `start`.
void Sample(const AnimTrack& track, float t, const float start[4], float out[4]) {
    const std::vector<AnimKey>& keys = track.Keys;
    // Filled in per component: a key of two values takes its third and fourth from `start`. Unless
    // Bind read a value, `start` is 0, 0, 0, 1.
    auto valueOf = [&](const AnimKey& key, size_t i) {
        return i < key.Value.size() ? key.Value[i] : start[i];
    };
    auto copy = [&](const AnimKey& key) {
        for (size_t i = 0; i < 4; ++i)
            out[i] = valueOf(key, i);
    };
    // There has to be at least one key here; Apply turns away a track without keys.
    if (t <= keys.front().Time || keys.size() == 1) return copy(keys.front());
    if (t >= keys.back().Time) return copy(keys.back());
    size_t next = 1;
    // The search needs no bounds check, since t is below the last key's time by now.
    while (keys[next].Time < t)
        ++next;
    const AnimKey& a = keys[next - 1];
    const AnimKey& b = keys[next];
    // Active holds the earlier key, even at the exact time of a middle key: with keys at 0, 1 and
    // 2, t = 1 still gives the first.
    if (track.Property == AnimProperty::Active || b.Time <= a.Time) return copy(a);
    float f = (t - a.Time) / (b.Time - a.Time);
    for (size_t i = 0; i < 4; ++i)
        out[i] = Lerp(valueOf(a, i), valueOf(b, i), f);
}

}  // namespace

AnimTarget AnimTarget::Bind(SceneObject& root, const AnimTrack& track) {
    AnimTarget bound;
    SceneObject* target = &root;
    if (!track.Path.empty()) {
        Transform* found = root.GetTransform().Find(track.Path);
        target = found ? &found->Object() : nullptr;
    }
    if (!target) return bound;
    bound._target = target;
    // At most one of the three components is kept. Group alpha is looked up for Alpha only, so the
    // other properties go straight on to the graphic.
    if (track.Property == AnimProperty::Alpha) bound._group = target->Get<GroupAlpha>();
    if (!bound._group) bound._graphic = target->Get<Graphic>();
    if (!bound._group && !bound._graphic) bound._sprite = target->Get<SpriteDisplay>();
    // This comes after the lookups because Read takes alpha and colour from the component found.
    if (!track.Keys.empty() && track.Keys.front().Value.empty())
        bound.Read(track.Property, bound._start);
    return bound;
}

AnimTarget::operator bool() const {
    return bool(_target);
}

SceneObject* AnimTarget::Object() const {
    return _target.get();
}

void AnimTarget::Read(AnimProperty property, float out[4]) const {
    SceneObject* target = _target.get();
    if (!target) return;
    auto vector = [out](Vec3 v) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    };
    // With no component to ask, colour reads as white and alpha as 1.
    Color color = Color::White();
    if (Graphic* graphic = _graphic.get()) color = graphic->GetColor();
    if (SpriteDisplay* sprite = _sprite.get()) color = sprite->GetColor();
    switch (property) {
        case AnimProperty::Position:
            vector(target->GetTransform().LocalPosition());
            break;
        case AnimProperty::Scale:
            vector(target->GetTransform().LocalScale());
            break;
        case AnimProperty::Alpha:
            out[0] = color.a;
            if (GroupAlpha* group = _group.get()) out[0] = group->Alpha();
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

void AnimTarget::Apply(const AnimTrack& track, float time) const {
    SceneObject* target = _target.get();
    if (!target || track.Keys.empty()) return;
    float value[4] = {0, 0, 0, 1};
    Sample(track, time, _start, value);
    switch (track.Property) {
        case AnimProperty::Position:
            target->GetTransform().SetLocalPosition({value[0], value[1], value[2]});
            break;
        case AnimProperty::Scale:
            target->GetTransform().SetLocalScale({value[0], value[1], value[2]});
            break;
        case AnimProperty::Alpha:
            if (GroupAlpha* group = _group.get())
                group->SetAlpha(value[0]);
            else if (Graphic* graphic = _graphic.get())
                graphic->SetAlpha(value[0]);
            else if (SpriteDisplay* sprite = _sprite.get())
                sprite->SetAlpha(value[0]);
            break;
        case AnimProperty::Color: {
            Color color{value[0], value[1], value[2], value[3]};
            if (Graphic* graphic = _graphic.get())
                graphic->SetColor(color);
            else if (SpriteDisplay* sprite = _sprite.get())
                sprite->SetColor(color);
            break;
        }
        case AnimProperty::Active:
            // Active is sampled as a number, and half or more means on.
            target->SetActive(value[0] >= 0.5f);
            break;
    }
}

}  // namespace stage
