/*
 * Keeps track of the current room and turns the room cameras on and off to match. SetScene stores
 * the new type, lets _SwitchScene flip the rigs, then remembers the type in _lastRoom if SceneMap
 * holds that room. RoomInUse falls back on that memory and MoveRange reads its borders through it,
 * so a switch to an unknown room leaves the previous walking limits in force.
 */
#include "explore/SceneSwitchManager.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "explore/CharacterControl.h"
#include "explore/ExploreEvents.h"

STAGE_REGISTER(SceneSwitchManager);

void SceneSwitchManager::Awake() {
    _instance = this;
    // Seeds the fallback, so that even a first SetScene to an unknown room leaves RoomInUse
    // something to return.
    if (CurrentRoom()) _lastRoom = CurrentScene;
}

void SceneSwitchManager::OnDestroy() {
    _instance = nullptr;
}

ScenePrefabs* SceneSwitchManager::CurrentRoom() const {
    auto room = SceneMap.find(CurrentScene);
    // A key whose reference is empty gives null just as an absent key does, so callers need one
    // test.
    return room == SceneMap.end() ? nullptr : room->second.get();
}

ScenePrefabs* SceneSwitchManager::RoomInUse() const {
    if (ScenePrefabs* current = CurrentRoom()) return current;
    auto last = SceneMap.find(_lastRoom);
    return last == SceneMap.end() ? nullptr : last->second.get();
}

void SceneSwitchManager::SetScene(ESceneType tp) {
    // Must come before _SwitchScene, which compares each key with CurrentScene.
    CurrentScene = tp;
    _SwitchScene();
    if (CurrentRoom()) {
        _lastRoom = tp;
        ExploreEvents::Room(GetScene(), tp);
        return;
    }
    // The character reads the current room every frame; it goes on in the room it was in.
    if (CharacterControl::Instance()) {
        // CurrentRoom is none here, so a room found by RoomInUse can only be the one under
        // _lastRoom, the name logged below.
        ScenePrefabs* kept = RoomInUse();
        stage::Log::Error(stage::Str("SceneSwitchManager on \"", Object().Name(), "\": room ",
                                     RoomName(tp),
                                     " is not in SceneMap; every room camera is off and the "
                                     "character stays in ",
                                     kept ? RoomName(_lastRoom) : "no room"));
    }
}

void SceneSwitchManager::_SwitchScene() {
    for (const auto& [type, room] : SceneMap) {
        ScenePrefabs* prefab = room.get();
        if (!prefab) continue;
        if (stage::CameraRig* rig = prefab->CV_Cam.get())
            rig->Object().SetActive(type == CurrentScene);
    }
}

stage::Vec2 SceneSwitchManager::MoveRange() {
    constexpr float kOpen = std::numeric_limits<float>::infinity();
    // Starts open on both sides; with only a left border at x = -4 the result is -4 to infinity.
    stage::Vec2 range{-kOpen, kOpen};
    ScenePrefabs* room = RoomInUse();
    stage::SceneObject* left = room ? room->Border_Left.get() : nullptr;
    stage::SceneObject* right = room ? room->Border_Right.get() : nullptr;
    if (left) range.x = left->GetTransform().Position().x;
    if (right) range.y = right->GetTransform().Position().x;
    if ((!left || !right) && !_reportedNoBorders) {
        _reportedNoBorders = true;
        stage::Log::Error(stage::Str(
            "SceneSwitchManager on \"", Object().Name(), "\": ",
            room ? stage::Str("room ", RoomName(room == CurrentRoom() ? CurrentScene : _lastRoom),
                              " lacks a border")
                 : std::string("no room of SceneMap is current"),
            "; the character walks unbounded there"));
    }
    return range;
}
