#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace stage {
class Scene;
class SceneObject;
struct LintFile;
}  // namespace stage

namespace ExploreLint {

// Templates of one lint run built as the game builds them, in a scene of lint's own and under an
// inactive object, so that every reference points at its target and no behaviour wakes.
class Stage {
public:
    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The tree of `file`'s template, or null when the file is not a template or does not load
    // (lint has reported why). Built once per file.
    stage::SceneObject* Build(const stage::LintFile& file);

private:
    std::unique_ptr<stage::Scene> _scene;
    stage::SceneObject* _holder = nullptr;
    std::map<const stage::LintFile*, stage::SceneObject*> _built;
};

// The JSON pointer in `file` (whose template was built as `root`) where `object` is written, and
// within it its behaviour of class `type` when one is written there; the nearest ancestor
// written in this file when the object comes from a nested template.
std::string PointerOf(const stage::LintFile& file, const stage::SceneObject& root,
                      const stage::SceneObject& object, std::string_view type = {});

// Adds to `novels lint` (once, however often it is called):
// - every sprite animation has at least one sprite, a key, and a key no other animation of the
//   same behaviour has;
// - every item's TriggerPlot names a file that loads as a story section;
// - every door's TargeLink and ImageSwitch_Link are set, and its TargeScene is a key of the
//   SceneMap of the scene switcher built with it;
// - every room of a SceneMap is set and has its camera rig and both borders;
// - every character's MoveAnim and MoveIdle name animations of its Anim.
void RegisterExploreLintChecks();

}  // namespace ExploreLint
