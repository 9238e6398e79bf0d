#pragma once

#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"

namespace stage {

class Scene;

// A second set of layout values for the rect (and the text) on its object, used while the UI's
// view is taller than wide (a phone held upright, see Canvas's portrait reference): each value
// given replaces the rect's own, each left out (null) keeps it. Nothing is copied or restored:
// RectTransform and Text read these values whenever they lay out in a portrait view, so a window
// turned between landscape and portrait is laid out again at once, and code that moves the rect
// meanwhile (its own fields) is not undone. Scale multiplies the object's local scale, so the
// rect and everything below it are drawn that much larger about its pivot.
class PortraitLayout : public Behaviour {
    STAGE_BEHAVIOUR(PortraitLayout, Behaviour)
    STAGE_RECORD(PortraitLayout) {
        STAGE_ABOUT(
            "the rect's and the text's layout values while the view is taller than wide; each "
            "one given replaces the landscape one");
        STAGE_FIELD(AnchorMin, "the lower left anchor in portrait; null: the rect's own");
        STAGE_FIELD(AnchorMax, "the upper right anchor in portrait; null: the rect's own");
        STAGE_FIELD(Pivot, "the pivot in portrait; null: the rect's own");
        STAGE_FIELD(AnchoredPosition,
                    "the pivot's offset from the anchors in portrait, in reference units; null: "
                    "the rect's own");
        STAGE_FIELD(SizeDelta,
                    "the size beyond the anchors' span in portrait, in reference units; null: "
                    "the rect's own");
        STAGE_FIELD(Scale,
                    "multiplies the object's scale in portrait (the rect and all below it); "
                    "null: 1");
        STAGE_FIELD(FontSize,
                    "the Text's font size in portrait, in reference units; null: its own");
    }

    // Whether the scene's UI lays out for portrait now: its view is taller than wide.
    static bool Applies(Scene& scene);

    std::optional<Vec2> AnchorMin;
    std::optional<Vec2> AnchorMax;
    std::optional<Vec2> Pivot;
    std::optional<Vec2> AnchoredPosition;
    std::optional<Vec2> SizeDelta;
    std::optional<Vec2> Scale;
    std::optional<float> FontSize;

    // The portrait layout on `object` that takes part (present and enabled), or null.
    static const PortraitLayout* On(const SceneObject& object);
};

}  // namespace stage
