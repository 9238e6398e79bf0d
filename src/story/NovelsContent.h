#pragma once

#include <string>
#include <vector>

#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "foundation/AudioClipData.h"
#include "foundation/DropItemList.h"
#include "story/CharaShowData.h"
#include "story/ExpressionType.h"
#include "story/PopupWindowData.h"

// How a text is revealed: all at once, typed character by character, or faded in as a whole.
enum class ETextEffect { None = 0, Step = 1, Fade = 2 };
STAGE_ENUM(ETextEffect, None, Step, Fade)

// The style of the dialog box (text colour and box image).
enum class EDialogType { DialogBox = 0, Black = 1 };
STAGE_ENUM(EDialogType, DialogBox, Black)

// The background image of the black screen.
enum class EBlackType { Black = 0, Alpha = 1 };
STAGE_ENUM(EBlackType, Black, Alpha)

namespace Novels {

// The kind of a content; None is the state before the first content of a node.
enum class EContentType { None = -1, Black = 0, Dialog = 1, Event = 2, Audio = 3, Popup = 4 };
STAGE_ENUM(EContentType, None, Black, Dialog, Event, Audio, Popup)

// The portrait positions a dialogue line closes before it shows; bits combine, 1 is unused.
enum class EClose { None = 0, Left = 2, Right = 4, Center = 8, All = 14 };
STAGE_FLAGS(EClose, None, Left, Right, Center, All)

// The positions whose bits are set, in the order they are closed: left, right, centre.
std::vector<CharaShowData::EPosType> ClosedPositions(EClose close);

// One thing the player sees or hears in a content node.
class IContent {
public:
    virtual ~IContent() = default;
    virtual EContentType GetType() const = 0;
    // The content's text; empty when it has none.
    virtual std::string GetStr() const = 0;
};

// Text on the black screen.
class BlackScreenContent : public IContent {
public:
    std::string Str;
    bool IsNeedClick = true;
    bool IsClose = false;
    // Seconds.
    float EnterFade = 0.5f;
    float StayTime = 1.0f;
    float LeaveFade = 0.5f;
    ETextEffect TextEffect = ETextEffect::Fade;
    float EffectTime = 0.5f;
    EBlackType BGType = EBlackType::Black;

    EContentType GetType() const override { return EContentType::Black; }
    std::string GetStr() const override { return Str; }

    STAGE_RECORD(BlackScreenContent, IContent) {
        STAGE_ABOUT("a text on the full-screen black screen");
        STAGE_FIELD(Str, "the text");
        STAGE_FIELD(IsNeedClick, "waits for the player's confirmation after the text");
        STAGE_FIELD(IsClose, "fades the black screen out at the end");
        STAGE_FIELD(EnterFade, "seconds the black screen takes to fade in");
        STAGE_FIELD(StayTime, "seconds the text stays once complete; 0: none");
        STAGE_FIELD(LeaveFade, "seconds the black screen takes to fade out (with IsClose)");
        STAGE_FIELD(TextEffect, "how the text appears: None at once, Step typed, Fade faded in");
        STAGE_FIELD(EffectTime, "seconds the text takes to fade in (with Fade)");
        STAGE_FIELD(BGType, "the black screen's background picture: Black or Alpha");
    }
};

// A line of dialogue in the dialog box, with the speaker's portrait.
class DialogueContent : public IContent {
public:
    using EExpressionType = Novels::EExpressionType;

    // A key of GlobalConfig.CharaMap; empty, or a key the map lacks: no portrait change.
    std::string ShowStr;
    EExpressionType Expression = EExpressionType::Normal;
    // Empty: the character's own name.
    std::string CharaName;
    EClose Close = EClose::None;
    ETextEffect TextEffect = ETextEffect::Step;
    // Seconds. With Step the wait per character (0: the save record's CharSpeed); with Fade the
    // fade-in time.
    float EffectTime = 0;
    // Seconds after the line; 0: the save record's ForceTextWait.
    float LeaveWait = 0;
    std::string Str;
    EDialogType DialogBoxType = EDialogType::DialogBox;
    bool IsNextLine = true;
    bool IsNeedClick = true;
    bool IsClearCache = true;
    bool IsCloseDialog = false;
    bool IsCloseBlack = false;

    EContentType GetType() const override { return EContentType::Dialog; }
    std::string GetStr() const override { return Str; }

    // Authoring: offers the keys of GlobalConfig.CharaMap for ShowStr.
    void FreshItem();
    const DropItemList& DropItems() const { return _dropItemList; }

    STAGE_RECORD(DialogueContent, IContent) {
        STAGE_ABOUT("a line of dialogue in the dialog box, with the speaker's portrait");
        STAGE_FIELD(ShowStr,
                    "key of a portrait placement in GlobalConfig.CharaMap; empty, or a key it "
                    "lacks: portraits unchanged");
        STAGE_FIELD(Expression, "the speaker's expression");
        STAGE_FIELD(CharaName, "the name on the plate; empty: the character's own name");
        STAGE_FIELD(Close,
                    "portrait slots closed before the line (flags: Left, Right, Center, All)");
        STAGE_FIELD(TextEffect, "how the line appears: None at once, Step typed, Fade faded in");
        STAGE_FIELD(EffectTime,
                    "seconds: with Step per character (0: the player's typing speed), with Fade "
                    "the fade-in");
        STAGE_FIELD(LeaveWait, "seconds waited after the line; 0: the player's automatic wait");
        STAGE_FIELD(Str, "the line");
        STAGE_FIELD(DialogBoxType, "the dialog box's style: DialogBox or Black");
        STAGE_FIELD(IsNextLine, "starts on a new line after the text already shown");
        STAGE_FIELD(IsNeedClick, "waits for the player's confirmation after the line");
        STAGE_FIELD(IsClearCache, "clears the text already shown first (wins over IsNextLine)");
        STAGE_FIELD(IsCloseDialog, "the dialog box leaves after the line");
        STAGE_FIELD(IsCloseBlack, "the black screen leaves after the line, over 0.5 seconds");
    }

private:
    DropItemList _dropItemList;
};

// A named story command to run: Str is a key of GlobalConfig.EventMap.
class EventContent : public IContent {
public:
    // Offers the keys of GlobalConfig.EventMap from the start (a live view: nothing loads here).
    EventContent();

    std::string Str;

    EContentType GetType() const override { return EContentType::Event; }
    std::string GetStr() const override { return Str; }

    void FreshItem();
    const DropItemList& DropItems() const { return _dropItemList; }

    // Authoring: finds the first content node of the story that holds this very record and puts
    // a member-wise copy of it directly before it, in the loaded section asset (which the tool
    // then writes back). Returns the section's resource path, or empty when no node holds it.
    std::string AddNewContent();

    STAGE_RECORD(EventContent, IContent) {
        STAGE_ABOUT("runs a named story command");
        STAGE_FIELD(Str, "the command's key in GlobalConfig.EventMap");
    }

private:
    DropItemList _dropItemList;
};

// A sound effect, optionally waited for.
class SEAudioContent : public IContent {
public:
    bool IsWait = false;
    AudioClipData Data;

    EContentType GetType() const override { return EContentType::Audio; }
    std::string GetStr() const override { return {}; }

    STAGE_RECORD(SEAudioContent, IContent) {
        STAGE_ABOUT("plays a sound effect");
        STAGE_FIELD(IsWait, "waits for the sound's length before the next content");
        STAGE_FIELD(Data, "the sound");
    }
};

// A picture in a popup window.
class PopupContent : public IContent {
public:
    PopupWindowData Data;

    EContentType GetType() const override { return EContentType::Popup; }
    std::string GetStr() const override { return {}; }

    STAGE_RECORD(PopupContent, IContent) {
        STAGE_ABOUT("opens a picture in a popup window");
        STAGE_FIELD(Data, "the picture and its window");
    }
};

}  // namespace Novels
