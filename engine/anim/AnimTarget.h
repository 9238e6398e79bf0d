#pragma once

#include "engine/anim/AnimatorController.h"
#include "engine/core/Ref.h"

namespace stage {

class Graphic;
class GroupAlpha;
class SceneObject;
class SpriteDisplay;

// Where one keyed track of a clip writes: the object at the track's path and the component its
// property goes to, found once when the clip starts. The animator binds the tracks of a state
// when it enters the state; a timeline's animation clip binds its tracks when the playhead enters
// the clip. Both then write values sampled from the keys, so keyed motion reads the same in an
// animator state and on a timeline.
class AnimTarget {
public:
    AnimTarget() = default;

    // Finds the object at `track.Path` below `root` (`root` itself for an empty path) and the
    // component the property writes: Alpha goes to the object's group alpha, else its UI
    // graphic, else its sprite display; Color to the graphic, else the sprite display. When the
    // first key has no value, the property's value now is kept as that key's value.
    static AnimTarget Bind(SceneObject& root, const AnimTrack& track);

    // Whether the track's object was found (and still lives).
    explicit operator bool() const;
    SceneObject* Object() const;

    // Writes the track's value at `time` seconds into the clip: linear between keys (Active
    // steps), the first key's value before it, the last one's after it. Writing Active may
    // deactivate or destroy anything below, the caller's own object included.
    void Apply(const AnimTrack& track, float time) const;

    // The property's current value, as Apply would write it ([x, y, z], [a], [r, g, b, a], [0|1]).
    void Read(AnimProperty property, float out[4]) const;

private:
    Ref<SceneObject> _target;
    Ref<GroupAlpha> _group;
    Ref<Graphic> _graphic;
    Ref<SpriteDisplay> _sprite;
    // The property's value when bound, for a first key without a value.
    float _start[4] = {0, 0, 0, 1};
};

}  // namespace stage
