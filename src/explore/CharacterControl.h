#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/input/Input.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"
#include "explore/ISceneObject.h"
#include "explore/PlaySpriteAnimation.h"

class NovelsManager;
class SceneItem;
class SceneLink;

// The character the player walks through the rooms of a story scene. It walks left and right
// within the current room's borders, faces the way it walks, switches between its idle and walk
// animations, keeps the current room's camera target on itself, and keeps the doors and items it
// touches. Its exploration routine, hosted by the story runner and stepped once per frame, turns
// the walking input and the player's confirmations into walking, into the sections of items and
// into passages through doors.
//
// The walking input (MoveInput, -1 to 1) is written late in each frame by the story panel's
// walking controls and used by the next frame's step. The player confirms with the panel's
// confirm button (OnConfire) or the Space key. The sprite art faces left: the display unflipped
// shows the character facing left.
//
// The character needs a story runner to explore: one enabled while there is none is not listed,
// is never Instance and does not move until it is enabled again with a runner present.
class CharacterControl : public stage::Behaviour {
    STAGE_BEHAVIOUR(CharacterControl, stage::Behaviour)

public:
    enum class EState : int32_t {
        Stop = 0,     // the character ignores input
        Move = 1,     // the walking input is applied
        Confire = 2,  // the player has confirmed; consumed by the next exploration step
    };
    STAGE_NESTED_ENUM(EState, Stop, Move, Confire)

    // The first enabled character, or none.
    static CharacterControl* Instance();

    // The character's sprite animation.
    stage::Ref<PlaySpriteAnimation> Anim;
    // The visible model, hidden while some item sections run.
    stage::Ref<stage::SceneObject> Show;
    // World units per second at full input.
    float MoveSpeed = 1;
    // Faces left at the start.
    bool IsLeftDir = false;
    std::string MoveAnim = "move";
    std::string MoveIdle = "idle";
    EState State = EState::Stop;
    // The point the current room's camera target copies; the character's own object if unset.
    stage::Ref<stage::SceneObject> FollowObj;
    // Walking input from -1 to 1, written by the story panel.
    float MoveInput = 0;
    // The exploration routine, on the story runner.
    stage::RoutineHandle Cor;

    // The player confirms: State = Confire.
    void OnConfire() { State = EState::Confire; }
    // One walking frame from MoveInput.
    void OnMove();
    // Takes the character through the door it touches (the first touched object), then ends;
    // State is neither read nor changed. Ends at once when nothing is touched, and with a
    // warning naming the object when that is not a door.
    stage::Routine EnterDoor();

    // A door or item in contact, with what it was when the contact began (an object that has
    // been destroyed since still leaves the list when its contact ends).
    struct TouchedObject {
        stage::Ref<ISceneObject> Target;
        ESceneObjectType Type = ESceneObjectType::None;
        stage::ObjectId Object;
    };
    // The doors and items in contact, items first, earliest contact first among equals.
    const std::vector<TouchedObject>& TouchSceneObjects() const { return _touchSceneObjects; }
    // What a confirmation would act on now: the first object touched, when it is a door or an
    // item that waits for a confirmation. None while nothing is touched, while the first is an
    // Auto item (it acts by itself), while the character is stopped and while an item's section
    // or a door passage runs.
    ISceneObject* ActionInReach() const;

    STAGE_RECORD(CharacterControl) {
        STAGE_ABOUT("the character the player walks through the rooms of a story scene");
        STAGE_FIELD(Anim, "the character's sprite animation");
        STAGE_FIELD(Show, "the visible model, hidden while some item sections run");
        STAGE_FIELD(MoveSpeed, "world units per second at full input");
        STAGE_FIELD(IsLeftDir, "faces left at the start");
        STAGE_FIELD(MoveAnim, "name of the walking animation");
        STAGE_FIELD(MoveIdle, "name of the standing animation");
        STAGE_FIELD(State,
                    "the state at the start: Stop, Move, or Confire (the player has confirmed)");
        STAGE_FIELD(
            FollowObj,
            "the point the current room's camera target copies; empty: the character itself");
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    // The camera-target update.
    void Update() override;
    void OnDisable() override;
    void OnTriggerEnter2D(stage::SceneObject& other) override;
    void OnTriggerExit2D(stage::SceneObject& other) override;

private:
    // The exploration routine: one step per frame until it is stopped.
    stage::Routine Run();
    // Runs an item's section and retires the item.
    stage::Routine UseItem(stage::Ref<SceneItem> item);
    // The door sequence: about a second from the door opening to the mask gone.
    stage::Routine PassDoor(stage::Ref<SceneLink> door);
    void PlayIdle();
    bool SpacePressed() const;

    std::vector<TouchedObject> _touchSceneObjects;
    stage::Ref<stage::SpriteDisplay> _spriteRender;
    stage::Ref<ISceneObject> _lastTouch;
    // The runner that hosts Cor.
    stage::Ref<NovelsManager> _host;
    stage::Key _space;
    // An item's section or a door passage runs in the exploration routine.
    bool _acting = false;

    static inline std::vector<stage::Ref<CharacterControl>> _currentActiveControl;
};
