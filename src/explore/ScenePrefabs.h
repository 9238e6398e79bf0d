#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/render/CameraRig.h"
#include "explore/ISceneObject.h"

// One room of a story scene: its camera rig, the point that rig follows, and the two borders
// between which the character walks. Rooms stand side by side in one world; the scene switcher
// makes the current room's rig the live one.
class ScenePrefabs : public stage::Behaviour {
    STAGE_BEHAVIOUR(ScenePrefabs, stage::Behaviour)

public:
    // The room's own type, authored as "Type" (in code the name belongs to the behaviour's
    // class). Lookups go by the key the room is entered under in SceneMap, not by this field.
    ESceneType RoomType = ESceneType::None;
    // The room's camera rig: the live one while its object is active.
    stage::Ref<stage::CameraRig> CV_Cam;
    // The point the rig follows; the exploring character moves it onto itself every frame.
    stage::Ref<stage::SceneObject> FollowObj;
    // Their world x bounds the character's walk in this room.
    stage::Ref<stage::SceneObject> Border_Left;
    stage::Ref<stage::SceneObject> Border_Right;

    STAGE_RECORD(ScenePrefabs) {
        STAGE_ABOUT(
            "one room of a story scene: its camera rig and the borders the character walks "
            "between");
        stageFields.Field("Type", &ScenePrefabs::RoomType,
                          "the room's own type (rooms are found by their key in SceneMap)");
        STAGE_FIELD(CV_Cam, "the room's camera rig, live while its object is active");
        STAGE_FIELD(FollowObj,
                    "the point the rig follows; the exploring character moves it onto itself");
        STAGE_FIELD(Border_Left, "the object whose x is the room's left end for walking");
        STAGE_FIELD(Border_Right, "the object whose x is the room's right end for walking");
    }
};
