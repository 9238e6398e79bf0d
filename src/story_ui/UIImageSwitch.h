#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

// Shows one of several alternatives chosen by an index: the sprite of an image, one object of a
// list (the others deactivated), or both. The story panel's dialog box and black screen
// backgrounds are switches, and so is every door of the rooms.
//
// The index is authored with the alternatives; the objects follow it from creation, the sprite
// only from the first SetImage to another index (the image shows what it was authored with
// until then).
class UIImageSwitch : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIImageSwitch, stage::Behaviour)

public:
    // After a sprite change, the image takes the sprite's own pixel size.
    bool IsSetNativeSize = false;
    std::vector<stage::AssetRef<stage::Sprite>> Sprites;
    std::vector<stage::Ref<stage::SceneObject>> ImageObjs;

    // The rect of the switch's own object, looked up once (again while it reads as absent).
    stage::RectTransform* RectTrans();
    // The image the sprites go to: the authored one, else the one on this object, else the one
    // behind the target graphic of a button on this object.
    stage::Image* TargetImage();

    // Switches to `index` (0 or more); the same index as now changes nothing, even if the image
    // or the objects were changed from elsewhere since.
    void SetImage(int index);
    // Applies the current index to the image; an index past the sprites leaves it as it is.
    void SetSprite();
    // Applies the current index to the objects; an index past the list turns them all off.
    void ActiveObj();

    int CurIndex() const { return _curIndex; }

    STAGE_RECORD(UIImageSwitch) {
        STAGE_ABOUT("shows one of several sprites or objects, chosen by an index");
        STAGE_FIELD(_targetImage, "the image whose sprite switches; empty: none");
        STAGE_FIELD(IsSetNativeSize, "the image takes the sprite's own pixel size after a change");
        STAGE_FIELD(Sprites, "the sprite of each index");
        STAGE_FIELD(ImageObjs, "the object of each index; the others are hidden");
        STAGE_FIELD(_curIndex, "the index shown at the start");
    }

protected:
    void Awake() override;

private:
    stage::Ref<stage::RectTransform> _RectTrans;
    stage::Ref<stage::Image> _targetImage;
    int _curIndex = 0;
};
