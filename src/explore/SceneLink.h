#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "explore/ISceneObject.h"
#include "story_ui/UIImageSwitch.h"

// A door: the character who confirms at it comes out at TargeLink, in the room TargeScene,
// behind the scene switcher's fading mask. Its picture (ImageSwitch_Link) shows index 1 while
// the door is being passed and index 0 otherwise. Its object carries a 2D trigger collider.
class SceneLink : public stage::Behaviour, public ISceneObject {
    STAGE_BEHAVIOUR(SceneLink, stage::Behaviour)

public:
    // The door the character comes out of; usually the other side of this one.
    stage::Ref<SceneLink> TargeLink;
    // The room that becomes current.
    ESceneType TargeScene = ESceneType::None;
    // The door's picture: index 0 closed, 1 open.
    stage::Ref<UIImageSwitch> ImageSwitch_Link;

    ESceneObjectType GetType() const override { return ESceneObjectType::Link; }

    STAGE_RECORD(SceneLink) {
        STAGE_ABOUT("a door to another room");
        STAGE_FIELD(TargeLink, "the door the character comes out of");
        STAGE_FIELD(TargeScene, "the room that becomes current");
        STAGE_FIELD(ImageSwitch_Link, "the door's picture: index 0 closed, 1 open");
    }
};
