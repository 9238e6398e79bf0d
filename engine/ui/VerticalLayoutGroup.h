#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

namespace stage {

class RectTransform;

// Stacks the UI rects of its active children from the top of its own rect down, in sibling
// order: each child is stretched across the group's width (less the side padding) and keeps its
// own height; Spacing lies between two children. With FitHeight the group's own rect takes the
// height of what it holds (padding included), so a group inside another group, or the content of
// a scroll view, grows with its rows.
//
// The stack is laid out again late in every frame (a child added, removed, shown or hidden
// finds its place before the frame is drawn) and whenever Rebuild is called; a rect that already
// stands where it belongs is not touched, so a still stack costs a walk of its children and
// marks nothing to redraw. Rebuild lays out the groups on its children first, so nested groups
// are right in one call.
class VerticalLayoutGroup : public Behaviour {
    STAGE_BEHAVIOUR(VerticalLayoutGroup, Behaviour)
public:
    // Reference units kept free inside the group's rect.
    float PaddingLeft = 0;
    float PaddingRight = 0;
    float PaddingTop = 0;
    float PaddingBottom = 0;
    // Reference units between two children.
    float Spacing = 0;
    // The group's own height follows its contents.
    bool FitHeight = false;

    // Lays the children out now. Returns the height of the contents, padding included.
    float Rebuild();

    STAGE_RECORD(VerticalLayoutGroup) {
        STAGE_ABOUT(
            "stacks its active children's UI rects from the top down, each across its width");
        STAGE_FIELD(PaddingLeft, "reference units kept free inside the group's left edge");
        STAGE_FIELD(PaddingRight, "reference units kept free inside the group's right edge");
        STAGE_FIELD(PaddingTop, "reference units kept free above the first child");
        STAGE_FIELD(PaddingBottom, "reference units kept free below the last child");
        STAGE_FIELD(Spacing, "reference units between two children");
        STAGE_FIELD(FitHeight, "the group's own height follows what it holds");
    }

protected:
    void LateUpdate() override;
};

}  // namespace stage
