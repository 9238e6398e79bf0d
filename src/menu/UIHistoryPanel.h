#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace stage {
class Input;
}

// The history: the lines of StoryHistory in a scrolling sheet, oldest at the top, opened at the
// newest. The player drags the list, turns the mouse wheel, or uses the keys (Up and Down a
// line, PageUp and PageDown a sheet, Home and End the first and the newest); Escape, the close
// button and a tap outside the sheet close it. It reads the history and changes nothing in the
// story, so closing it returns exactly where the player was (the in-story menu holds the story
// while it is open).
//
// Each line is a copy of the inactive `Row` (a child of the list, with the texts "Speaker" and
// "Line" below it); rows are made once and reused, and laid out again only when the history
// changed or the sheet took another width.
class UIHistoryPanel : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIHistoryPanel, stage::Behaviour)

public:
    // The dim and the sheet; hidden until opened.
    stage::Ref<stage::SceneObject> Content;
    stage::Ref<stage::ScrollView> Scroll;
    // The scroll view's content: the rows stacked from the top, its height fitting them.
    stage::Ref<stage::VerticalLayoutGroup> List;
    stage::Ref<stage::SceneObject> Row;
    // Shown instead of the rows when nothing has been said yet.
    stage::Ref<stage::Text> Text_Empty;
    stage::Ref<stage::Button> Button_Close;
    // The dim around the sheet: a tap on it closes.
    stage::Ref<stage::Button> Button_Outside;
    // Black-screen text reads in its own colour; dialogue keeps the row's.
    stage::Color BlackTextColor{0.78f, 0.76f, 0.92f, 1};
    // Reference units: one key press, one notch of the wheel.
    float LineStep = 90;
    float WheelStep = 120;
    // Above and below a row's texts, and the height of the speaker's name.
    float RowPadding = 14;
    float SpeakerHeight = 50;

    void Open();
    void Close();
    bool IsOpen() const;

    // Scrolls towards older lines (positive) or newer ones, in reference units, within the
    // list's ends.
    void ScrollBy(float units);
    // 1 shows the oldest lines at the top, 0 the newest at the bottom.
    float ScrollPosition() const;
    // The keys and the wheel of this frame, while it is open.
    void HandleInput(const stage::Input& input);
    // Rows showing a line now (for tests).
    size_t ShownRows() const;

    STAGE_RECORD(UIHistoryPanel) {
        STAGE_ABOUT(
            "the history sheet: the last lines shown, with their speakers, scrolled by drag, wheel "
            "and keys");
        STAGE_FIELD(Content, "the sheet and its dim, hidden until opened");
        STAGE_FIELD(Scroll, "the scrolled view of the rows");
        STAGE_FIELD(List, "the parent of the rows");
        STAGE_FIELD(Row, "the row template, copied for each line");
        STAGE_FIELD(Text_Empty, "shown when no line has been shown yet");
        STAGE_FIELD(Button_Close, "closes the sheet");
        STAGE_FIELD(Button_Outside, "the dim around the sheet: a tap on it closes");
        STAGE_FIELD(BlackTextColor, "the colour of black-screen lines (dialogue keeps the row's)");
        STAGE_FIELD(LineStep, "reference units one key press scrolls");
        STAGE_FIELD(WheelStep, "reference units one notch of the mouse wheel scrolls");
        STAGE_FIELD(RowPadding, "reference units above and below a row's texts");
        STAGE_FIELD(SpeakerHeight, "reference units of a row's speaker name");
    }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    // Puts the history's lines into rows (made as needed) and lays them out.
    void Fill();
    // Heights of every shown row for the list's width now.
    void Measure();
    // The scroll range in reference units: how much of the list lies outside the view.
    float Hidden() const;
    float ViewHeight() const;

    std::vector<stage::Ref<stage::SceneObject>> _rows;
    stage::Color _dialogTextColor = stage::Color::White();
    uint64_t _filledVersion = ~uint64_t(0);
    float _measuredWidth = -1;
};
