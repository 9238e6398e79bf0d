#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/UISaveNotice.h"

// The author's strip of errors (with --watch or --debug, never in a player's run): each error
// logged during play (ErrorFeed), with its message, stays in a strip along the top of the screen
// until the author taps it away. The oldest come first, since the first error is usually the
// cause of the next; the rows show as many as they are, and a last line counts the rest. It sits
// last in the UI root's canvas ("Prefabs/UI/UIErrorStrip"), above everything else, and its rows
// carry the input-blocking marker, so a tap that dismisses an error confirms nothing beneath.
// On a wide screen it ends short of the story's buttons at the top right (fast-forward, menu,
// settings), so they can still be tapped; while the save notice shows (UISaveNotice, at the same
// top left) the strip stands under it, so that both read.
class UIErrorStrip : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIErrorStrip, stage::Behaviour)

public:
    static constexpr std::string_view TemplatePath = "Prefabs/UI/UIErrorStrip";

    // Shown while there are errors; its rect is the width the rows take, from its top.
    stage::Ref<stage::SceneObject> Content;
    // The rows, top first, each a button whose tap dismisses the error it shows, and the text
    // of each (as many texts as rows).
    std::vector<stage::Ref<stage::Button>> Rows;
    std::vector<stage::Ref<stage::Text>> Texts;
    // Under the rows: how many more errors wait.
    stage::Ref<stage::Text> Text_More;
    // Reference units above and below a row's text, and between two rows.
    float Padding = 14;
    float Gap = 8;
    // A row is at least as tall as its icon with the padding.
    float MinHeight = 84;
    // A message longer than this many characters is cut, ending in "...".
    int MaxCharacters = 300;
    // Below this width of the screen in reference units (a phone held upright), the strip
    // leaves the top row to the settings button and spans the screen's width under it, and
    // messages are cut at NarrowMaxCharacters.
    float NarrowWidth = 900;
    int NarrowMaxCharacters = 160;
    // Where Content sits (its anchored position and size delta) on a wide and a narrow screen.
    stage::Vec2 WidePosition{-226.5f, -40};
    stage::Vec2 WideSizeDelta{-517, 700};
    stage::Vec2 NarrowPosition{0, -150};
    stage::Vec2 NarrowSizeDelta{-32, 700};

    // The errors not dismissed yet, oldest first.
    const std::vector<std::string>& Errors() const { return _errors; }
    // Dismisses the error shown in row `row` (what a tap on it does).
    void Dismiss(size_t row);

    STAGE_RECORD(UIErrorStrip) {
        STAGE_ABOUT(
            "the author's strip of errors logged during play, each shown until tapped away (with "
            "--watch or --debug)");
        STAGE_FIELD(
            Content,
            "shown while there are errors; its rect is the width the rows take, from its top");
        STAGE_FIELD(Rows, "the rows, top first, each a button whose tap dismisses its error");
        STAGE_FIELD(Texts, "the text of each row, as many as there are rows");
        STAGE_FIELD(Text_More, "under the rows: how many more errors wait");
        STAGE_FIELD(Padding, "reference units above and below a row's text");
        STAGE_FIELD(Gap, "reference units between two rows");
        STAGE_FIELD(MinHeight, "a row's least height, reference units");
        STAGE_FIELD(MaxCharacters, "characters of a message shown before it is cut with ...");
        STAGE_FIELD(NarrowWidth,
                    "screen width in reference units below which the strip takes its narrow layout "
                    "(a phone held upright)");
        STAGE_FIELD(NarrowMaxCharacters, "characters of a message shown on a narrow screen");
        STAGE_FIELD(WidePosition, "Content's anchored position on a wide screen, reference units");
        STAGE_FIELD(WideSizeDelta, "Content's size delta on a wide screen, reference units");
        STAGE_FIELD(NarrowPosition,
                    "Content's anchored position on a narrow screen, reference units");
        STAGE_FIELD(NarrowSizeDelta, "Content's size delta on a narrow screen, reference units");
    }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // Shows the first errors in the rows and the count of the rest.
    void Refresh();
    // Whether the screen is narrow, by the width of the strip's own rect (the canvas).
    bool Narrow() const;
    // Stacks the rows shown, each as tall as its text, when the texts or the width changed.
    void Fit();

    // Reference units the save notice takes at the top (its badge and a gap), 0 while hidden.
    float NoticeHeight() const;

    std::vector<std::string> _errors;
    bool _changed = false;
    float _fittedWidth = -1;
    std::optional<bool> _narrow;
    // The UI root's save notice, found once the scene is built; none in a scene without one.
    stage::Ref<UISaveNotice> _notice;
    float _noticeHeight = 0;
};
