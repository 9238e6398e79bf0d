#pragma once

#include <map>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/render/SpriteDisplay.h"
#include "explore/ISceneObject.h"
#include "explore/ScenePrefabs.h"

// The rooms of the loaded story scene by type, the current one, and the mask over the view that
// the door sequence fades to hide a change of room. Switching rooms makes the current room's
// camera rig the live one; nothing else is shown, hidden or moved.
class SceneSwitchManager : public stage::Behaviour {
    STAGE_BEHAVIOUR(SceneSwitchManager, stage::Behaviour)

public:
    // The manager created last; none once any manager is destroyed.
    static SceneSwitchManager* Instance() { return _instance.get(); }

    // Over the whole view: alpha 0 shows the room, 1 hides it.
    stage::Ref<stage::SpriteDisplay> Mask;
    std::map<ESceneType, stage::Ref<ScenePrefabs>> SceneMap;
    ESceneType CurrentScene = ESceneType::LiveRoom;

    // CurrentScene = tp, then _SwitchScene(). A room that SceneMap does not hold deactivates
    // every room's camera; while a character walks that is an error (logged, naming the room),
    // and the character goes on in the room it was in.
    void SetScene(ESceneType tp);
    // Activates the rig of the current room and deactivates every other room's.
    void _SwitchScene();

    // The current room, or none when SceneMap does not hold it.
    ScenePrefabs* CurrentRoom() const;
    // The room the character walks in: the current room, else the last room of SceneMap that was
    // current (so that a bad switch does not leave it without borders), else none.
    ScenePrefabs* RoomInUse() const;
    // x: the world x of the walking room's left border, y: its right border's. A border that is
    // missing does not bound that side (and is logged once).
    stage::Vec2 MoveRange();

    STAGE_RECORD(SceneSwitchManager) {
        STAGE_ABOUT(
            "the rooms of a story scene, the current one, and the mask that hides a change of "
            "room");
        STAGE_FIELD(Mask, "a sprite over the whole view: alpha 0 shows the room, 1 hides it");
        STAGE_FIELD(SceneMap, "room type to the room");
        STAGE_FIELD(CurrentScene, "the room current at the start");
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The last room of SceneMap that was current.
    ESceneType _lastRoom = ESceneType::None;
    bool _reportedNoBorders = false;

    static inline stage::Ref<SceneSwitchManager> _instance;
};
