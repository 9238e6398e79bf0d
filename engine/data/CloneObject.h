#pragma once

namespace stage {

class SceneObject;

// A copy of a live tree of scene objects, as a template instance is a copy of its file: names,
// active flags, local transforms, and every behaviour of a registered class with its fields
// copied member-wise (behaviours of unregistered classes are left out, with an error in the log).
// References that point into the original tree point into the copy; others are kept. The copy
// is made at the scene root, or as the last child of `parent`; its references are set before
// any of its behaviours is created, and when this returns its active behaviours have run their
// creation and enabled hooks.
SceneObject& CloneObject(SceneObject& original, SceneObject* parent = nullptr);

}  // namespace stage
