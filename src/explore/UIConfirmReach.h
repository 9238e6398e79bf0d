#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Image.h"

class SceneItem;

// The light of the story panel's confirm (star) button, on the button's own object: the button
// is bright while the walking character stands where a confirmation acts (a door, or an item that
// waits for one: CharacterControl::ActionInReach) and dim elsewhere, so that the player sees
// where Mira can look or go before pressing. While it is lit, Image_Lit (a halo drawn over the
// button) shows and pulses, on unscaled time so that it keeps its pace in slow motion. Pressing
// the dim button still confirms, which a character with nothing in reach drops.
//
// At an item it also sets a glint (Sprite_Glint) in the world at the upper right corner of the
// item's picture (the item's own sprite display, else its child "Model"'s), pulsing with the
// halo: an object
// "ReachGlint" it makes under the item the first time, so that it goes with the item. The glint
// is hidden as soon as the item is out of reach or the button is hidden (a section runs).
class UIConfirmReach : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIConfirmReach, stage::Behaviour)

public:
    // The halo over the button, shown only while lit; empty: none.
    stage::Ref<stage::Image> Image_Lit;
    // The button's alpha while nothing is in reach.
    float DimAlpha = 0.45f;
    // Seconds of one pulse of the halo.
    float PulsePeriod = 1.4f;
    // The glint over an item in reach; empty: none.
    stage::AssetRef<stage::Sprite> Sprite_Glint;
    // World units from the top of the item's picture up to the glint's centre.
    float GlintRise = 0.3f;
    // The glint's sorting order: above the room, its items and the characters (Mira stands in
    // front of what she looks at), below the door mask.
    int GlintSortingOrder = 50;

    bool IsLit() const { return _lit; }

    STAGE_RECORD(UIConfirmReach) {
        STAGE_ABOUT(
            "lights the confirm button while the walking character can act where it stands");
        STAGE_FIELD(Image_Lit,
                    "the halo over the button, shown and pulsing while lit; empty: none");
        STAGE_FIELD(DimAlpha, "the button's alpha while nothing is in reach, 0..1");
        STAGE_FIELD(PulsePeriod, "seconds of one pulse of the halo");
        STAGE_FIELD(Sprite_Glint, "the glint over an item in reach; empty: none");
        STAGE_FIELD(GlintRise, "world units from the top of the item's picture to the glint");
        STAGE_FIELD(GlintSortingOrder,
                    "the glint's sorting order: above the characters, below the door mask");
    }

    // The glint's object while one shows (under the item in reach), else none.
    stage::SceneObject* ShownGlint() const;

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    // Shows the glint over `item` (none: hides it) at the pulse's `wave`, 0..1.
    void PlaceGlint(SceneItem* item, float wave);

    bool _lit = false;
    // Seconds into the halo's pulse, from when the button lit.
    float _pulse = 0;
    stage::Ref<stage::SpriteDisplay> _glint;
};
